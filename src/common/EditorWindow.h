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
// tool strip. The editor calls back into its host when it loaded or unloaded.
//
// Lifetime: the host creates the editor through its EditorFactory and destroys
// it after unload() agreed, or without asking when the program ends
// ("Beenden"). The host never unloads or destroys it while a wait for the
// tester runs (EventPump::waitDepth() > 0): that work is held until the
// outermost wait has returned.
class EditorWindow {
 public:
  virtual ~EditorWindow() = default;
  virtual QWidget* widget() = 0;
  // The editor's own menus. While the editor is loaded they take the place of
  // the main window's menus in the menu bar (when the list is not empty); the
  // host puts its own back when the editor unloads. The editor keeps
  // ownership and may show or hide them (menuAction()->setVisible) at will.
  virtual QList<QMenu*> menus() { return {}; }
  // Asks the editor to unload (close its port, ask about unsaved changes);
  // false when it refused and stays open. The host destroys it afterwards.
  // The user leaves the editor: a reload it asked for is dropped.
  virtual bool unload() = 0;
  // Unloads for a reload (EditorNeuLaden): the next editor shows the same
  // working list, so nothing is asked and unsaved changes carry over to it.
  virtual bool unloadForReload() { return unload(); }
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
  // Unloads the editor for its reload after an operation; runs after
  // the calling handler has returned and outside every wait, so the editor
  // may call it from its own handlers. The main window's 100 ms timer then
  // takes the next step: reload it when EditorNeuLaden is set, otherwise the
  // start screen.
  virtual void closeEditor() = 0;
  // The "back to the main window" sequence (as the strip's ZurueckButton:
  // EndeButton, then a second unload pass with EditorSchliessenBestaetigt
  // set); deferred like closeEditor().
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
