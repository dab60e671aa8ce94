/*
 * Opens a data folder's store for writing and builds on it what the tester commands share: the
 * local and shared databases, messages in the stored language, a serial port and the link over it.
 * oeffnen must succeed before any other member is used, since db, gemeinsam, meldungen, port and
 * link are set only there. The free functions turn port numbers, adapters and port-search attempts
 * into text, and read "--name VALUE" options with the CommandLine conventions.
 */
#include "TesterSitzung.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <cstdio>

#include "cable/Kontaktgruppen.h"
#include "cable/TesterAnbindung.h"
#include "cable/Verbindungslisten.h"
#include "store/DataFolder.h"
#include "store/Einstellungen.h"
#include "store/Kabelsuche.h"

bool TesterSitzung::oeffnen(const QString& dataDir, const char* command, const QString& url) {
  // Every tester command may store a port found by the search, learning and
  // reading out also the working list: the writer's lock.
  writable = openDataFolderStoreForWriting(dataDir, url, command, sink);
  if (!writable) return false;
  // db and gemeinsam point into writable, so they are taken only after the open has succeeded and
  // stay valid while writable lives.
  db = &writable->lokal();
  gemeinsam = &writable->gemeinsam();
  Kabelsuche::IndexAnlegen(*db);
  state.Datenverzeichnis = dataDir;
  state.Datenbankpfad = databasePath(dataDir);
  // Without a stored language setting Sprache is 0, which text() treats as English.
  state.Sprache =
      static_cast<std::uint8_t>(Einstellungen::sprache(*db).value_or(0));
  state.Platz = writable->platz();
  meldungen = std::make_unique<Meldungen>(*gemeinsam, state, sink);
  meldungen->setErsatz(db);
  // The lambda reads state.Sprache at each call, so a later change of the language is seen without
  // setting it again.
  writable->setSprache([this] { return int(state.Sprache); });
  port = std::make_unique<QtSerialPort>(dataDir);
  // The link is built on the port and the pump, so the port has to exist first.
  link = std::make_unique<TesterLink>(*port, pump);
  anbinden(*link, *db, *meldungen);
  return true;
}

TesterSitzung::~TesterSitzung() {
  // The link goes first, while the port it was built on still exists; port is null when oeffnen
  // failed before creating it.
  link.reset();
  if (port) port->close();
}

QString TesterSitzung::text(const char* deutsch, const char* englisch) const {
  return QString::fromUtf8(state.Sprache == 1 ? deutsch : englisch);
}

void TesterSitzung::fehler(const char* command, const QString& t) const {
  std::fprintf(stderr, "r5d %s: %s\n", command, qPrintable(t));
}

void TesterSitzung::einstellungenDrucken(const Testereinstellungen& e) const {
  std::printf("port        %s\n",
              qPrintable(portText(port->portNumber(), port->adapter(), state.Datenverzeichnis)));
  std::printf("cycles      %d\n", e.Pruefzyklen);
  std::printf("horn        %s\n", e.Hupe ? "on" : "off");
  // Here the tester's own code is read: 2 is English and any other value German, unlike
  // state.Sprache, where 1 is German.
  std::printf("language    %s\n", e.Language == 2 ? "English" : "German");
  std::printf("long cable  %s\n", e.LangeKabel ? "on" : "off");
}

void TesterSitzung::arbeitslisteDrucken() {
  const std::vector<ConnectionRow> rows = Verbindungslisten(*db).zeilen(QStringLiteral("Verbindungen_Temp"));
  std::printf("%s", qPrintable(listeAlsText(Kontaktgruppen(rows).sternform())));
}

QString portText(int nummer, const QString& adapter, const QString& dataDir) {
  // A numbered port shows its number and device path; an adapter that is not a symbolic link is
  // named by its path alone.
  if (adapter.isEmpty()) return QStringLiteral("%1 (%2)").arg(nummer).arg(portDevicePath(nummer, dataDir));
  const QFileInfo fi(adapter);
  if (!fi.isSymLink()) return adapter;
  return QStringLiteral("%1 (%2)").arg(adapter, QDir::cleanPath(fi.symLinkTarget()));
}

QStringList portversucheText(const std::vector<Portversuch>& versuche, const QString& dataDir) {
  using A = Portversuch::Ausgang;
  QStringList out;
  for (const Portversuch& v : versuche) {
    const QString name = v.adapter.isEmpty() ? QStringLiteral("COM") + portText(v.nummer, {}, dataDir)
                                             : portText(0, v.adapter, dataDir);
    QString was;
    switch (v.ausgang) {
      case A::NichtGeoeffnet:
        was = QStringLiteral("cannot open: ") +
              (v.grund.isEmpty() ? QStringLiteral("unknown reason") : v.grund);
        break;
      case A::KeineAntwort:
        was = QStringLiteral("no answer");
        break;
      case A::AndereAntwort:
        // At most the first 16 bytes, as uppercase hex with spaces: bytes 0x0a and 0xff give "0A
        // FF".
        was = QStringLiteral("answered %1, not a tester")
                  .arg(QString::fromLatin1(v.antwort.left(16).toHex(' ').toUpper()));
        break;
      case A::NichtBereit:
        was = QStringLiteral("answered 0A: the tester is not ready");
        break;
      case A::Tester:
        was = QStringLiteral("tester found");
        break;
    }
    out << name + QStringLiteral(": ") + was;
  }
  return out;
}

int optionenLesen(const QStringList& args, const QStringList& namen, QMap<QString, QString>& werte,
                  const char* usage) {
  // "r5d learn [--data-dir DIR] ..." names the command in its first two words.
  const QStringList woerter = QString::fromUtf8(usage).split(QLatin1Char(' '));
  // The full usage text serves as the description, so --help prints it.
  CommandLine cl(woerter.mid(0, 2).join(QLatin1Char(' ')), QString(), QString::fromUtf8(usage));
  for (const QString& name : namen) {
    if (name == QLatin1String("--data-dir"))
      addDataDirOption(cl);
    else if (name == QLatin1String("--database"))
      addDatabaseOption(cl);
    else
      cl.addOption(name, name.mid(2).toUpper(), QString());
  }
  // No positional arguments are accepted.
  if (!cl.parse(args, 0, 0)) return cl.exitCode();
  for (const QString& name : namen)
    if (cl.isSet(name)) werte[name] = cl.value(name);
  // -1 cannot be confused with an exit code from parse, which gives 0 or 2.
  return -1;
}
