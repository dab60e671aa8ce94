/*
 * Runs the r5d binary as a user would, through r5dLaufen with arguments and stdin bytes, and
 * checks its exit code, stdout and stderr. Each test gets a fresh data folder from StammBank,
 * which runs `r5d init`, and opens that folder's database directly to confirm what was or was not
 * stored. The tests cover adding and listing customers and testers, refusals of bad names and
 * passwords, and how --customer resolves a name. The last test runs twenty adds at once from two
 * data folders joined to one PostgreSQL database set up by PgTest.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "R5dLauf.h"
#include "admin/Passwort.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "support/PgCluster.h"
#include "support/TestSupport.h"

// `r5d customer` and `r5d tester`, the customer rule of every command that
// takes --customer, and passwords that are not UTF-8, as a user runs them.

namespace {

using StammLauf = R5dLauf;

// The input bytes go to the command's stdin, which is how `tester add`, `password` and `test`
// receive passwords.
StammLauf stammR5d(const QStringList& args, const QByteArray& eingabe = {}) {
  return r5dLaufen(args, eingabe);
}

// A delivered data folder.
struct StammBank {
  QTemporaryDir dir;
  // A failed init is recorded with EXPECT rather than ASSERT, because a constructor cannot return
  // early from the test.
  StammBank() { EXPECT_EQ(stammR5d({"init", dir.path()}).exitCode, 0); }
  QString pfad() const { return dir.path(); }
  // Opens a new handle on every call, so each read sees what the child processes have written so
  // far.
  std::unique_ptr<Datenbank> oeffnen() const {
    QString fehler;
    auto db = Datenbank::open(databasePath(dir.path()), &fehler);
    EXPECT_TRUE(db) << fehler.toStdString();
    return db;
  }
};

TEST(StammdatenCommand, AddListAndRefusals) {
  StammBank b;
  const QString d = b.pfad();
  // A fresh folder numbers customers from 1, and `add` prints only the new number.
  EXPECT_EQ(stammR5d({"customer", "add", "Müller", "--data-dir", d}).out, "1\n");
  // The quote and percent sign must be stored and listed unchanged.
  EXPECT_EQ(stammR5d({"customer", "add", "O'Brien 100%", "--data-dir", d}).out, "2\n");
  // The password is entered twice, one line each time, and both entries must match.
  EXPECT_EQ(stammR5d({"tester", "add", "Anna", "--data-dir", d}, "Grüße\nGrüße\n").out, "1\n");
  const StammLauf kunden = stammR5d({"customer", "list", "--data-dir", d});
  EXPECT_EQ(kunden.exitCode, 0);
  // The list has one line per entry: number, tab, name, in number order.
  EXPECT_EQ(kunden.out, "1\tMüller\n2\tO'Brien 100%\n");
  const StammLauf pruefer = stammR5d({"tester", "list", "--data-dir", d});
  EXPECT_EQ(pruefer.exitCode, 0);
  EXPECT_TRUE(pruefer.out.startsWith("1\tAnna\n")) << pruefer.out.toStdString();
  // The administrator delivered by init is listed too; only its name is checked, not its number.
  EXPECT_TRUE(pruefer.out.contains("\tAdministrator\n")) << pruefer.out.toStdString();
  {
    auto db = b.oeffnen();
    const QString hash = db->scalar("SELECT Passwort FROM Pruefer WHERE Pruefername='Anna'").toString();
    // The stored hash must accept the umlaut password and reject its ASCII spelling, which shows
    // the password's own characters were hashed.
    EXPECT_TRUE(Passwort_Pruefen(hash, QStringLiteral("Grüße")));
    EXPECT_FALSE(Passwort_Pruefen(hash, QStringLiteral("Gruesse")));
  }

  // 51 characters, one over the 50-character limit for a customer name.
  const QString lang(51, QLatin1Char('x'));
  const struct {
    QStringList args;
    QByteArray eingabe;
    int exitCode;
    const char* meldung;
  } faelle[] = {
      {{"customer", "add", "MÜLLER", "--data-dir", d}, {}, 1, "exists already"},
      {{"customer", "add", "Müller", "--data-dir", d}, {}, 1, "exists already"},
      {{"customer", "add", "", "--data-dir", d}, {}, 1, "the name is empty"},
      {{"customer", "add", lang, "--data-dir", d}, {}, 1, "longer than 50 characters"},
      {{"tester", "add", "anna", "--data-dir", d}, "a\na\n", 1, "exists already"},
      {{"tester", "add", "ADMINISTRATOR", "--data-dir", d}, "a\na\n", 1, "reserved for the administrator"},
      {{"tester", "add", "Bert", "--data-dir", d}, "eins\nzwei\n", 1, "the two entries differ"},
      {{"tester", "add", "Bert", "--data-dir", d}, "eins\n", 1, "given twice"},
      {{"tester", "add", "Bert", "--data-dir", d}, "elfzeichen!\nelfzeichen!\n", 1, "longer than 10 characters"},
      {{"tester", "add", "Bert", "--data-dir", d}, "\xff\xff\n\xff\xff\n", 1, "not valid UTF-8"},
      {{"tester", "add", "", "--data-dir", d}, "a\na\n", 1, "the name is empty"},
      {{"customer", "--data-dir", d}, {}, 2, "missing argument"},
      {{"customer", "add", "--data-dir", d}, {}, 2, "missing argument"},
      {{"customer", "list", "X", "--data-dir", d}, {}, 2, "unexpected argument 'X'"},
      {{"customer", "remove", "X", "--data-dir", d}, {}, 2, "unknown action 'remove'"},
      {{"customer", "add", "A", "B", "C", "--data-dir", d}, {}, 2, "unexpected argument"},
      {{"tester", "add", "Bert", "--may-release", "--data-dir", d}, "a\na\n", 2, "unknown option '--may-release'"},
      {{"tester", "list", "--database", "mysql://h/db", "--data-dir", d}, {}, 1, "unknown database URL scheme"},
  };
  // Exit code 1 marks a refused value and 2 a usage error. Duplicates are found regardless of
  // letter case, including umlauts, so "MÜLLER" clashes with "Müller". "eins\n" is a single entry,
  // so the prompt that asks a second time gets nothing.
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.args.join(' ').toStdString());
    const StammLauf l = stammR5d(f.args, f.eingabe);
    EXPECT_EQ(l.exitCode, f.exitCode) << l.err.toStdString();
    EXPECT_TRUE(l.err.contains(QString::fromUtf8(f.meldung))) << l.err.toStdString();
    // No refused run may print on stdout.
    EXPECT_TRUE(l.out.isEmpty()) << l.out.toStdString();
  }
  // Nothing of the refusals was stored.
  EXPECT_EQ(stammR5d({"customer", "list", "--data-dir", d}).out, kunden.out);
  // Both lists must equal the ones taken before the refusals, so no refusal stored anything.
  EXPECT_EQ(stammR5d({"tester", "list", "--data-dir", d}).out, pruefer.out);
}

// Passwords that are not UTF-8 would all decode to U+FFFD and log in as each
// other: they are refused and change nothing; a UTF-8 one with umlauts works.
TEST(StammdatenCommand, PasswordsThatAreNotUtf8AreRefused) {
  StammBank b;
  const QString d = b.pfad();
  // Reopens the database on each call, so every comparison reads the hash as it is now.
  const auto hash = [&] {
    return b.oeffnen()->scalar("SELECT Passwort FROM Pruefer WHERE Pruefername='Administrator'").toString();
  };
  // Sets a known password first, so `vorher` is a defined hash to compare against.
  ASSERT_EQ(stammR5d({"password", "--data-dir", d, "Administrator"}, "vorher\nvorher\n").exitCode, 0);
  const QString vorher = hash();
  // None of these byte strings is valid UTF-8. Each must be refused both when it is set as a
  // password and when it is typed at the test login.
  for (const QByteArray& bytes : {QByteArray("\xff\xff"), QByteArray("\xc0\xc1"), QByteArray("\x80\x80"),
                                  QByteArray("ab\xe2\x82"), QByteArray("\xed\xa0\x80")}) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    const StammLauf l = stammR5d({"password", "--data-dir", d, "Administrator"}, bytes + "\n" + bytes + "\n");
    EXPECT_EQ(l.exitCode, 1);
    EXPECT_TRUE(l.err.contains("not valid UTF-8")) << l.err.toStdString();
    EXPECT_EQ(hash(), vorher) << "nothing changed";
    // Project "P" need not exist. The expected refusal is the encoding error, which must show up
    // on stderr.
    const StammLauf t = stammR5d({"test", "--data-dir", d, "--project", "P", "--tester", "Administrator"}, bytes + "\n");
    EXPECT_EQ(t.exitCode, 1);
    EXPECT_TRUE(t.err.contains("not valid UTF-8")) << t.err.toStdString();
  }
  const StammLauf ok = stammR5d({"password", "--data-dir", d, "Administrator"}, "Müßigä\nMüßigä\n");
  EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
  EXPECT_TRUE(Passwort_Pruefen(hash(), QStringLiteral("Müßigä")));
  // Two replacement characters are what two undecodable bytes would turn into, and they must not
  // log in as this administrator.
  EXPECT_FALSE(Passwort_Pruefen(hash(), QString(2, QChar(0xFFFD))));
}

// Every command that takes --customer: the exact name wins, else the only
// name equal regardless of letter case; several such names are refused and
// named.
TEST(StammdatenCommand, CustomerOptionTakesTheExactNameAndRefusesAnAmbiguousOne) {
  StammBank b;
  const QString d = b.pfad();
  for (const char* k : {"Müller", "Platzhalter", "Schmidt"})
    ASSERT_EQ(stammR5d({"customer", "add", QString::fromUtf8(k), "--data-dir", d}).exitCode, 0);
  // The command refuses a twin that differs only in letter case; the dialog
  // allows one: number 2 becomes MÜLLER.
  ASSERT_TRUE(b.oeffnen()->exec("UPDATE Kunden SET Pruefername='MÜLLER' WHERE Laufnummer=2"));
  const QString liste = sourcePath("resources/sample-cable.txt");
  const auto verzeichnis = [&](const QString& projekt) {
    // The import writes the customer number into Projekte.Verzeichnis, so this reads back which
    // customer a name resolved to.
    return b.oeffnen()->scalar("SELECT Verzeichnis FROM Projekte WHERE Projektname=?", {projekt}).toInt();
  };
  const struct {
    const char* kunde;
    int nummer;
  } gefunden[] = {{"MÜLLER", 2}, {"Müller", 1}, {"schmidt", 3}};
  for (const auto& g : gefunden) {
    SCOPED_TRACE(g.kunde);
    const QString kunde = QString::fromUtf8(g.kunde);
    const QString projekt = QStringLiteral("Kabel ") + kunde;
    const StammLauf i = stammR5d({"import", "--data-dir", d, "--project", projekt, "--customer", kunde, liste});
    EXPECT_EQ(i.exitCode, 0) << i.err.toStdString();
    EXPECT_EQ(verzeichnis(projekt), g.nummer);
    const StammLauf e = stammR5d({"export", "--data-dir", d, "--project", projekt, "--customer", kunde});
    EXPECT_EQ(e.exitCode, 0) << e.err.toStdString();
    EXPECT_FALSE(e.out.isEmpty());
    const StammLauf s = stammR5d({"stats", "--data-dir", d, "--customer", kunde});
    EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
  }
  // "müller" matches neither stored name exactly but both regardless of case, so every command
  // must refuse it and name both entries.
  const QStringList mehrdeutig[] = {
      {"import", "--data-dir", d, "--project", "Neu", "--customer", "müller", liste},
      {"export", "--data-dir", d, "--project", "Kabel Müller", "--customer", "müller"},
      {"program", "--data-dir", d, "--project", "Kabel Müller", "--customer", "müller"},
      {"test", "--data-dir", d, "--project", "Kabel Müller", "--customer", "müller", "--tester", "Administrator"},
      {"stats", "--data-dir", d, "--customer", "müller"},
  };
  for (const QStringList& args : mehrdeutig) {
    SCOPED_TRACE(args.front().toStdString());
    // Each run gets an empty line on stdin, so a command that prompts does not wait for input.
    const StammLauf l = stammR5d(args, "\n");
    EXPECT_EQ(l.exitCode, 1);
    EXPECT_TRUE(l.err.contains("ambiguous") && l.err.contains("'Müller' (number 1)") &&
                l.err.contains("'MÜLLER' (number 2)"))
        << l.err.toStdString();
  }
  // The refused import must not have created the project.
  EXPECT_EQ(b.oeffnen()->scalar("SELECT COUNT(*) FROM Projekte WHERE Projektname='Neu'").toInt(), 0);
}

// Twenty `r5d customer add` at once, ten on each of two benches joined to one
// server database: twenty different numbers, and `list` shows them all.
class StammdatenServer : public PgTest {};

// Both folders share one server table, so concurrent adds must never hand out the same number
// twice.
TEST_F(StammdatenServer, TwentyAddsOnTwoBenchesAtOnceGetTwentyNumbers) {
  // The socket folder is a path inside the URL's query, so it is percent-encoded.
  const QString url = QStringLiteral("postgresql:///%1?host=%2&user=%3")
                          .arg(datenbank, QString::fromLatin1(QUrl::toPercentEncoding(cluster->socketOrdner())),
                               PgCluster::benutzer());
  QTemporaryDir a, b;
  // Each init joins its folder to the same server database under its own bench name.
  ASSERT_EQ(stammR5d({"init", "--data-dir", a.path(), "--database", url, "--bench", "platz-a"}).exitCode, 0);
  ASSERT_EQ(stammR5d({"init", "--data-dir", b.path(), "--database", url, "--bench", "platz-b"}).exitCode, 0);
  std::vector<std::unique_ptr<QProcess>> laeufe;
  // All twenty processes start before any is awaited, so they run at the same time. Odd i goes to
  // folder a and even i to folder b, ten each.
  for (int i = 0; i < 20; ++i) {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(R5D_BINARY),
             {"customer", "add", QStringLiteral("Kunde %1").arg(i), "--data-dir", (i % 2 ? a : b).path()});
    // Closing stdin means no add can wait for input.
    p->closeWriteChannel();
    laeufe.push_back(std::move(p));
  }
  QSet<int> nummern;
  for (int i = 0; i < 20; ++i) {
    QProcess& p = *laeufe[i];
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.endsWith('\n')) << out.toStdString();
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    EXPECT_TRUE(ok) << out.toStdString();
    nummern.insert(n);
  }
  // Twenty distinct values in the set show that no number was handed out twice.
  EXPECT_EQ(nummern.size(), 20);
  // Each bench must list all twenty, including those added from the other bench, because both read
  // the server table.
  for (const QTemporaryDir* bank : {&a, &b}) {
    const StammLauf l = stammR5d({"customer", "list", "--data-dir", bank->path()});
    EXPECT_EQ(l.exitCode, 0) << l.err.toStdString();
    const QStringList zeilen = l.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(zeilen.size(), 20);
    QSet<int> gelistet;
    for (const QString& z : zeilen) gelistet.insert(z.section('\t', 0, 0).toInt());
    EXPECT_EQ(gelistet, nummern);
  }
  // The numbers stand in the server's table under the names the adds gave.
  QSqlQuery q(db);
  // Counts only the names these adds gave, so customers already in the table do not change the
  // result.
  ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM Kunden WHERE Pruefername LIKE 'Kunde %'"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 20);
}

}  // namespace
