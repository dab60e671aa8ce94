#pragma once

#include <QLabel>
#include <memory>

#include "common/AppState.h"
#include "common/EditorWindow.h"

// Stands in for the cable editor until it is built: an empty working surface
// that loads and closes like the real one, so the main window's flow can be
// used and tested.
class EditorPlaceholder : public EditorWindow {
 public:
  EditorPlaceholder(EditorHost& host, AppState& state) : state_(state) {
    label_ = new QLabel(host.editorParent());
    label_->setObjectName(QStringLiteral("KabeleditorForm"));
    label_->setAlignment(Qt::AlignCenter);
    const bool de = state.Sprache == 1;
    label_->setText(de ? QStringLiteral("Kabeleditor") : QStringLiteral("Cable editor"));
    host.setControlCaption(StripControl::ZurueckButton,
                           de ? QStringLiteral("Zurück zum Hauptfenster") : QStringLiteral("Back to mainscreen"));
    host.setControlCaption(StripControl::PruefungButton, de ? QStringLiteral("Prüfung") : QStringLiteral("Checking"));
    host.setControlCaption(StripControl::StueckLabel, de ? QStringLiteral("Stück") : QStringLiteral("Pieces"));
    host.setControlCaption(StripControl::ZyklusCounterLabel, de ? QStringLiteral("Zyklen:") : QStringLiteral("Cycles:"));
    label_->setAutoFillBackground(true);
    state.KabelPruefenModus = false;
    host.editorLoaded(!state.AktuellerProjektname.isEmpty());
  }
  ~EditorPlaceholder() override { delete label_; }
  QWidget* widget() override { return label_; }
  bool requestClose(bool) override { return true; }

 private:
  AppState& state_;
  QLabel* label_;
};
