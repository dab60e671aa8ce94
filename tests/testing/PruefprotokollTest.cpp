#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestingSupport.h"
#include "store/Datenbank.h"
#include "testing/Pruefprotokoll.h"

namespace {

TEST(Protokollformat, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const std::pair<QString, QString> faelle[] = {{"AD-7", "AD-7"},
                                                {"", ""},
                                                {"a,b", "\"a,b\""},
                                                {"Kabel \"X\"", "\"Kabel \"\"X\"\"\""},
                                                {"zwei\nZeilen", "\"zwei\nZeilen\""},
                                                {"cr\r", "\"cr\r\""},
                                                {"semi;colon", "semi;colon"}};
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
      {"a/b\\c", "a_b_c"},
      {"..", "__"},
      {"../../etc", ".._.._etc"},
      {"x:y*z?\"<>|", "x_y_z_____"},
      {QString("tab\there"), "tab_here"},
      {"CON", "_CON"},
      {"com3.txt", "_com3.txt"},
      {"Kabel.", "Kabel_"},
      {"", ""}};
  for (const auto& [in, out] : faelle) EXPECT_EQ(sichererDateiname(in), out) << qPrintable(in);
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
  EXPECT_EQ(p.berichtPfad(), QDir(lf.f.dataDir()).filePath("Protokolle/.._x_20091017_01.csv"));
  QFile f(p.berichtPfad());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("\r\n,Kunde:,\r\n"));
}

}  // namespace
