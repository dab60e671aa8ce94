#pragma once

#include <QList>
#include <functional>
#include <memory>

class QMenu;
class QString;
class QWidget;
class Pruefzugang;

// The controls of the main window's tool strip that an editor may address.
enum class StripControl {
  KabeleditorButton,
  KabelpruefenButton,
  ZurueckButton,
  VerbindungenIstSollButton,
  ZyklusCounterLabel,
  ZyklusCounter,
  PruefungButton,
  KabelstatusLabel,
  StueckLabel,
  AnzahlLabel,
  ResetButton,
  PlusButton,
  Minusbutton,
  PruefungEndeButton,
};

// The cable editor as the main window sees it: a child window placed below the
// tool strip. The editor calls back into its host when it loaded or closed.
//
// Lifetime: the host creates the editor through its EditorFactory and destroys
// it after requestClose() agreed (or after EditorHost::editorClosed()). A list
// the editor must show anew (after learning, reading out, opening a project,
// new settings) is drawn by the same window in place: the editor is not
// rebuilt for it. Nothing is closed or destroyed while a wait for the tester
// runs (EventPump::waitDepth() > 0): such requests are held until the
// outermost wait has returned.
class EditorWindow {
 public:
  virtual ~EditorWindow() = default;
  virtual QWidget* widget() = 0;
  // The editor's own menus. While the editor is loaded they take the place of
  // the main window's menus in the menu bar (when the list is not empty); the
  // host puts its own back when the editor closes. The editor keeps
  // ownership and may show or hide them (menuAction()->setVisible) at will.
  virtual QList<QMenu*> menus() { return {}; }
  // Shows the working list again in this window, with the stored settings
  // and colours, the title and the strip as a fresh load shows them; unsaved
  // changes stay unsaved. While a wait runs it is held until the outermost
  // wait has returned.
  virtual void requestReload() {}
  // Asks the editor to close (it closes its port). Unless confirmed, unsaved
  // changes are asked about (message 4) and anything but Yes keeps it open;
  // confirmed closes without a question (the program ends). True when it
  // agreed: the host then destroys it. While a wait runs nothing closes: the
  // request is held until the outermost wait has returned and false comes
  // back now; when the held request is agreed, the editor calls
  // EditorHost::editorClosed().
  virtual bool requestClose(bool confirmed) = 0;
  // The editor holds changes that are not saved yet.
  virtual bool hasUnsavedChanges() const { return false; }
  // What a test series borrows of the editor (link, diagram, menus); null
  // for an editor that cannot run one.
  virtual Pruefzugang* pruefzugang() { return nullptr; }
};

// What the editor needs of the main window.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // Strip while the editor is open: mode buttons hidden, logo and "back" shown,
  // the test button when a project is open; EditorGeladen set.
  virtual void editorLoaded(bool projectOpen) = 0;
  // A close request held during a wait was agreed once the wait returned:
  // the host destroys the editor and shows the start screen, as after the
  // strip's "back".
  virtual void editorClosed() = 0;
  // The "back to the main window" sequence (as the strip's ZurueckButton);
  // runs after the calling handler has returned and outside every wait, so
  // the editor may call it from its own handlers.
  virtual void backToMainWindow() = 0;
  // Parent for the editor's widget.
  virtual QWidget* editorParent() = 0;
  // Caption and visibility of one of the strip's controls.
  virtual void setControlCaption(StripControl control, const QString& text) = 0;
  virtual void setControlVisible(StripControl control, bool visible) = 0;
  // The main window's title.
  virtual void setTitle(const QString& title) = 0;
  // Opens the help page of the current language.
  virtual void Hilfedatei_Anzeigen() = 0;
};

using EditorFactory = std::function<std::unique_ptr<EditorWindow>(EditorHost& host)>;
