/*
 * Opens each main-window dialog as a local object and runs it modally, which blocks until it
 * closes. Each dialog gets the shared or local database, the state and the message helper, with
 * parent_ as its parent. parent_ stays null until setParent is called.
 */
#include "AdminDialogs.h"

#include "admin/AboutForm.h"
#include "admin/AusbeuteForm.h"
#include "admin/EinstellungenForm.h"
#include "admin/KundenForm.h"
#include "admin/ProjekteForm.h"
#include "admin/PrueferForm.h"
#include "admin/Pwdfrm.h"
#include "admin/SetupForm.h"
#include "cable/Verbindungslisten.h"

void AdminDialogs::login() {
  Pwdfrm dlg(db_.gemeinsam(), state_, meldungen_, parent_);
  dlg.exec();
}

void AdminDialogs::testers() {
  PrueferForm dlg(db_.gemeinsam(), state_, meldungen_, parent_);
  dlg.exec();
}

void AdminDialogs::customers() {
  KundenForm dlg(db_.gemeinsam(), state_, meldungen_, parent_);
  dlg.exec();
}

void AdminDialogs::ausbeute() {
  AusbeuteForm dlg(db_.gemeinsam(), state_, meldungen_, parent_);
  dlg.exec();
}

// Setup is the one dialog here that works on the local database, and it also gets access to the
// main window.
void AdminDialogs::setup(MainWindowAccess& mainWindow) {
  SetupForm dlg(db_.lokal(), state_, meldungen_, mainWindow, parent_);
  dlg.exec();
}

void AdminDialogs::about() {
  AboutForm dlg(state_, parent_);
  dlg.exec();
}

void AdminDialogs::projekte(bool speichernUnter, const Messverbindungen& listen) {
  // The save callback holds listen by reference, so it stays valid only while this call runs.
  zeigeProjekteForm(parent_, db_, state_, meldungen_, speichernUnter, [this, &listen](int projektnummer) {
    return Verbindungslisten(db_).Verbindungen_Speichern(projektnummer, listen);
  });
}

bool AdminDialogs::einstellungen() { return zeigeEinstellungenForm(parent_, db_, state_); }
