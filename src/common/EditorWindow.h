#pragma once

#include <functional>
#include <memory>

class QString;
class QWidget;

// The cable editor as the main window sees it: a child window placed below the
// tool strip. The editor calls back into its host when it loaded or unloaded.
class EditorWindow {
 public:
  virtual ~EditorWindow() = default;
  virtual QWidget* widget() = 0;
  // Asks the editor to unload (close its port, ask about unsaved changes);
  // false when it refused and stays open. The host destroys it afterwards.
  virtual bool unload() = 0;
};

// What the editor needs of the main window.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // Strip while the editor is open: mode buttons hidden, logo and "back" shown,
  // the test button when a project is open; EditorGeladen set.
  virtual void editorLoaded(bool projectOpen) = 0;
  // Unloads the editor (used by the editor's own close command and its
  // reload after an operation); the main window's 100 ms timer then takes the
  // next step: reload it when EditorNeuLaden is set, otherwise the start screen.
  virtual void closeEditor() = 0;
  virtual QWidget* editorParent() = 0;
  // The editor's caption procedure also names some of the strip's controls.
  virtual void setControlCaption(const QString& objectName, const QString& text) = 0;
};

using EditorFactory = std::function<std::unique_ptr<EditorWindow>(EditorHost& host)>;
