#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <map>

#include "TestingSupport.h"
#include "store/Berichtsvormerkung.h"
#include "store/Datenbank.h"
#include "testing/Pruefprotokoll.h"

namespace {

TEST(Protokollformat, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const std::pair<QString, QString> faelle[] = {
      {"AD-7", "AD-7"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"Kabel \"X\"", "\"Kabel \"\"X\"\"\""},
      {"zwei\nZeilen", "\"zwei\nZeilen\""},
      {"cr\r", "\"cr\r\""},
      {"semi;colon", "semi;colon"},
      // A spreadsheet would run these as formulas.
      {"=1+2", "\"'=1+2\""},
      {"+49 30 1234", "\"'+49 30 1234\""},
      {"-5", "\"'-5\""},
      {"@SUMME(A1)", "\"'@SUMME(A1)\""},
      {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},
      {"=HYPERLINK(\"h\",\"x\")", "\"'=HYPERLINK(\"\"h\"\",\"\"x\"\")\""},
      // Only the first character counts.
      {"a=b", "a=b"},
      {"K-1", "K-1"},
      {" =1", " =1"},
      {"'=1", "'=1"}};
  for (const auto& [in, out] : faelle) EXPECT_EQ(csvFeld(in), out) << qPrintable(in);
}

TEST(Protokollformat, Windows1252OneByteACharacter) {
  const std::pair<QString, QByteArray> faelle[] = {
      {QString::fromUtf8("Prüfer"),
       "Pr\xFC"
       "fer"},
      {QString::fromUtf8("Maß €5 – „x“"),
       "Ma\xDF \x80"
       "5 \x96 \x84x\x93"},
      {QString::fromUtf8("Ω漢"), "??"},
      {QString::fromUtf8("😀"), "?"},  // one character, one byte, even beyond 16 bits
      {QString(QChar(0x81)), "?"}};
  for (const auto& [in, out] : faelle) EXPECT_EQ(windows1252(in), out) << qPrintable(in);
}

TEST(Protokollformat, NamesBecomeSafeFileNames) {
  const std::pair<QString, QString> faelle[] = {
      {QString::fromUtf8("Müller GmbH"), QString::fromUtf8("Müller GmbH")},
      {QString::fromUtf8("Müller/Söhne"), QString::fromUtf8("Müller%2FSöhne")},
      {"a/b\\c", "a%2Fb%5Cc"},
      {"..", "%2E%2E"},
      {"../../etc", "..%2F..%2Fetc"},
      {"x:y*z?\"<>|", "x%3Ay%2Az%3F%22%3C%3E%7C"},
      {QString("tab\there"), "tab%09here"},
      {"100%", "100%25"},
      {"%2F", "%252F"},
      {"CON", "%43ON"},
      {"com3.txt", "%63om3.txt"},
      {"_CON", "_CON"},
      {"Kabel.", "Kabel%2E"},
      {"Kabel .", "Kabel%20%2E"},
      {"", ""}};
  for (const auto& [in, out] : faelle) EXPECT_EQ(sichererDateiname(in), out) << qPrintable(in);
}

// Every name of up to three characters from an alphabet of the troublesome
// ones: no two share a file name, none leaves its folder or is changed by
// Windows, and a name that needs no replacement keeps it.
TEST(Protokollformat, DifferentNamesNeverShareAFolder) {
  const QString alphabet = QStringLiteral("a_./\\ %2F:CON\t");
  QStringList namen{QString()};
  for (int laenge = 1; laenge <= 3; ++laenge) {
    const QStringList kuerzer = namen.filter(QRegularExpression(QStringLiteral("^.{%1}$").arg(laenge - 1)));
    for (const QString& k : kuerzer)
      for (QChar c : alphabet) namen << k + c;
  }
  ASSERT_GT(namen.size(), 1800);
  namen << "Kunde" << QString::fromUtf8("Müller/Söhne") << QString::fromUtf8("Müller_Söhne")
        << QString::fromUtf8("Müller.Söhne") << QString::fromUtf8("Müller%2FSöhne") << "COM1"
        << "%43OM1";
  std::map<QString, QString> ordner;  // folder name -> the name that has it
  for (const QString& name : namen) {
    const QString s = sichererDateiname(name);
    const auto [it, neu] = ordner.emplace(s, name);
    EXPECT_TRUE(neu) << qPrintable(name) << " and " << qPrintable(it->second) << " share " << qPrintable(s);
    if (name.isEmpty()) continue;
    EXPECT_FALSE(s.contains(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"))))
        << qPrintable(s);
    EXPECT_FALSE(s.endsWith('.') || s.endsWith(' ')) << qPrintable(s);
    const bool schlicht = !name.contains(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|%\\x00-\\x1f]"))) &&
                          !name.endsWith('.') && !name.endsWith(' ') &&
                          !QRegularExpression(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                              QRegularExpression::CaseInsensitiveOption)
                               .match(name.section('.', 0, 0).trimmed())
                               .hasMatch();
    if (schlicht) {
      EXPECT_EQ(s, name);
    }
  }
}

// A name too long for one file or folder name is cut at a whole character
// (never inside a %HH or a multi-byte one) and gets the start of the SHA-256
// of the whole name; a name that fits keeps its bytes.
TEST(Protokollformat, LongNamesAreCutAndKeepTheirHash) {
  const auto hash = [](const QString& name) {
    return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
  };
  const QString ue = QString::fromUtf8("ü");
  const QString emoji = QString::fromUtf8("😀");
  struct Fall {
    const char* was;
    QString name;
    int max;
    QString erwartet;  // empty: cut to fit, ending in ~ and the hash
  } faelle[] = {
      {"a plain name", "Kabel1", 255, "Kabel1"},
      {"255 bytes fit", QString(255, 'k'), 255, QString(255, 'k')},
      {"127 umlauts are 254 bytes", ue.repeated(127), 255, ue.repeated(127)},
      {"300 letters", QString(300, 'k'), 255, QString(246, 'k') + "~" + hash(QString(300, 'k'))},
      {"the limit of a project's part", QString(240, 'k'), 239, QString(230, 'k') + "~" + hash(QString(240, 'k'))},
      {"umlauts cut at a whole character", ue.repeated(130), 255, ue.repeated(123) + "~" + hash(ue.repeated(130))},
      {"escapes cut whole", QString(100, '/'), 255, QString("%2F").repeated(82) + "~" + hash(QString(100, '/'))},
      {"surrogate pairs cut whole", emoji.repeated(70), 255, emoji.repeated(61) + "~" + hash(emoji.repeated(70))},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    const QString s = sichererDateiname(f.name, f.max);
    EXPECT_EQ(s, f.erwartet);
    EXPECT_LE(QFile::encodeName(s).size(), f.max);
    EXPECT_EQ(QFile::decodeName(QFile::encodeName(s)), s);  // no broken character
  }
  // Long names that differ only at their end stay apart.
  const QString lang(300, 'x');
  EXPECT_NE(sichererDateiname(lang + "1"), sichererDateiname(lang + "2"));
  EXPECT_NE(sichererDateiname(lang), sichererDateiname(lang + "x"));
}

struct ProtokollFixture : ::testing::Test {
  LaufFixture lf;
  Pruefprotokoll p{*lf.f.db, *lf.f.meldungen, lf.f.state};
  QDir ordner;
  void SetUp() override {
    lf.projektAnlegen("Kunde", "Kabel1", "1/1 2/1");
    lf.f.state.Sprache = 1;
    p.jetzt = [] { return QDateTime(QDate(2009, 10, 17), QTime(14, 5)); };
    ordner = QDir(QDir(lf.f.dataDir()).filePath("Protokolle/Kunde"));
  }
  int saetze() { return lf.f.db->scalar("SELECT COUNT(*) FROM Messungen").toInt(); }
  void datei(const QString& name) {
    QDir().mkpath(ordner.path());
    QFile f(ordner.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
};

TEST_F(ProtokollFixture, RecordsAreNumberedFromOneAfterEachReport) {
  EXPECT_EQ(p.Datensatz_Anlegen(true), 1);
  lf.f.state.WackelkontaktGefunden = true;
  EXPECT_EQ(p.Datensatz_Anlegen(false), 2);
  lf.f.state.WackelkontaktGefunden = false;
  EXPECT_EQ(p.Datensatz_Anlegen(false), 3);
  RecordSet rs = lf.f.db->query("SELECT VerbindungsFehler, WackelkontaktFehler FROM Messungen ORDER BY Nr");
  std::vector<std::pair<bool, bool>> flags;
  for (; !rs.eof(); rs.next()) flags.emplace_back(rs.value(0).toInt() != 0, rs.value(1).toInt() != 0);
  EXPECT_EQ(flags, (std::vector<std::pair<bool, bool>>{{false, false}, {false, true}, {true, false}}));
  // The folder tree is made whole, Protokolle included.
  ASSERT_FALSE(QDir(lf.f.dataDir()).exists("Protokolle"));
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(p.berichtPfad(), ordner.filePath("Kabel1_20091017_01.csv"));
  EXPECT_EQ(saetze(), 0);
  EXPECT_EQ(p.Datensatz_Anlegen(true), 1);
}

TEST_F(ProtokollFixture, TakesTheFirstFreeSequenceNumber) {
  datei("Kabel1_20091017_01.csv");
  datei("Kabel1_20091017_03.csv");
  datei("Kabel1_20091016_02.csv");  // another day
  p.Datensatz_Anlegen(true);
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(QFileInfo(p.berichtPfad()).fileName(), "Kabel1_20091017_02.csv");
  p.Datensatz_Anlegen(true);
  p.Pruefprotokoll_Generieren();
  EXPECT_EQ(QFileInfo(p.berichtPfad()).fileName(), "Kabel1_20091017_04.csv");
}

TEST_F(ProtokollFixture, NinetyNineReportsADayKeepTheRecords) {
  for (int k = 1; k <= 99; ++k) datei(Pruefprotokoll::berichtName("Kabel1", QDate(2009, 10, 17), k));
  p.Datensatz_Anlegen(true);
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Fehlgeschlagen);
  ASSERT_EQ(lf.f.sink.shown.size(), 1u);
  EXPECT_EQ(lf.f.sink.shown[0].messageNumber, 34);
  EXPECT_EQ(lf.f.sink.shown[0].titleNumber, 46);
  EXPECT_EQ(lf.f.sink.shown[0].flags, 16);
  EXPECT_EQ(saetze(), 1);
  EXPECT_EQ(ordner.entryList(QDir::Files).size(), 99);
}

TEST_F(ProtokollFixture, AReportThatCannotBeWrittenKeepsTheRecordsAndSaysWhy) {
  // A file where the customer's folder belongs.
  QDir().mkpath(QDir(lf.f.dataDir()).filePath("Protokolle"));
  QFile sperre(ordner.path());
  ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
  sperre.close();
  p.Datensatz_Anlegen(false);
  p.Datensatz_Anlegen(true);
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Fehlgeschlagen);
  EXPECT_EQ(saetze(), 2);
  EXPECT_TRUE(p.berichtPfad().isEmpty());
  ASSERT_EQ(lf.f.sink.shown.size(), 1u);
  EXPECT_EQ(lf.f.sink.shown[0].flags, 16);
  EXPECT_TRUE(lf.f.sink.shown[0].text.contains("nicht geschrieben")) << qPrintable(lf.f.sink.shown[0].text);
  EXPECT_TRUE(lf.f.sink.shown[0].text.contains(QDir::toNativeSeparators(ordner.path())));
}

TEST_F(ProtokollFixture, NoRecordsOrNoRecordingWritesNothing) {
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::KeinBericht);
  lf.f.state.ProtokollAktiv = false;
  p.Datensatz_Anlegen(true);
  EXPECT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::KeinBericht);
  EXPECT_FALSE(QDir(lf.f.dataDir()).exists("Protokolle"));
  EXPECT_EQ(saetze(), 1);
}

TEST_F(ProtokollFixture, ProjectWithoutCustomerWritesIntoProtokolle) {
  lf.f.db->exec("UPDATE Projekte SET Verzeichnis=0, Projektname='../x'");
  p.Datensatz_Anlegen(true);
  ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(p.berichtPfad(), QDir(lf.f.dataDir()).filePath("Protokolle/..%2Fx_20091017_01.csv"));
  QFile f(p.berichtPfad());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("\r\n,Kunde:,\r\n"));
}

// Every name and field of the report that a spreadsheet would take for a
// formula is written as text; the other lines stay as they were.
TEST_F(ProtokollFixture, FormulaFieldsAreWrittenAsText) {
  struct Feld {
    const char* spalte;  // column of Projekte, or the customer or the tester
    QString wert;
    QByteArray zeile;
  } felder[] = {
      // In the order of the report's lines 3 to 9.
      {"Lieferant", "=HYPERLINK(\"http://x\",\"Lieferschein\")",
       ",Lieferant:,\"'=HYPERLINK(\"\"http://x\"\",\"\"Lieferschein\"\")\""},
      {"Adapter", "+AD-7", ",Adapter:,\"'+AD-7\""},
      {"Kabelbezeichnung", "-Steuerkabel", ",Kabel-Name:,\"'-Steuerkabel\""},
      {"Kabelnummer", "@K1", ",Kabel-Nr:,\"'@K1\""},
      {"Kunde", "\r=1", ",Kunde:,\"'\r=1\""},
      {"Pruefer", "=2+3",
       ",Pr\xFC"
       "fer:,\"'=2+3\""},
      {"Auftragsnummer", "\tA-42", ",Auftrags-Nr:,\"'\tA-42\""},
  };
  for (const Feld& f : felder) {
    if (QByteArray(f.spalte) == "Kunde")
      lf.f.db->exec("UPDATE Kunden SET Pruefername=?", {f.wert});
    else if (QByteArray(f.spalte) == "Pruefer")
      lf.f.state.AngemeldeterPruefer = f.wert;
    else
      lf.f.db->exec(QStringLiteral("UPDATE Projekte SET %1=?").arg(f.spalte), {f.wert});
  }
  p.Datensatz_Anlegen(true);
  ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  QFile f(p.berichtPfad());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> zeilen = f.readAll().split('\n');
  ASSERT_GE(zeilen.size(), 17);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(zeilen[2 + i], felder[i].zeile + "\r") << felder[i].zeile.constData();
  EXPECT_EQ(zeilen[16], ",00001,,,17.10.2009,14:05\r");
}

// Customers whose names used to meet in one folder each get their own.
TEST_F(ProtokollFixture, CustomersWithSimilarNamesKeepTheirReportsApart) {
  const QStringList kunden{"a/b", "a_b", "a.b", "a:b", "a%2Fb"};
  QSet<QString> ordnerListe;
  for (const QString& kunde : kunden) {
    lf.f.db->exec("UPDATE Kunden SET Pruefername=?", {kunde});
    p.Datensatz_Anlegen(true);
    ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben) << qPrintable(kunde);
    // Each is the first report in its folder, which lies right in Protokolle.
    EXPECT_TRUE(p.berichtPfad().endsWith("/Kabel1_20091017_01.csv")) << qPrintable(p.berichtPfad());
    const QFileInfo ordner(QFileInfo(p.berichtPfad()).path());
    EXPECT_EQ(ordner.dir().path(), QDir(lf.f.dataDir()).filePath("Protokolle"));
    ordnerListe.insert(ordner.fileName());
  }
  EXPECT_EQ(ordnerListe.size(), kunden.size());
  EXPECT_TRUE(ordnerListe.contains("a_b"));  // a plain name keeps its folder
}

// Project and customer names too long for a file or folder name still give
// a report, each of its own; the sequence numbers work on the cut names.
TEST_F(ProtokollFixture, LongNamesStillGiveReportsOfTheirOwn) {
  const QString ue = QString::fromUtf8("ü");
  struct Fall {
    const char* was;
    QString kunde;
    QString projekt;
  } faelle[] = {
      {"a 300-character project", "Kunde", QString(299, 'p') + "1"},
      {"another one, differing only at its end", "Kunde", QString(299, 'p') + "2"},
      {"umlauts near the limit of the project's part", "Kunde", QString::fromUtf8("Prüfkabel ") + ue.repeated(116)},
      {"a 300-character customer", QString(300, 'c'), "Kabel1"},
      {"a customer of umlauts near the limit", ue.repeated(128), "Kabel1"},
  };
  QSet<QString> berichte;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    lf.f.db->exec("UPDATE Kunden SET Pruefername=?", {f.kunde});
    lf.f.db->exec("UPDATE Projekte SET Projektname=?", {f.projekt});
    for (const char* nummer : {"_01.csv", "_02.csv"}) {
      p.Datensatz_Anlegen(true);
      ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
      const QFileInfo datei(p.berichtPfad());
      EXPECT_TRUE(datei.exists());
      EXPECT_TRUE(datei.fileName().endsWith(QStringLiteral("_20091017") + nummer)) << qPrintable(datei.fileName());
      EXPECT_LE(QFile::encodeName(datei.fileName()).size(), 255);
      EXPECT_LE(QFile::encodeName(datei.dir().dirName()).size(), 255);
      EXPECT_EQ(datei.dir().dirName(), sichererDateiname(f.kunde));
      berichte.insert(p.berichtPfad());
    }
    EXPECT_EQ(saetze(), 0);
  }
  EXPECT_EQ(berichte.size(), qsizetype(2 * std::size(faelle)));
  EXPECT_TRUE(lf.f.sink.shown.empty());
}

// A second project of the same customer, opened in place of Kabel1.
struct ZweiProjekte : ProtokollFixture {
  void SetUp() override {
    ProtokollFixture::SetUp();
    lf.f.db->exec(
        "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, Protokoll) "
        "VALUES (8, 'Kabel2', 3, 3, 0, 1)");
  }
  void oeffnen(int nummer) {
    lf.f.state.AktuelleProjektnummer = nummer;
    lf.f.state.AktuellerProjektname = nummer == 7 ? "Kabel1" : "Kabel2";
  }
  QList<QByteArray> saetzeImBericht() {
    QFile f(p.berichtPfad());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> zeilen;
    for (const QByteArray& z : f.readAll().split('\n').mid(16))
      if (!z.isEmpty()) zeilen << z;
    return zeilen;
  }
  int saetzeVon(int nummer) {
    return lf.f.db->scalar("SELECT COUNT(*) FROM Messungen WHERE Projektnummer=?", {nummer}).toInt();
  }
};

TEST_F(ZweiProjekte, RecordsOfAReportThatFailedWaitForTheirOwnProject) {
  // Kabel1 has had 99 reports today: its report fails, its records stay.
  for (int k = 1; k <= 99; ++k) datei(Pruefprotokoll::berichtName("Kabel1", QDate(2009, 10, 17), k));
  EXPECT_EQ(p.Datensatz_Anlegen(true), 1);
  EXPECT_EQ(p.Datensatz_Anlegen(false), 2);
  ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Fehlgeschlagen);
  ASSERT_EQ(lf.f.sink.shown.size(), 1u);
  EXPECT_EQ(lf.f.sink.shown[0].messageNumber, 34);
  EXPECT_EQ(saetzeVon(7), 2);

  // The next project's series numbers and reports only its own cable.
  oeffnen(8);
  EXPECT_EQ(p.Datensatz_Anlegen(true), 1);
  ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(QFileInfo(p.berichtPfad()).fileName(), "Kabel2_20091017_01.csv");
  EXPECT_EQ(saetzeImBericht(), (QList<QByteArray>{",00001,,,17.10.2009,14:05\r"}));
  EXPECT_EQ(saetzeVon(8), 0);
  EXPECT_EQ(saetzeVon(7), 2);

  // With a report of the day removed, Kabel1's next report takes its two waiting cables.
  ASSERT_TRUE(QFile::remove(ordner.filePath(Pruefprotokoll::berichtName("Kabel1", QDate(2009, 10, 17), 1))));
  oeffnen(7);
  EXPECT_EQ(p.Datensatz_Anlegen(true), 3);
  ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(saetzeImBericht(),
            (QList<QByteArray>{",00001,,,17.10.2009,14:05\r", ",00002,FEHLER,,17.10.2009,14:05\r",
                               ",00003,,,17.10.2009,14:05\r"}));
  EXPECT_EQ(saetze(), 0);
}

TEST_F(ZweiProjekte, RecordsWithoutAProjectGoWithTheNextReport) {
  // Left by a series that was killed: one from before records named their
  // project, one of Kabel1.
  lf.f.db->exec(
      "INSERT INTO Messungen (Nr, WackelkontaktFehler, Datum, Uhrzeit) VALUES (4, 1, '2009-10-16', "
      "'09:00:00')");
  lf.f.db->exec(
      "INSERT INTO Messungen (Nr, Datum, Uhrzeit, Projektnummer) VALUES (1, '2009-10-16', '09:01:00', 7)");
  oeffnen(8);
  EXPECT_EQ(p.Datensatz_Anlegen(false), 5);
  ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
  EXPECT_EQ(saetzeImBericht(),
            (QList<QByteArray>{",00004,,FEHLER,16.10.2009,09:00\r", ",00005,FEHLER,,17.10.2009,14:05\r"}));
  EXPECT_EQ(saetze(), 1);
  EXPECT_EQ(saetzeVon(7), 1);
}

// A program stopped between putting a report in place and taking its records
// out of Messungen, or just before the report appeared. The next series and
// its report hold every record exactly once: none twice, none lost.
TEST_F(ZweiProjekte, AReportLeftHalfDoneIsFinishedBeforeTheNextSeries) {
  struct Fall {
    const char* wie;
    bool berichtDa;  // the stop came after the report was in place
    QList<QByteArray> naechsterBericht;
  };
  const Fall faelle[] = {
      {"stopped after the report appeared", true, {",00001,,,17.10.2009,14:05\r"}},
      {"stopped before the report appeared",
       false,
       {",00001,,,17.10.2009,14:05\r", ",00002,FEHLER,,17.10.2009,14:05\r", ",00003,,,17.10.2009,14:05\r"}},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.wie);
    lf.f.db->exec("DELETE FROM Messungen");
    QDir(QDir(lf.f.dataDir()).filePath("Protokolle")).removeRecursively();
    oeffnen(7);
    ASSERT_EQ(p.Datensatz_Anlegen(true), 1);
    ASSERT_EQ(p.Datensatz_Anlegen(false), 2);
    if (fall.berichtDa) {
      // The records cannot be taken out: the state a stop right after the
      // report appeared leaves behind.
      ASSERT_TRUE(lf.f.db->exec(
          "CREATE TRIGGER angehalten BEFORE DELETE ON Messungen BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
      ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
      ASSERT_EQ(saetzeImBericht().size(), 2);
      ASSERT_TRUE(lf.f.db->exec("DROP TRIGGER angehalten"));
    } else {
      // Noted, and stopped before the file was put in place.
      const qint64 bis = lf.f.db->scalar("SELECT MAX(rowid) FROM Messungen").toLongLong();
      ASSERT_TRUE(Berichtsvormerkung(*lf.f.db).vormerken(
          7, bis, QDir(ordner).filePath(Pruefprotokoll::berichtName("Kabel1", QDate(2009, 10, 17), 1))));
    }
    ASSERT_EQ(saetze(), 2);

    // The next series: its first record, then its report.
    p.Liegengebliebenes_Nachholen();
    EXPECT_EQ(p.Datensatz_Anlegen(true), fall.berichtDa ? 1 : 3);
    ASSERT_EQ(p.Pruefprotokoll_Generieren(), Pruefprotokoll::Ergebnis::Geschrieben);
    EXPECT_EQ(saetzeImBericht(), fall.naechsterBericht);
    EXPECT_EQ(saetze(), 0);
    EXPECT_EQ(lf.f.db->scalar("SELECT COUNT(*) FROM Berichtsvormerkungen").toInt(), 0);
  }
}

}  // namespace
