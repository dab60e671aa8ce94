#pragma once

#include <QLabel>
#include <memory>

#include "common/AppState.h"
#include "common/EditorWindow.h"

// Stands in for the cable editor until it is built: an empty working surface
// that loads and unloads like the real one, so the main window's flow can be
// used and tested.
class EditorPlaceholder : public EditorWindow {
 public:
  EditorPlaceholder(EditorHost& host, AppState& state) : state_(state) {
    label_ = new QLabel(host.editorParent());
    label_->setObjectName(QStringLiteral("KabeleditorForm"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setText(state.Sprache == 2 ? QStringLiteral("Cable editor") : QStringLiteral("Kabeleditor"));
    label_->setAutoFillBackground(true);
    state.KabelPruefenModus = false;
    state.EditorNeuLaden = false;
    host.editorLoaded(!state.AktuellerProjektname.isEmpty());
  }
  ~EditorPlaceholder() override { delete label_; }
  QWidget* widget() override { return label_; }
  bool unload() override { return true; }

 private:
  AppState& state_;
  QLabel* label_;
};
