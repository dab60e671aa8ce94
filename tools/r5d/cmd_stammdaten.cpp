#include <QRegularExpression>
#include <cstdio>
#include <functional>

#include "Command.h"
#include "SecretInput.h"
#include "admin/Passwort.h"
#include "store/Datenbank.h"
#include "store/Kunden.h"
#include "store/Pruefer.h"
#include "store/Speicher.h"

// `r5d customer add|list` and `r5d tester add|list`: the rows the customer and
// tester dialogs keep, written through the same store calls (a new row takes
// its number under the table's lock, so two benches never get the same one).
//
// Nobody logs in: as with `r5d password` and `r5d import`, whoever may write
// the data folder and reach its database may change the data.

namespace {

// The longest name the dialogs' name box takes.
constexpr int StammNameLaenge = 50;

// The store of the data folder for one of these commands. With the shared
// data on a server only the server is written: the local file is opened
// read-only and the folder's writer lock is not needed, so the program may
// run and several commands may add at once (the server orders them). With
// the local file the command holds the folder's lock, as every writer does.
struct StammSpeicher {
  WritableStore writable;
  std::unique_ptr<Speicher> nurServer;
  Speicher* operator->() const { return nurServer ? nurServer.get() : writable.speicher.get(); }
  explicit operator bool() const { return nurServer || writable; }
};

StammSpeicher stammOeffnen(const CommandLine& cl, const char* command, MessageSink& sink, bool schreiben) {
  StammSpeicher s;
  const QString dataDir = dataDirOption(cl);
  s.nurServer = openDataFolderStore(dataDir, databaseOption(cl), command, sink, Datenbank::Modus::NurLesen);
  if (!s.nurServer) return s;
  if (s.nurServer->istServer() || !schreiben) return s;
  s.nurServer.reset();
  s.writable = openDataFolderStoreForWriting(dataDir, databaseOption(cl), command, sink);
  return s;
}

// The dialogs' rules for a name: not empty, at most as long as their box
// takes. False after saying why.
bool stammNameGut(const char* command, const QString& name) {
  if (name.isEmpty()) {
    std::fprintf(stderr, "r5d %s: the name is empty; nothing stored\n", command);
    return false;
  }
  if (name.size() > StammNameLaenge) {
    std::fprintf(stderr, "r5d %s: the name is longer than %d characters; nothing stored\n", command,
                 StammNameLaenge);
    return false;
  }
  return true;
}

// "number<TAB>name" a row; a tab or line break inside a name becomes a blank.
void stammZeile(int nummer, const QString& name) {
  static const QRegularExpression trenner(QStringLiteral("[\\r\\n\\t]"));
  const QByteArray b = (QString::number(nummer) + QLatin1Char('\t') + QString(name).replace(trenner, QStringLiteral(" ")))
                           .toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
  std::fputc('\n', stdout);
}

int stammEnde() { return std::fflush(stdout) == 0 ? 0 : 1; }

// The form "add NAME" or "list" after the command's options; the options
// themselves come from `optionen`. False when the command ends with
// cl.exitCode() (help, version, usage error).
bool stammFormLesen(CommandLine& cl, const QStringList& args) {
  if (!cl.parse(args, 1, 2)) return false;
  const QString was = cl.positional(0);
  if (was == QLatin1String("add") && cl.positional().size() == 2) return true;
  if (was == QLatin1String("list") && cl.positional().size() == 1) return true;
  if (was == QLatin1String("add"))
    cl.fail(QStringLiteral("missing argument"));
  else if (was == QLatin1String("list"))
    cl.fail(QStringLiteral("unexpected argument '%1'").arg(cl.positional().last()));
  else
    cl.fail(QStringLiteral("unknown action '%1' (add or list)").arg(was));
  return false;
}

int runCustomer(const QStringList& args) {
  CommandLine cl(QStringLiteral("r5d customer"), QString(),
                 QStringLiteral("add NAME: stores a new customer and prints the number it was given.\n"
                                "list: prints every customer as number<TAB>name."));
  cl.setSynopsis(QStringLiteral("(add NAME | list) --data-dir DIR [--database URL]"));
  addDataDirOption(cl);
  addDatabaseOption(cl);
  if (!stammFormLesen(cl, args)) return cl.exitCode();
  const bool add = cl.positional(0) == QLatin1String("add");
  const QString name = cl.positional(1);
  if (add && !stammNameGut("customer", name)) return 1;
  ConsoleMessageSink sink;
  const StammSpeicher s = stammOeffnen(cl, "customer", sink, add);
  if (!s) return 1;
  Kunden kunden(s->gemeinsam());
  if (!add) {
    for (const int nr : kunden.laufnummern()) stammZeile(nr, kunden.laden(nr).value_or(Stammsatz{}).Pruefername);
    return stammEnde();
  }
  Stammsatz kunde{0, name, QString()};
  switch (kunden.anlegenNeuEindeutig(kunde)) {
    case Kunden::Neu::Angelegt:
      std::printf("%d\n", kunde.Laufnummer);
      return stammEnde();
    case Kunden::Neu::NameVergeben:
      std::fprintf(stderr, "r5d customer: a customer named '%s' exists already; nothing stored\n",
                   qPrintable(name));
      return 1;
    case Kunden::Neu::Fehler:
      break;
  }
  std::fprintf(stderr, "r5d customer: the database refused the customer; nothing stored\n");
  return 1;
}

// The tester's options besides the data folder's, so a further one is a
// line here.
void testerOptionen(CommandLine& cl) {
  addDataDirOption(cl);
  addDatabaseOption(cl);
}

// The password twice from standard input, as `r5d password` reads it. False
// after saying why.
bool testerPasswortLesen(QString* passwort) {
  QString zweites;
  struct Wischen {
    QString& s;
    ~Wischen() { s.fill(QLatin1Char(' ')); }
  } wischen{zweites};
  SecretLine gelesen = readSecretLine("Password: ", passwort);
  if (gelesen == SecretLine::Read) gelesen = readSecretLine("Repeat password: ", &zweites);
  switch (gelesen) {
    case SecretLine::Read:
      break;
    case SecretLine::TooLong:
      std::fprintf(stderr, "r5d tester: a line longer than %d bytes; nothing stored\n", MaxSecretLineBytes);
      return false;
    case SecretLine::NotUtf8:
      std::fprintf(stderr, "r5d tester: the password is not valid UTF-8 text; nothing stored\n");
      return false;
    case SecretLine::End:
      std::fprintf(stderr, "r5d tester: the password must be given twice; nothing stored\n");
      return false;
  }
  if (*passwort != zweites) {
    std::fprintf(stderr, "r5d tester: the two entries differ; nothing stored\n");
    return false;
  }
  if (passwort->size() > PasswortLaenge) {
    std::fprintf(stderr, "r5d tester: the password is longer than %d characters; nothing stored\n",
                 PasswortLaenge);
    return false;
  }
  return true;
}

int runTester(const QStringList& args) {
  CommandLine cl(QStringLiteral("r5d tester"), QString(),
                 QStringLiteral("add NAME: stores a new tester and prints the number it was given; the\n"
                                "password is read twice from standard input (not echoed on a terminal),\n"
                                "at most 10 characters.\n"
                                "list: prints every tester as number<TAB>name."));
  cl.setSynopsis(QStringLiteral("(add NAME | list) --data-dir DIR [--database URL]"));
  testerOptionen(cl);
  if (!stammFormLesen(cl, args)) return cl.exitCode();
  const bool add = cl.positional(0) == QLatin1String("add");
  const QString name = cl.positional(1);
  if (add && !stammNameGut("tester", name)) return 1;

  QString hash;
  if (add) {
    // Read and hashed before the database is opened: a slow entry holds nothing.
    QString passwort;
    struct Wischen {
      QString& s;
      ~Wischen() { s.fill(QLatin1Char(' ')); }
    } wischen{passwort};
    if (!testerPasswortLesen(&passwort)) return 1;
    hash = Passwort_Hashen(passwort);
    if (hash.isEmpty()) {
      std::fprintf(stderr, "r5d tester: the password could not be hashed; nothing stored\n");
      return 1;
    }
  }
  ConsoleMessageSink sink;
  const StammSpeicher s = stammOeffnen(cl, "tester", sink, add);
  if (!s) return 1;
  Pruefer pruefer(s->gemeinsam());
  if (!add) {
    for (const int nr : pruefer.laufnummern())
      stammZeile(nr, pruefer.laden(nr).value_or(Stammsatz{}).Pruefername);
    return stammEnde();
  }
  Stammsatz neu{0, name, QString()};
  switch (pruefer.anlegenNeu(neu, hash, true)) {
    case Pruefer::Speichern::Gespeichert:
      std::printf("%d\n", neu.Laufnummer);
      return stammEnde();
    case Pruefer::Speichern::NameVorbehalten:
      std::fprintf(stderr, "r5d tester: the name \"Administrator\" is reserved for the administrator; nothing stored\n");
      return 1;
    case Pruefer::Speichern::NameVergeben:
      std::fprintf(stderr, "r5d tester: a tester named '%s' exists already; nothing stored\n", qPrintable(name));
      return 1;
    case Pruefer::Speichern::Fehler:
      break;
  }
  std::fprintf(stderr, "r5d tester: the database refused the tester; nothing stored\n");
  return 1;
}

}  // namespace

static R5dCommandRegistration customerBefehl(
    "customer",
    "customer (add NAME | list) --data-dir DIR [--database URL]  add a customer (prints its number) or list "
    "them (number<TAB>name)",
    runCustomer);

static R5dCommandRegistration testerBefehl(
    "tester",
    "tester (add NAME | list) --data-dir DIR [--database URL]  add a tester (password twice from standard "
    "input; prints its number) or list them (number<TAB>name)",
    runTester);
