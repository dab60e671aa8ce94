// The user guide in the help pages: every chapter in both languages, every
// picture where the page looks for it, the program's own captions quoted as
// the program shows them, every r5d command named, and the help window of the
// built program showing the guide with its pictures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>

#include "app/Hilfefenster.h"
#include "app/Mainform.h"
#include "cable/KabeleditorForm.h"
#include "link/LinkTestSupport.h"
#include "support/AcceptingDialogs.h"
#include "support/TestSupport.h"
#include "testing/Pruefanzeige.h"

namespace {

// One help page per language: sprache is the language number handed to GuideFixture, datei the
// file name under resources/help, and bilder the folder prefix that every img src of that page
// must start with. The order of kapitel matters, because the command-line test takes the last
// entry as the chapter on the command line.
struct Seite {
  int sprache;
  const char* datei;
  const char* bilder;  // the folder of its pictures
  // (anchor, heading) of each chapter the guide must have.
  std::vector<std::pair<const char*, const char*>> kapitel;
};

// Built once on first call and shared by every test. The German page (sprache 1) comes first and
// the English page (sprache 2) second. Both list the same nine chapters in the same order.
const std::vector<Seite>& seiten() {
  static const std::vector<Seite> s = {
      {1,
       "R5D-XP_D.html",
       "images/de/",
       {{"erster-start", "Erster Start und Administrator-Passwort"},
        {"pruefer-kunden", "Kunden und Prüfer"},
        {"kabel", "Ein Kabel festlegen"},
        {"einstellungen", "Projekt-Einstellungen"},
        {"pruefen", "Eine Serie prüfen"},
        {"protokolle", "Prüfprotokolle und Ausbeute"},
        {"anschliessen", "Einen echten Tester anschließen"},
        {"server", "Mehrere Prüfplätze an einem Server"},
        {"befehlszeile", "Die Befehlszeile"}}},
      {2,
       "R5D-XP_E.html",
       "images/en/",
       {{"first-start", "First start and the administrator password"},
        {"auditors-customers", "Customers and auditors"},
        {"cable", "Defining a cable"},
        {"settings", "Project settings"},
        {"testing", "Testing a series"},
        {"reports", "Test reports and yield"},
        {"attaching", "Attaching a real tester"},
        {"server", "Several benches on a server"},
        {"command-line", "The command line"}}},
  };
  return s;
}

// Returns an empty string when the file cannot be opened, so the isEmpty assertions of the callers
// catch a missing page. The bytes are decoded as UTF-8 so that headings such as "Kunden und
// Prüfer" compare equal.
QString lesen(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Bildangabe {
  QString quelle;
  int breite = 0, hoehe = 0;  // as the page sizes it; 0 when it does not
};

// Finds each <img ...> tag in page order, then matches the attributes only inside that tag, so
// their order within the tag does not matter. A missing width or height gives an empty capture,
// which toInt turns into 0. For example, <img src="images/de/a.png" width="600"> yields
// {images/de/a.png, 600, 0}.
std::vector<Bildangabe> bilder(const QString& html) {
  std::vector<Bildangabe> liste;
  static const QRegularExpression img(QStringLiteral(R"re(<img\s[^>]*>)re"));
  static const QRegularExpression src(QStringLiteral(R"re(src="([^"]+)")re"));
  static const QRegularExpression breite(QStringLiteral(R"re(width="(\d+)")re"));
  static const QRegularExpression hoehe(QStringLiteral(R"re(height="(\d+)")re"));
  for (auto it = img.globalMatch(html); it.hasNext();) {
    const QString tag = it.next().captured(0);
    liste.push_back({src.match(tag).captured(1), breite.match(tag).captured(1).toInt(),
                     hoehe.match(tag).captured(1).toInt()});
  }
  return liste;
}

QStringList bildQuellen(const QString& html) {
  QStringList quellen;
  for (const Bildangabe& b : bilder(html)) quellen << b.quelle;
  return quellen;
}

// The page's HTML between the heading with this anchor and the next heading.
QString kapitelText(const QString& html, const QString& anker) {
  // start points at the id attribute, which sits inside the chapter's own <h2>. The search for the
  // next "<h2>" therefore skips that heading and stops at the following chapter. For the last
  // chapter there is no later <h2>, so mid(start, -1) returns everything up to the end of the
  // page.
  const int start = html.indexOf(QStringLiteral("id=\"%1\"").arg(anker));
  if (start < 0) return {};
  const int ende = html.indexOf(QStringLiteral("<h2>"), start);
  return html.mid(start, ende < 0 ? -1 : ende - start);
}

TEST(Handbuch, EveryChapterHasItsHeadingAndEveryPictureIsThere) {
  const QDir hilfe(sourcePath("resources/help"));
  for (const Seite& s : seiten()) {
    SCOPED_TRACE(s.datei);
    const QString html = lesen(hilfe.filePath(QString::fromLatin1(s.datei)));
    ASSERT_FALSE(html.isEmpty());
    for (const auto& [anker, titel] : s.kapitel) {
      // The heading must match exactly: an anchor with id and name both equal to the anchor text,
      // inside an h2.
      const QString kopf = QStringLiteral("<h2><a id=\"%1\" name=\"%1\">%2</a></h2>")
                               .arg(QString::fromLatin1(anker), QString::fromUtf8(titel));
      EXPECT_TRUE(html.contains(kopf)) << "no chapter " << titel;
      EXPECT_TRUE(html.contains(QStringLiteral("href=\"#%1\"").arg(QString::fromLatin1(anker))))
          << "the contents do not lead to " << titel;
    }
    const QStringList quellen = bildQuellen(html);
    // A lower bound on the whole page, so that losing most pictures fails even if the remaining
    // ones are fine.
    EXPECT_GE(quellen.size(), 10) << "the guide lost its pictures";
    for (const Bildangabe& b : bilder(html)) {
      const std::string q = b.quelle.toStdString();
      EXPECT_TRUE(b.quelle.startsWith(QString::fromLatin1(s.bilder)))
          << q << ": a picture of the other language";
      // The src path is resolved against the help folder. isNull covers both a missing file and a
      // file Qt cannot read as an image.
      QImage bild(hilfe.filePath(b.quelle));
      EXPECT_FALSE(bild.isNull()) << q << " is missing or no picture";
      if (bild.isNull()) continue;
      // A picture made anew with another size must not be shown squeezed.
      if (b.breite && b.hoehe)
        EXPECT_NEAR(double(b.hoehe) / b.breite, double(bild.height()) / bild.width(), 0.01)
            << q << " is shown at " << b.breite << "x" << b.hoehe << ", it is " << bild.width() << "x"
            << bild.height();
      else
        EXPECT_LE(bild.width(), 700) << q << " is wider than the help window and not scaled";
    }
    // Each picture made for the guide is shown by it.
    const QDir ordner(hilfe.filePath(QString::fromLatin1(s.bilder)));
    // This is the reverse check, covering only *.png files directly in the language's folder. A
    // picture file that no img tag shows fails here.
    for (const QString& png : ordner.entryList({QStringLiteral("*.png")}, QDir::Files))
      EXPECT_TRUE(quellen.contains(QString::fromLatin1(s.bilder) + png))
          << png.toStdString() << " is not shown";
  }
}

// Every command `r5d --help` lists is named in the chapter on the command line.
TEST(Handbuch, TheCommandLineChapterNamesEveryR5dCommand) {
  // Runs the built r5d tool and allows it 30 seconds; a non-zero exit code stops the test before
  // any parsing.
  QProcess r5d;
  r5d.start(binaryPath("tools/r5d/r5d"), {QStringLiteral("--help")});
  ASSERT_TRUE(r5d.waitForFinished(30000));
  ASSERT_EQ(r5d.exitCode(), 0);
  QStringList befehle;
  // With MultilineOption, ^ matches at each line start. A command line must begin with exactly two
  // spaces, then a lowercase word, then a space. "  pruefen  ..." yields "pruefen", while a line
  // indented by three spaces fails because its third character is not [a-z].
  static const QRegularExpression zeile(QStringLiteral(R"(^  ([a-z]+) )"),
                                        QRegularExpression::MultilineOption);
  for (auto it = zeile.globalMatch(QString::fromUtf8(r5d.readAllStandardOutput())); it.hasNext();)
    befehle << it.next().captured(1);
  // Guards against a change in the help layout that would make the pattern match nothing, which
  // would let the loop below pass vacuously.
  ASSERT_GE(befehle.size(), 10) << "r5d --help listed no commands";
  for (const Seite& s : seiten()) {
    SCOPED_TRACE(s.datei);
    // Uses the last chapter of each page, whose text must contain every command as <code>r5d
    // name</code>.
    const QString kapitel =
        kapitelText(lesen(sourcePath(QStringLiteral("resources/help/") + QString::fromLatin1(s.datei))),
                    QString::fromLatin1(s.kapitel.back().first));
    ASSERT_FALSE(kapitel.isEmpty());
    for (const QString& b : befehle)
      EXPECT_TRUE(kapitel.contains(QStringLiteral("<code>r5d %1</code>").arg(b)))
          << "r5d " << b.toStdString();
  }
}

// The real main window with the real editor, in the page's language.
struct GuideFixture : DbFixture {
  // Members are built in declaration order, after DbFixture, so pump and dialoge exist before form
  // takes references to them.
  FakeEventPump pump;
  AcceptingDialogs dialoge{state};
  Mainform form{*db, state, *meldungen, dialoge, pump};
  explicit GuideFixture(int sprache) {
    // The language is written to SystemProperties and a single customer row is inserted before
    // Form_Load is called.
    db->exec("UPDATE SystemProperties SET Language=?", {sprache});
    db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (1, 'Kunde', '')");
    state.AdministratorAngemeldet = true;
    form.setEditorFactory([this](EditorHost& host) {
      KabeleditorDienste d;
      d.db = db.get();
      d.state = &state;
      d.meldungen = meldungen.get();
      d.pump = &pump;
      d.portErzeugen = [this] { return std::make_unique<SimulatedPort>(pump); };
      // A fixed screen width, so the editor's layout does not depend on the machine running the
      // test.
      d.bildschirmbreite = [] { return 12000; };
      return std::make_unique<KabeleditorForm>(host, std::move(d), KabeleditorBefehle{});
    });
    form.Form_Load();
    form.resize(1200, 700);
    form.show();
  }
  // Yields null when no editor is open or it is not a KabeleditorForm; the test asserts this
  // before use.
  KabeleditorForm* editor() { return dynamic_cast<KabeleditorForm*>(form.editor()); }
};

// Drops every '&' mnemonic marker, for example "&Datei" becomes "Datei", because the guide quotes
// the captions without it.
QString ohneKuerzel(QString text) { return text.remove(QLatin1Char('&')); }

// The guide quotes menus, buttons and the status field exactly as the program
// shows them in the page's language: a renamed entry makes the guide wrong.
TEST(Handbuch, TheGuideNamesEveryMenuEntryAndButtonAsTheProgramShowsIt) {
  for (const Seite& s : seiten()) {
    SCOPED_TRACE(s.datei);
    QTextDocument seite;
    seite.setHtml(lesen(sourcePath(QStringLiteral("resources/help/") + QString::fromLatin1(s.datei))));
    // Matching against plain text lets a caption be found even where the HTML wraps it in tags or
    // entities.
    const QString text = seite.toPlainText();

    GuideFixture f(s.sprache);
    QStringList texte;
    for (const char* name : {"mnuDatei", "mnuBearbeiten", "mnuHelp"}) {
      QMenu* m = f.form.menu(QString::fromLatin1(name));
      ASSERT_NE(m, nullptr) << name;
      texte << m->title();
      for (QAction* a : m->actions()) texte << a->text();
    }
    for (auto knopf : {StripControl::KabeleditorButton, StripControl::KabelpruefenButton,
                       StripControl::PruefungEndeButton})
      texte << qobject_cast<QPushButton*>(f.form.stripControl(knopf))->text();

    f.form.mnuKabeleditor_Click();
    ASSERT_NE(f.editor(), nullptr);
    for (const char* name : {"mnuDatei", "mnuExtras", "mnuCom", "mnuComManuell", "mnuHilfe"}) {
      QMenu* m = f.editor()->menu(QString::fromLatin1(name));
      ASSERT_NE(m, nullptr) << name;
      texte << m->title();
      // Only the title of this menu is kept, because its entries are port numbers.
      if (QString::fromLatin1(name) == "mnuComManuell") continue;  // the port numbers
      for (QAction* a : m->actions())
        if (!a->isSeparator() && !a->menu()) texte << a->text();
    }
    for (auto knopf : {StripControl::PruefungButton, StripControl::ZurueckButton})
      texte << qobject_cast<QPushButton*>(f.form.stripControl(knopf))->text();
    for (Kabelstatus z : {Kabelstatus::KabelStecken, Kabelstatus::Pruefung, Kabelstatus::OK,
                          Kabelstatus::Defekt, Kabelstatus::Wackelkontakt})
      texte << kabelstatusText(z, s.sprache).trimmed();

    ASSERT_GE(texte.size(), 30);
    for (const QString& t : texte) {
      // An empty text would be "contained" in any page, so each collected text must have content.
      ASSERT_FALSE(ohneKuerzel(t).isEmpty());
      EXPECT_TRUE(text.contains(ohneKuerzel(t)))
          << "the guide does not name \"" << ohneKuerzel(t).toStdString() << "\"";
    }
  }
}

// "Hilfe" in the built program's folder: the help window shows the guide of
// the language, and every picture of it loads from beside the page.
TEST(Handbuch, TheHelpWindowShowsTheGuideWithItsPicturesFromTheProgramFolder) {
  for (const Seite& s : seiten()) {
    SCOPED_TRACE(s.datei);
    GuideFixture f(s.sprache);
    // Points the form at the build output, so both the page and its pictures come from the built
    // program's folder rather than the sources.
    f.form.setProgramFolder(binaryPath("src/app"));
    f.form.mnuHilfe_Click();
    Hilfefenster* hilfe = f.form.hilfefenster();
    ASSERT_NE(hilfe, nullptr);
    EXPECT_TRUE(hilfe->isVisible());
    QTextBrowser* browser = hilfe->browser();
    EXPECT_EQ(QFileInfo(browser->source().toLocalFile()).fileName(), QString::fromLatin1(s.datei));
    for (const auto& [anker, titel] : s.kapitel)
      EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8(titel))) << titel;

    // The img sources are taken from the file the browser actually shows, not from the source
    // tree.
    const QStringList quellen = bildQuellen(lesen(browser->source().toLocalFile()));
    ASSERT_FALSE(quellen.isEmpty());
    hilfe->grab();  // lays the page out as a reader sees it
    for (const QString& q : quellen) {
      // An invalid QVariant or a null image means the document could not load that picture from
      // beside the page.
      const QVariant bild = browser->document()->resource(QTextDocument::ImageResource, QUrl(q));
      EXPECT_TRUE(bild.isValid() && !bild.value<QImage>().isNull()) << q.toStdString() << " did not load";
    }
  }
}

}  // namespace
