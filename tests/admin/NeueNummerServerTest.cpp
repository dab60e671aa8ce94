/*
 * Runs the customer and tester dialogs against a PostgreSQL server, with a second connection
 * acting as another bench. That connection takes the number the dialog showed at New before Save
 * is pressed. The test then checks the stored number, the shown number and that no message box
 * appeared.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "AdminTestSupport.h"
#include "admin/KundenForm.h"
#include "admin/PrueferForm.h"
#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Meldungen.h"
#include "support/PgCluster.h"
#include "support/SpeicherFixture.h"

// Two benches on one server: the number a dialog shows at New may be taken by
// the other bench before Save. Saving then stores the entry under the next
// free number, shows that one, and shows no box.

namespace {

TEST(NeueNummerServer, SaveTakesTheNextFreeNumberWhenAnotherBenchTookTheShownOne) {
  QString grund;
  // Without the private cluster the test is skipped, unless R5D_REQUIRE_PG=1 makes that a failure.
  if (!PgCluster::instanz(&grund)) {
    if (qEnvironmentVariable("R5D_REQUIRE_PG") == QLatin1String("1"))
      FAIL() << "R5D_REQUIRE_PG=1 but the private PostgreSQL cluster is not available: " << grund.toStdString();
    GTEST_SKIP() << "no private PostgreSQL cluster: " << grund.toStdString();
  }
  const struct {
    const char* tabelle;
    std::function<std::unique_ptr<QDialog>(SpeicherFixture&)> dialog;
  } faelle[] = {
      {"Kunden",
       [](SpeicherFixture& f) { return std::make_unique<KundenForm>(*f.db, f.state, *f.meldungen); }},
      {"Pruefer",
       [](SpeicherFixture& f) { return std::make_unique<PrueferForm>(*f.db, f.state, *f.meldungen); }},
  };
  // The same scenario runs for customers and for testers, each in a fresh server fixture.
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.tabelle);
    SpeicherFixture f(Engine::Server);
    const QString tabelle = QString::fromLatin1(fall.tabelle);
    ASSERT_TRUE(f.db->exec(QStringLiteral("INSERT INTO %1 (Laufnummer, Pruefername, Bemerkungen) VALUES (7, 'Sieben', '')")
                               .arg(tabelle)));
    const auto ziel = Datenbankziel::waehlen(QString(), f.url, &grund);
    ASSERT_TRUE(ziel) << grund.toStdString();
    // A second connection to the same database, named bench B, plays the other bench.
    std::unique_ptr<Datenbank> andere = Datenbank::verbinden(*ziel, &grund, "Platz B");
    ASSERT_TRUE(andere) << grund.toStdString();

    std::unique_ptr<QDialog> dlg = fall.dialog(f);
    dlg->show();
    click(*dlg, "NeuButton");
    const QString gezeigt = control<QLabel>(*dlg, "Laufnummer")->text();
    // The highest existing number is 7, so New shows 8.
    ASSERT_EQ(gezeigt, "8");
    // The other bench takes number 8 while the dialog shows it.
    ASSERT_TRUE(andere->exec(
        QStringLiteral("INSERT INTO %1 (Laufnummer, Pruefername, Bemerkungen) VALUES (8, 'Von B', '')").arg(tabelle)));
    typeInto(*dlg, "Pruefername", "Neu hier");
    click(*dlg, "SpeichernButton");

    // gtest streams the message only on failure, so front() is not reached while the list is
    // empty.
    EXPECT_TRUE(f.sink.shown.empty()) << "a box was shown: " << f.sink.shown.front().text.toStdString();
    const int gegeben =
        f.db->scalar(QStringLiteral("SELECT Laufnummer FROM %1 WHERE Pruefername='Neu hier'").arg(tabelle)).toInt();
    // Number 8 now belongs to B, so the save moves on to 9.
    EXPECT_EQ(gegeben, 9);
    EXPECT_EQ(control<QLabel>(*dlg, "Laufnummer")->text(), QString::number(gegeben));
    EXPECT_EQ(control<QLineEdit>(*dlg, "Pruefername")->text(), "Neu hier");
    EXPECT_EQ(f.db->scalar(QStringLiteral("SELECT Pruefername FROM %1 WHERE Laufnummer=8").arg(tabelle)).toString(),
              "Von B");
    EXPECT_FALSE(control<QWidget>(*dlg, "SpeichernButton")->isEnabled()) << "back to browsing";
  }
}

}  // namespace
