#pragma once

#include "store/Ergebnisablage.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "admin/MainWindowAccess.h"
#include "common/EditorWindow.h"
#include "testing/Pruefsteuerung.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QVBoxLayout;
#include "store/Datenbanken.h"

class Datenbank;
class EventPump;
class Hilfefenster;
class QtUebersetzungen;
class Meldungen;
class MainDialogs;
class StartPicture;
class Statusfeld;
class Fehlerliste;
class LogoPicture;
class TwipsStrip;
struct AppState;

// The main window: a frame with the tool strip `Pruefleiste`, the start
// picture and the menu bar. The cable editor opens inside it.
//
// Waits for the tester re-enter the event loop, so every command here may
// run inside one. Whatever would pull the ground from under a running wait
// (unloading the editor, closing the database, ending the program) is held
// by the event pump until the outermost wait has returned.
class Mainform : public QMainWindow, public MainWindowAccess, public EditorHost {
  Q_OBJECT
 public:
  Mainform(Datenbanken db, AppState& state, Meldungen& meldungen, MainDialogs& dialogs, EventPump& pump,
           QWidget* parent = nullptr);
  ~Mainform() override;

  void setEditorFactory(EditorFactory factory) { editorFactory_ = std::move(factory); }
  // Replaces the help window: gets the help page's file (tests).
  void setDocumentOpener(std::function<bool(const QString&)> opener) { openDocument_ = std::move(opener); }
  // Folder of the help pages (the program's folder).
  void setProgramFolder(const QString& folder) { programFolder_ = folder; }
  // Ends the event loop; called by "Beenden" after the editor is gone and
  // the database closed.
  void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

  // Start-up steps once the database is open: captions, connector types,
  // purge of deleted connections, the status field.
  void Form_Load();

  // MainWindowAccess
  void SpracheEinstellen() override;
  // By object name; an unknown name is logged.
  void setControlCaption(const QString& objectName, const QString& text) override;
  void setTitle(const QString& title) override;

  // EditorHost
  void editorLoaded(bool projectOpen) override;
  void editorClosed() override;
  void backToMainWindow() override;
  QWidget* editorParent() override;
  void setControlCaption(StripControl control, const QString& text) override;
  void setControlVisible(StripControl control, bool visible) override;
  void Hilfedatei_Anzeigen() override;
  // The help page at the section of a window: F1 in the main window, the
  // editor and the dialogs ("" for the top of the page).
  void Hilfeabschnitt_Anzeigen(const QString& anker);
  // The section F1 opens for window w in the language shown.
  QString hilfeabschnitt(const QWidget* w) const;

  // Commands.
  void mnuKabeleditor_Click();
  void mnuKabelpruefen_Click();
  void ZurueckButton_Click();
  void mnuPrueferAnlegenAendern_Click();
  void mnuKundenEditieren_Click();
  void mnuAusbeute_Click();
  void mnuSetup_Click();
  void mnuHilfe_Click();
  void mnuAbout_Click();
  void mnuEnde_Click();
  // SIGTERM or SIGHUP: "Beenden" without any question. A running series ends
  // as "Prüfung Ende" ends it (its report is written), open dialogs close, and
  // once no wait runs the event loop ends; herunterfahren() then closes the
  // rest. Unsaved changes of the editor are dropped.
  void ohneFragenBeenden();
  // The end's closing steps, run after the event loop has returned (and by
  // "Beenden" before it ends it): the editor goes without being asked, the
  // databases close. Runs once.
  void herunterfahren();

  void Menues_Sperren();
  void Menues_Freigeben();
  void Timer100_Timer();
  // The editor's EndeButton: closes it and restores the strip.
  void EditorEndeButton();

  // Test series (MainformPruefung.cpp): the strip shows what the series
  // controller says and passes the clicks on. The series runs inside the
  // click: it returns when the series has ended.
  void PruefungButton_Click();
  void PruefungEndeButton_Click();
  void ResetButton_Click();
  void PlusButton_Click();
  void Minusbutton_Click();
  void VerbindungenIstSollButton_Click();
  // The series from the editor's menu item mnuPruefung.
  void EditorPruefung();
  bool pruefungLaeuft() const { return pruefung_->laeuft(); }
  Pruefsteuerung& pruefsteuerung() const { return *pruefung_; }

  EditorWindow* editor() const { return editor_.get(); }
  // The help window once "Hilfe" has opened it.
  Hilfefenster* hilfefenster() const;
  QTimer* timer100() const { return Timer100; }
  QWidget* strip() const;
  QMenu* menu(const QString& objectName) const;
  QAction* action(const QString& objectName) const;
  QWidget* stripControl(StripControl control) const;

 protected:
  // F1 in any window of the program opens the help at that window's section.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  void buildStrip();
  void setCaptions(bool de);
  void openEditorAfterLogin();
  // Shows the login; message 30 on a wrong password. False when cancelled or wrong.
  bool loginSucceeded();
  // Administrator login, then a maintenance dialog over the hidden start picture.
  void showMaintenanceDialog(void (MainDialogs::*dialog)());
  void loadEditor();
  // Asks the editor to close and destroys it; false when it refused.
  bool unloadEditor();
  // The strip and the start picture once the editor is gone.
  void editorGone();
  // While a wait runs: holds step until the outermost wait has returned and
  // answers true (the caller stops). Otherwise false, and step is dropped.
  bool heldForWaits(std::function<void()> step);
  // "Beenden" once no wait runs: the editor goes without being asked, then
  // the database closes, then the event loop ends.
  void quitNow();
  void installEditorMenus();
  // Removes the editor's menus and destroys it without asking.
  void destroyEditor();
  void restoreOwnMenus();
  QPushButton* stripButton(const char* name, const QRect& twips, bool visible);
  // The series controller, the status line and their wiring.
  void buildPruefung();
  // What the series controller says, in the strip.
  void befundZeigen(const Kabelbefund& befund);
  void ansichtZeigen(Pruefsteuerung::Ansicht ansicht, bool umschaltbar);
  void laufZeigen(Pruefsteuerung::Herkunft herkunft);
  void laufendeZeigen(Pruefsteuerung::Herkunft herkunft);

  Datenbanken db_;  // the shared data and the bench's own
  AppState& state_;
  Meldungen& meldungen_;
  MainDialogs& dialogs_;
  EditorFactory editorFactory_;
  std::function<bool(const QString&)> openDocument_;
  EventPump& pump_;
  std::function<void()> quit_;
  bool closeHeld_ = false;
  bool endeHeld_ = false;  // "Beenden" waits for the running wait to return
  bool quitDone_ = false;
  bool ohneFragen_ = false;  // ending on a signal
  QList<QPointer<QAction>> editorMenuActions_;
  QString programFolder_;
  // Qt's own dialogs and buttons in the program's language.
  std::unique_ptr<QtUebersetzungen> qtTexte_;
  QPointer<Hilfefenster> hilfe_;

  std::unique_ptr<EditorWindow> editor_;

  TwipsStrip* Pruefleiste = nullptr;
  QPushButton* KabeleditorButton = nullptr;
  QPushButton* KabelpruefenButton = nullptr;
  QPushButton* ZurueckButton = nullptr;
  QPushButton* VerbindungenIstSollButton = nullptr;
  QLabel* ZyklusCounterLabel = nullptr;
  QLabel* ZyklusCounter = nullptr;
  LogoPicture* Logo = nullptr;
  QPushButton* PruefungButton = nullptr;
  Statusfeld* KabelstatusColor = nullptr;
  QLabel* KabelstatusLabel = nullptr;
  Fehlerliste* KabelfehlerListe = nullptr;  // under the strip: every fault of a bad cable
  QWidget* CounterStatus = nullptr;
  QLabel* StueckLabel = nullptr;
  QLabel* AnzahlLabel = nullptr;
  QPushButton* ResetButton = nullptr;
  QPushButton* PlusButton = nullptr;
  QPushButton* Minusbutton = nullptr;
  QPushButton* PruefungEndeButton = nullptr;
  QLabel* BerichtLabel = nullptr;  // status line: where the last series' report went
  QLabel* ServerLabel = nullptr;   // status line: how the bench stands with its server
  QTimer* ServerTimer = nullptr;   // looks after the server link while the bench is idle
  void serverlageZeigen(const Ergebnisablage::Lage& lage);
  void serverPflegen();
  Pruefsteuerung* pruefung_ = nullptr;
  StartPicture* Picture1 = nullptr;
  QWidget* workArea_ = nullptr;
  QVBoxLayout* workLayout_ = nullptr;
  QTimer* Timer100 = nullptr;

  QMenu* mnuDatei = nullptr;
  QMenu* mnuBearbeiten = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction* mnuEnde = nullptr;
  QAction* mnuKabeleditor = nullptr;
  QAction* mnuKabelpruefen = nullptr;
  QAction* mnuPrueferAnlegenAendern = nullptr;
  QAction* mnuKundenEditieren = nullptr;
  QAction* mnuAusbeute = nullptr;
  QAction* mnuSetup = nullptr;
  QAction* mnuHilfe = nullptr;
  QAction* mnuAbout = nullptr;
};
