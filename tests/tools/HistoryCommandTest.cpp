#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "R5dLauf.h"
#include "store/DataFolder.h"
#include "store/Pruefergebnisse.h"
#include "support/TestSupport.h"

namespace {

using Lauf = R5dLauf;

Lauf r5d(const QStringList& args) {
  return r5dLaufen(args, {}, {}, 30000);
}

QByteArray inhalt(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct HistoryCommand : ::testing::Test {
  QTemporaryDir dir;
  QString db;
  void SetUp() override {
    QString err;
    ASSERT_TRUE(initDataFolder(dir.path(), &err)) << err.toStdString();
    db = databasePath(dir.path());
    auto d = Datenbank::open(db);
    ASSERT_TRUE(d);
    Pruefergebnisse p(*d);
    using U = Pruefergebnisse::Urteil;
    struct Zeile {
      const char* kunde;
      const char* projekt;
      const char* zeit;
      U urteil;
      const char* detail;
    } zeilen[] = {
        {"Müller", "Kabel1", "2026-03-01T08:00:00", U::Defekt, "fehlt 1/5-2/5"},
        {"Müller", "Kabel1", "2026-03-01T23:59:59", U::OK, ""},
        {"Müller", "Kabel2", "2026-03-01T09:00:00", U::Wackelkontakt, "1/5 2/5"},
        {"Schmidt, GmbH", "Kabel1", "2026-03-02T10:00:00", U::OK, ""},
        {"Schmidt, GmbH", "Kabel1", "2026-03-02T11:00:00", U::OK, ""},
        {"Schmidt, GmbH", "Kabel1", "2026-03-02T12:00:00", U::Defekt, "extra 1/7-1/8"},
        {"Müller", "Kabel1", "2026-03-03T07:00:00", U::OK, ""},
    };
    int folge = 0;
    for (const Zeile& z : zeilen) {
      Pruefergebnisse::Ergebnis e;
      e.projektNr = QString::fromUtf8(z.projekt) == "Kabel1" ? 7 : 8;
      e.projekt = QString::fromUtf8(z.projekt);
      e.kunde = QString::fromUtf8(z.kunde);
      e.pruefer = "Administrator";
      e.platz = "bank-1";
      e.serie = "s1";
      e.folge = ++folge;
      e.zeit = QDateTime::fromString(QString::fromLatin1(z.zeit), Qt::ISODate);
      e.urteil = z.urteil;
      e.detail = QString::fromUtf8(z.detail);
      ASSERT_TRUE(p.eintragen(e));
    }
  }
};

// Exact output of stats (table and CSV) and history for filters and ranges;
// bad dates and ranges are usage errors; the file is never changed.
TEST_F(HistoryCommand, StatsUndHistoryAusgabe) {
  const QString d = dir.path();
  const QString kopf = "date        customer       project  tested  ok  defect  loose  first_pass_yield\n";
  struct Fall {
    QStringList args;
    int exitCode;
    QString out;  // exact standard output
    QString err;  // contained in standard error
  } faelle[] = {
      {{"stats", "--data-dir", d},
       0,
       kopf + "2026-03-01  Müller         Kabel1        2   1       1      0              50.0\n"
              "2026-03-01  Müller         Kabel2        1   0       0      1               0.0\n"
              "2026-03-02  Schmidt, GmbH  Kabel1        3   2       1      0              66.7\n"
              "2026-03-03  Müller         Kabel1        1   1       0      0             100.0\n",
       ""},
      {{"stats", "--data-dir", d, "--csv"},
       0,
       "date,customer,project,tested,ok,defect,loose,first_pass_yield\n"
       "2026-03-01,Müller,Kabel1,2,1,1,0,50.0\n"
       "2026-03-01,Müller,Kabel2,1,0,0,1,0.0\n"
       "2026-03-02,\"Schmidt, GmbH\",Kabel1,3,2,1,0,66.7\n"
       "2026-03-03,Müller,Kabel1,1,1,0,0,100.0\n",
       ""},
      {{"stats", "--data-dir", d, "--csv", "--customer", "MÜLLER", "--project", "kabel1"},
       0,
       "date,customer,project,tested,ok,defect,loose,first_pass_yield\n"
       "2026-03-01,Müller,Kabel1,2,1,1,0,50.0\n"
       "2026-03-03,Müller,Kabel1,1,1,0,0,100.0\n",
       ""},
      {{"stats", "--data-dir", d, "--csv", "--from", "2026-03-02", "--to=2026-03-02"},
       0,
       "date,customer,project,tested,ok,defect,loose,first_pass_yield\n"
       "2026-03-02,\"Schmidt, GmbH\",Kabel1,3,2,1,0,66.7\n",
       ""},
      {{"stats", "--data-dir", d, "--csv", "--from", "2026-03-04"},
       0,
       "date,customer,project,tested,ok,defect,loose,first_pass_yield\n",
       ""},
      {{"stats", "--data-dir", d, "--project", "Kabel2"},
       0,
       "date        customer  project  tested  ok  defect  loose  first_pass_yield\n"
       "2026-03-01  Müller    Kabel2        1   0       0      1               0.0\n",
       ""},
      {{"history", "--data-dir", d, "--to", "2026-03-01"},
       0,
       "7\tKabel1\tMüller\tAdministrator\tbank-1\ts1\t1\t2026-03-01T08:00:00\tdefect\tfehlt 1/5-2/5\n"
       "8\tKabel2\tMüller\tAdministrator\tbank-1\ts1\t3\t2026-03-01T09:00:00\tloose contact\t1/5 2/5\n"
       "7\tKabel1\tMüller\tAdministrator\tbank-1\ts1\t2\t2026-03-01T23:59:59\tOK\t\n",
       ""},
      {{"history", "--data-dir", d, "--project", "KABEL1", "--from", "2026-03-02"},
       0,
       "7\tKabel1\tSchmidt, GmbH\tAdministrator\tbank-1\ts1\t4\t2026-03-02T10:00:00\tOK\t\n"
       "7\tKabel1\tSchmidt, GmbH\tAdministrator\tbank-1\ts1\t5\t2026-03-02T11:00:00\tOK\t\n"
       "7\tKabel1\tSchmidt, GmbH\tAdministrator\tbank-1\ts1\t6\t2026-03-02T12:00:00\tdefect\textra 1/7-1/8\n"
       "7\tKabel1\tMüller\tAdministrator\tbank-1\ts1\t7\t2026-03-03T07:00:00\tOK\t\n",
       ""},
      {{"stats", "--data-dir", d, "--from", "2026-3-01"}, 2, "", "--from must be a date YYYY-MM-DD"},
      {{"stats", "--data-dir", d, "--to", "2026-02-30"}, 2, "", "--to must be a date YYYY-MM-DD"},
      {{"stats", "--data-dir", d, "--from", "2026-03-02", "--to", "2026-03-01"},
       2,
       "",
       "--from is after --to"},
      {{"history", "--data-dir", d, "--from", "yesterday"}, 2, "", "usage: r5d history"},
      {{"history", "--data-dir", d, "--customer", "x"}, 2, "", "unknown option '--customer'"},
      {{"stats", "--data-dir", d, "extra"}, 2, "", "usage: r5d stats"},
      {{"stats", "--data-dir", QDir(d).filePath("nowhere")}, 1, "", "r5d stats: file not found"},
      {{"history", "--help"}, 0, {}, ""},
  };
  const QByteArray vorher = inhalt(db);
  const QDateTime geaendert = QFileInfo(db).lastModified();
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.args.join(' ').toStdString());
    const Lauf r = r5d(f.args);
    EXPECT_EQ(r.exitCode, f.exitCode) << r.err.toStdString();
    if (!f.out.isNull()) {
      EXPECT_EQ(r.out.toStdString(), f.out.toStdString());
    }
    EXPECT_TRUE(r.err.contains(f.err)) << r.err.toStdString();
  }
  EXPECT_EQ(inhalt(db), vorher);
  EXPECT_EQ(QFileInfo(db).lastModified(), geaendert);
  EXPECT_EQ(QDir(d).entryList(QDir::Files), QStringList{"Doviruvi.mdb"});
}

// A database from before the history: both commands answer with nothing and
// leave the file as it was (no table is created by reading).
TEST(HistoryCommandAlt, DatenbankOhneVerlaufBleibtUnveraendert) {
  QTemporaryDir dir;
  QString err;
  ASSERT_TRUE(initDataFolder(dir.path(), &err));
  const QString db = databasePath(dir.path());
  {
    auto d = Datenbank::open(db);
    ASSERT_TRUE(d);
    for (const char* t : {"Pruefergebnisse", "Pruefergebnisse_Tage", "Pruefergebnisse_Fehlerstellen"})
      ASSERT_TRUE(d->exec(QStringLiteral("DROP TABLE ") + t));
  }
  const QByteArray vorher = inhalt(db);
  const Lauf s = r5d({"stats", "--data-dir", dir.path(), "--csv"});
  EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
  EXPECT_EQ(s.out, "date,customer,project,tested,ok,defect,loose,first_pass_yield\n");
  const Lauf h = r5d({"history", "--data-dir", dir.path()});
  EXPECT_EQ(h.exitCode, 0) << h.err.toStdString();
  EXPECT_EQ(h.out, "");
  EXPECT_EQ(inhalt(db), vorher);
}

}  // namespace
