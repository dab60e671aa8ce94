/*
 * Checks that FarbenEinstellen loads the four diagram colours into AppState from the project row
 * matching the open project's name and customer. A colour that project row leaves NULL comes from
 * the SystemProperties row, and a colour NULL there too comes from a fixed value.
 */
#include <gtest/gtest.h>

#include "common/Farbe.h"
#include "cable/Farben.h"
#include "support/TestSupport.h"

namespace {

// The four values fill the colour columns in the order that loaded() reads them back; a null
// QVariant stores NULL.
void addProject(DbFixture& f, int nr, const QString& name, int kunde, const QVariantList& farben) {
  ASSERT_TRUE(
      f.db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, NormalFarbe, "
                 "Kurzschlussfarbe, WackelkontaktFarbe, JunctionFarbe) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 QVariantList{nr, name, kunde} + farben));
}

std::vector<qint64> loaded(const AppState& s) {
  return {colorToFarbe(s.FarbeNormal), colorToFarbe(s.FarbeKurzschluss), colorToFarbe(s.FarbeWackelkontakt),
          colorToFarbe(s.FarbeJunction)};
}

TEST(FarbenEinstellen, ProjectRowElseSettingsRowElseFixedColours) {
  DbFixture f;
  FarbenEinstellen(*f.db, f.state);
  EXPECT_EQ(loaded(f.state), (std::vector<qint64>{16711680, 255, 36095, 40960}));

  ASSERT_TRUE(
      f.db->exec("UPDATE SystemProperties SET NormalFarbe = 1, Kurzschlussfarbe = 2,"
                 " WackelkontaktFarbe = 3, JunctionFarbe = NULL"));
  addProject(f, 1, "Müller 50%", 4, {11, 12, QVariant(), 14});
  addProject(f, 2, "Müller 50%", 5, {21, 22, 23, 24});
  addProject(f, 3, "Anderes", 4, {31, 32, 33, 34});

  // Found regardless of letter case, the open project's customer first; gaps from the settings row.
  f.state.AktuellerProjektname = "MÜLLER 50%";
  f.state.AktuellesVerzeichnis = 4;
  FarbenEinstellen(*f.db, f.state);
  // Customer 4 picks project 1, not 2; its NULL third colour falls back to settings 3.
  EXPECT_EQ(loaded(f.state), (std::vector<qint64>{11, 12, 3, 14}));
  f.state.AktuellesVerzeichnis = 5;
  FarbenEinstellen(*f.db, f.state);
  EXPECT_EQ(loaded(f.state), (std::vector<qint64>{21, 22, 23, 24}));

  // Wildcards and quotes in the name match only themselves.
  for (const char* name : {"M%", "Anderes' OR '1'='1", "Andere_"}) {
    f.state.AktuellerProjektname = name;
    FarbenEinstellen(*f.db, f.state);
    // No project matches, so settings 1, 2, 3 apply, and Junction, NULL there, keeps the fixed
    // 40960.
    EXPECT_EQ(loaded(f.state), (std::vector<qint64>{1, 2, 3, 40960})) << name;
  }
  EXPECT_TRUE(f.sink.shown.empty());
}

}  // namespace
