// Qt's own dialogs in the program's language: the real main window and the
// real setup dialog switch Qt's catalogues.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "admin/SetupForm.h"
#include "app/Mainform.h"
#include "app/QtUebersetzungen.h"
#include "link/LinkTestSupport.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"
#include "ui/QtMessageSink.h"

namespace {

// What Qt's own windows say: a Yes/No question as the program asks it, the
// colour chooser of the project settings and the file dialog of the list import.
struct QtTexte {
  QString ja, nein, farbeAbbrechen, dateiAbbrechen;
};

QtTexte qtTexte(QWidget* parent) {
  QtTexte t;
  QMessageBox box(parent);
  MessageBoxRequest frage;
  frage.text = "Änderungen verwerfen?";
  frage.title = "Frage";
  frage.flags = MsgFlags::YesNo | MsgFlags::Question;
  configureMessageBox(box, frage);
  box.show();
  t.ja = box.button(QMessageBox::Yes)->text();
  t.nein = box.button(QMessageBox::No)->text();
  box.hide();

  QColorDialog farbe(parent);
  farbe.setOption(QColorDialog::DontUseNativeDialog);
  farbe.show();
  t.farbeAbbrechen = farbe.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text();
  farbe.hide();

  QFileDialog datei(parent);
  datei.setOption(QFileDialog::DontUseNativeDialog);
  datei.show();
  t.dateiAbbrechen = datei.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text();
  datei.hide();
  return t;
}

// The main window on a database that stores language `sprache`.
struct Fenster : DbFixture {
  AcceptingDialogs dialoge{state};
  FakeEventPump pump;
  std::unique_ptr<Mainform> form;
  explicit Fenster(int sprache) {
    EXPECT_TRUE(db->exec("UPDATE SystemProperties SET Language=?", {sprache}));
    form = std::make_unique<Mainform>(*db, state, *meldungen, dialoge, pump);
    form->Form_Load();
    form->resize(800, 600);
    form->show();
  }
  void flagge(const char* name) {
    SetupForm setup(*db, state, *meldungen, *form, form.get());
    setup.show();
    QTest::mouseClick(setup.findChild<QWidget*>(name), Qt::LeftButton);
  }
};

const QtTexte Deutsch{"&Ja", "&Nein", "Abbrechen", "Abbrechen"};
const QtTexte Englisch{"&Yes", "&No", "Cancel", "Cancel"};

void erwarte(const QtTexte& ist, const QtTexte& soll, const char* wann) {
  EXPECT_EQ(ist.ja.toStdString(), soll.ja.toStdString()) << wann;
  EXPECT_EQ(ist.nein.toStdString(), soll.nein.toStdString()) << wann;
  EXPECT_EQ(ist.farbeAbbrechen.toStdString(), soll.farbeAbbrechen.toStdString()) << wann;
  EXPECT_EQ(ist.dateiAbbrechen.toStdString(), soll.dateiAbbrechen.toStdString()) << wann;
}

TEST(QtUebersetzungen, QtDialogsSpeakTheStoredLanguageAndFollowTheFlags) {
  {
    Fenster f(1);
    erwarte(qtTexte(f.form.get()), Deutsch, "German stored");
    f.flagge("SpracheEnglisch");
    erwarte(qtTexte(f.form.get()), Englisch, "after the English flag");
    f.flagge("SpracheDeutsch");
    erwarte(qtTexte(f.form.get()), Deutsch, "after the German flag");
  }
  // The catalogues go with the main window.
  erwarte(qtTexte(nullptr), Englisch, "main window gone");
  {
    Fenster f(2);
    erwarte(qtTexte(f.form.get()), Englisch, "English stored");
    f.flagge("SpracheDeutsch");
    erwarte(qtTexte(f.form.get()), Deutsch, "after the German flag");
  }
}

// A question that is open while the language changes takes the new buttons.
TEST(QtUebersetzungen, AnOpenQuestionChangesItsButtons) {
  Fenster f(1);
  QMessageBox box(f.form.get());
  MessageBoxRequest frage;
  frage.text = "Liste speichern?";
  frage.title = "Frage";
  frage.flags = MsgFlags::YesNo | MsgFlags::Question;
  configureMessageBox(box, frage);
  box.show();
  const QString vorher = box.button(QMessageBox::Yes)->text();
  f.flagge("SpracheEnglisch");
  QCoreApplication::processEvents();
  EXPECT_EQ(vorher.toStdString(), "&Ja");
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), "&Yes");
  EXPECT_EQ(box.button(QMessageBox::No)->text().toStdString(), "&No");
}

// Catalogues that are missing leave Qt's English; languages other than 1
// and 2 leave what is set; setting the same language again changes nothing.
TEST(QtUebersetzungen, MissingCataloguesAndOtherLanguages) {
  QTemporaryDir leer;
  QtUebersetzungen ohne(leer.path());
  ohne.spracheSetzen(1);
  EXPECT_TRUE(ohne.geladen().isEmpty());
  erwarte(qtTexte(nullptr), Englisch, "no catalogues");

  QtUebersetzungen qt;
  qt.spracheSetzen(1);
  EXPECT_TRUE(qt.geladen().contains("qtbase_de.qm"))
      << qt.geladen().join(' ').toStdString() << " in " << qt.folder().toStdString();
  for (int andere : {0, 3, 255}) {
    qt.spracheSetzen(andere);
    EXPECT_EQ(qt.sprache(), 1) << andere;
  }
  erwarte(qtTexte(nullptr), Deutsch, "other language numbers");
  qt.spracheSetzen(2);
  EXPECT_FALSE(qt.geladen().contains("qtbase_de.qm"));
  erwarte(qtTexte(nullptr), Englisch, "English");
}

// The locale follows the language: at the start from the stored language and
// with each flag, windows already open included; the main window takes it
// with it when it goes.
TEST(QtUebersetzungen, TheLocaleFollowsTheLanguage) {
  const QLocale vorher;
  // A calendar and a file dialog open before the main window.
  QCalendarWidget kalender;
  kalender.setCurrentPage(2026, 12);
  kalender.show();
  auto monat = [&kalender] {
    return kalender.findChild<QToolButton*>("qt_calendar_monthbutton")->text().toStdString();
  };
  EXPECT_EQ(monat(), "December");
  {
    Fenster f(1);
    EXPECT_EQ(QLocale(), QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(monat(), "Dezember");
    EXPECT_EQ(f.form->locale().language(), QLocale::German);
    QFileDialog datei(f.form.get());
    datei.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(datei.findChild<QLabel*>("lookInLabel")->text().toStdString(), "Suchen in:");
    EXPECT_EQ(datei.locale().monthName(12, QLocale::ShortFormat).toStdString(), "Dez.");

    f.flagge("SpracheEnglisch");
    QCoreApplication::processEvents();  // Qt posts the language change to the windows
    EXPECT_EQ(QLocale(), QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(monat(), "December");
    EXPECT_EQ(datei.locale().language(), QLocale::English);
    EXPECT_EQ(datei.findChild<QLabel*>("lookInLabel")->text().toStdString(), "Look in:");
    f.flagge("SpracheDeutsch");
    QCoreApplication::processEvents();
    EXPECT_EQ(monat(), "Dezember");
    EXPECT_EQ(datei.locale().language(), QLocale::German);
  }
  EXPECT_EQ(QLocale(), vorher);
  EXPECT_EQ(monat(), "December");
}

// The columns of a button's grab where its caption is drawn: those that
// differ from the same button without a caption.
std::pair<int, int> schriftSpalten(QPushButton* b, const char* png) {
  const QString text = b->text();
  const QImage mit = b->grab().toImage();
  mit.save(binaryPath(QStringLiteral("tests/app/") + png));
  b->setText(QString());
  const QImage ohne = b->grab().toImage();
  b->setText(text);
  int links = mit.width(), rechts = -1;
  for (int y = 0; y < mit.height(); ++y)
    for (int x = 0; x < mit.width(); ++x)
      if (mit.pixel(x, y) != ohne.pixel(x, y)) {
        links = std::min(links, x);
        rechts = std::max(rechts, x);
      }
  return {links, rechts};
}

// The big test button's captions keep clear of its edges: "Checking" in
// English, "Prüfung" in German.
TEST(QtUebersetzungen, TheTestButtonsCaptionKeepsClearOfItsEdges) {
  Fenster f(1);
  auto* knopf = qobject_cast<QPushButton*>(f.form->stripControl(StripControl::PruefungButton));
  ASSERT_TRUE(knopf);
  knopf->show();
  struct Case {
    const char* flagge;
    const char* text;
    const char* png;
  } cases[] = {{"SpracheEnglisch", "Checking", "pruefung-knopf-en.png"},
               {"SpracheDeutsch", "Prüfung", "pruefung-knopf-de.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f.flagge(c.flagge);
    ASSERT_EQ(knopf->text().toStdString(), c.text);
    const auto [links, rechts] = schriftSpalten(knopf, c.png);
    ASSERT_LE(links, rechts) << "no caption drawn";
    // At least 6 pixels of the button's face on either side of the text.
    EXPECT_GE(links, 6) << "button " << knopf->width() << " px wide";
    EXPECT_LE(rechts, knopf->width() - 7) << "button " << knopf->width() << " px wide";
    // Still a big caption: more than half the button wide.
    EXPECT_GT(rechts - links, knopf->width() / 2);
  }
}

}  // namespace
