#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>
#include <cstdint>

// The program's shared state: what windows and procedures hand each other.
// Owned by the application and passed to those who need it; every test
// builds a fresh one.
struct AppState {
  // Language: 1 German, 2 English.
  std::uint8_t Sprache = 1;

  // Data folder and database file.
  QString Datenverzeichnis;
  QString Datenbankpfad;
  // The bench's name (Speicher::platz()); empty: the machine's host name.
  QString Platz;

  // The open project.
  QString AktuellerProjektname;
  int AktuelleProjektnummer = 0;
  int AktuellesVerzeichnis = 0;
  bool ProtokollAktiv = false;
  // The change stamp of the stored list the nominal list was loaded from,
  // on a server shared by several benches; -1: not known (the local file).
  // A series compares it with the project's stamp between two cables.
  qint64 SollStand = -1;

  // Project dialog mode and result.
  bool SpeichernUnterModus = false;
  bool ProjektGewaehlt = false;

  // Login results.
  bool NurAdministrator = false;
  bool LoginAbgebrochen = false;
  bool LoginOK = false;
  bool AdministratorAngemeldet = false;
  QString AngemeldeterPruefer;

  // Test state.
  bool PruefungBeendet = false;
  bool WackelkontaktGefunden = false;

  // Editor bookkeeping. A reload or a close of the editor is a request on
  // the editor itself (EditorWindow::requestReload, requestClose).
  bool KabelPruefenModus = false;
  bool EditorGeladen = false;
  bool StartbildZeigen = false;

  // Values stored with every new project.
  std::uint8_t Steckertyp1 = 1;
  std::uint8_t Steckertyp2 = 1;

  // Diagram colours.
  QColor FarbeNormal;
  QColor FarbeKurzschluss;
  QColor FarbeWackelkontakt;
  QColor FarbeJunction;

  // Report defaults.
  QString Vorgabe_Adapter;
  QString Vorgabe_Kabelbezeichnung;
  QString Vorgabe_Kabelnummer;
  QString Vorgabe_Kunde;
  QString Vorgabe_Auftragsnummer;
  QString Vorgabe_Pruefer;

  bool deutsch() const { return Sprache == 1; }
  bool englisch() const { return Sprache == 2; }
};
