#pragma once

#include <QList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cable/Pruefzugang.h"
#include "cable/TesterAnzeige.h"
#include "common/Contact.h"
#include "common/EditorWindow.h"
#include "store/Datenbanken.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class Datenbank;
class DiagramWidget;
class EventPump;
class Kabelmodell;
class Meldungen;
class PinBearbeitung;
class Projektabgleich;
class SerialPort;
class TesterLink;
struct AppState;
struct Messverbindungen;

// What the editor window is given by the program: the shared objects, the
// serial port factory and the windows and choices it calls out to. Tests
// hand in simulated ports and scripted dialogs.
struct KabeleditorDienste {
  Datenbank* db = nullptr;  // the bench's own (working lists, settings row)
  // The shared data (projects and their stored lists); null: db holds them.
  Datenbank* gemeinsam = nullptr;
  AppState* state = nullptr;
  Meldungen* meldungen = nullptr;
  EventPump* pump = nullptr;
  // Creates the port object `Communication` (production: QtSerialPort with the port map).
  std::function<std::unique_ptr<SerialPort>()> portErzeugen;
  // The project dialog, modal, in open (false) or save-as (true) mode; save as
  // stores the lists the diagram shows.
  std::function<void(bool speichernUnter, const Messverbindungen& listen)> projektDialog;
  // File of an imported (exportieren false) or exported list; empty when the
  // user cancelled.
  std::function<QString(bool exportieren)> listenDatei;
  // Screen width in twips; by default the width of the window's screen.
  std::function<int()> bildschirmbreite;
  // True while the main window's piece counter is shown: pin clicks do nothing then.
  std::function<bool()> stueckzaehlerSichtbar;
};

// Commands of other parts of the program reached from the editor's menus.
// An empty hook leaves its entry without effect.
struct KabeleditorBefehle {
  std::function<void()> drucken;        // print the screen page
  // Project settings; true when new ones were stored: the editor then shows
  // its list again with them.
  std::function<bool()> einstellungen;
  std::function<void()> pruefung;       // test the open project
};

// The cable editor window: the working surface inside the main window with
// the wiring diagram, the tester link and the editor's four menus. It holds
// the working list as a model (Kabelmodell) and redraws its diagram from it
// whenever the list changes: after an operation that changes what it shows
// (learning, reading out, opening a project, new settings) the same window
// shows the new list (requestReload).
// The editor also lends its link, diagram and menus to a test run
// (Pruefzugang, KabeleditorPruefung.cpp) and is the display of the tester
// operations (TesterAnzeige, KabeleditorExtras.cpp: learning, reading out,
// programming): hourglass, menus, the main window's read counter, the finder
// of equal cables and the reload.
class KabeleditorForm : public QWidget, public EditorWindow, public Pruefzugang, public TesterAnzeige {
  Q_OBJECT
 public:
  KabeleditorForm(EditorHost& host, KabeleditorDienste dienste, KabeleditorBefehle befehle = {});
  ~KabeleditorForm() override;

  // EditorWindow
  QWidget* widget() override { return this; }
  // Shows the working list again in place: held while a wait runs.
  void requestReload() override;
  // Closes the port; unless confirmed, asks about unsaved changes first.
  // Held while a wait runs.
  bool requestClose(bool confirmed) override;
  bool hasUnsavedChanges() const override { return ungespeichert(); }
  Pruefzugang* pruefzugang() override { return this; }
  // The editor's four menus, shown by the host in place of its own.
  QList<QMenu*> menus() override { return alleMenues(); }

  // Pruefzugang (KabeleditorPruefung.cpp)
  TesterLink& pruefLink() override;
  void pruefMessverbindungenLoeschen() override;
  void pruefIstAnzeigen() override;
  void pruefSollAnzeigen() override;
  void pruefMenuesSperren() override;
  void pruefMenuesFreigeben(bool mitSpeichernUnter) override;
  void pruefEditorMenuesVerbergen() override;
  void pruefEditorMenuesZeigen() override;
  void pruefLaufBeginnt() override;
  void pruefLaufEndet() override;

  void SpracheEinstellen();
  void Menues_Sperren() override;
  void Menues_Freigeben() override;
  void FormnameAendern() override;
  void VerbindungenErstellen();

  // Commands.
  void mnuOpen_Click();
  void mnuSave_Click();
  void mnuSaveAs_Click();
  void mnuende_Click();
  void mnuHilfe_Click();
  void mnuEinstellungen_Click();
  void mnuComAutomatisch_Click();
  void mnuComNumber_Click(int index);
  // An adapter of the port menu (its SerialAdapter::path).
  void mnuComAdapter_Click(const QString& adapter);
  void mnuListeImportieren_Click();
  void mnuListeExportieren_Click();
  void Timer150_Timer();
  // Tester operations, administrator only.
  void mnuKabelLernen_Click();
  void mnuKabeltesterauslesen_Click();
  void mnuR5DProgrammieren_Click();

  // TesterAnzeige (Menues_Sperren, Menues_Freigeben, FormnameAendern above)
  void Sanduhr(bool an) override;
  void ZyklusCounterZeigen(bool sichtbar) override;
  void ZyklusCounterSetzen(int n) override;
  void ZurueckButtonZeigen() override;
  std::optional<GleichesKabel> GleicheKabelWaehlen(const std::vector<GleichesKabel>& treffer) override;
  void ListeNeuLaden() override;
  void ArbeitslisteGeaendert() override;

  // Marks the shown list as changed (pin editing): enables "Speichern" when
  // the administrator is logged in.
  void aenderungMelden();
  bool ungespeichert() const { return aenderungen_; }
  bool EntladenAkzeptiert() const { return entladenAkzeptiert_; }

  DiagramWidget& diagramm() { return *diagram_; }
  Kabelmodell& modell() { return *modell_; }
  PinBearbeitung& pinBearbeitung() { return *pins_; }
  TesterLink& link() { return *link_; }
  SerialPort& Communication() { return *communication_; }
  QMenu* menu(const QString& objectName) const;
  QAction* action(const QString& objectName) const;
  QTimer* timer150() const { return Timer150; }

  // Another bench saved the open project since this editor loaded it: the
  // stored list is loaded (told in a box unless `leise`), or, with unsaved
  // changes here, the operator is asked first. Runs when the window regains
  // focus and after a series; nothing while a tester operation or a wait runs.
  void fremdeAenderungPruefen(bool leise = false);

 protected:
  bool event(QEvent* e) override;

 private:
  void buildMenus();
  QList<QMenu*> alleMenues() const;
  void rechteAnwenden();
  void portMenueAnzeigen();
  // Checks port index (1..16) or, with an adapter, that adapter; 0 and no
  // adapter: the automatic search.
  void portHaken(int index, const QString& adapter = {});
  // The adapters present (and the stored one, also when it is not), listed
  // under the numbered ports.
  void adapterEintraegeAnzeigen(const QString& gespeichert);
  bool administrator() const;
  // The reload itself, outside every wait: what a fresh load shows, drawn
  // by this window.
  void neuAnzeigen();
  // A reload held by a wait that has returned by now runs at once.
  void gehaltenesNeuLaden();
  // Redraws the diagram from the model.
  void listeZeichnen();
  // Pin editing starts afresh: nothing selected, nothing locked.
  void pinsErzeugen();
  // Pointer, tooltip and hint line tell whether left clicks are locked.
  void klickSperreZeigen();
  // The end of an agreed close.
  bool entladen();
  // Unsaved changes: "Speichern" is offered exactly while there are some.
  void aenderungenSetzen(bool ja);
  // With unsaved changes: message 4 under title `titel`; Yes drops them.
  // False when the user keeps them.
  bool aenderungenVerwerfenFragen(int titel);
  // Drops the unsaved changes: the working table and the diagram show the
  // stored list of the open project again (no list without a project).
  void AenderungenVerwerfen();

  EditorHost& host_;
  KabeleditorDienste d_;
  KabeleditorBefehle befehle_;
  // The working lists and settings in db_, the projects in gemeinsam().
  Datenbanken beide() const { return Datenbanken(d_.gemeinsam ? *d_.gemeinsam : db_, db_); }

  Datenbank& db_;
  AppState& state_;
  Meldungen& meldungen_;

  std::unique_ptr<SerialPort> communication_;
  std::unique_ptr<TesterLink> link_;
  DiagramWidget* diagram_ = nullptr;
  Kabelmodell* modell_ = nullptr;
  std::unique_ptr<PinBearbeitung> pins_;
  // The open project among benches: registered while open, saved against its stamp.
  std::unique_ptr<Projektabgleich> abgleich_;
  // The stamp of another bench's save the operator chose to keep their
  // changes over: not asked again for it.
  qint64 fremdBehalten_ = -1;
  QTimer* Timer150 = nullptr;
  QLabel* KlickSperreHinweis = nullptr;
  bool entladenAkzeptiert_ = false;
  bool aenderungen_ = false;  // the shown list has changes not saved yet
  bool sanduhr_ = false;  // the hourglass is shown
  // A reload asked for while a wait ran, done once the outermost wait returned.
  bool neuLadenGehalten_ = false;
  // A close asked for while a wait ran, decided once the outermost wait returned.
  bool schliessenGehalten_ = false;
  bool schliessenBestaetigt_ = false;
  // A series borrows this window.
  bool pruefungLaeuft_ = false;
  // The unsaved working list when the series started, given back at its end.
  std::optional<std::vector<ConnectionRow>> laufArbeitsliste_;
  // The entries the series disabled, enabled again at its end.
  std::vector<QAction*> laufGesperrt_;

  std::unique_ptr<QMenu> mnuDatei;
  std::unique_ptr<QMenu> mnuExtras;
  std::unique_ptr<QMenu> mnuCom;
  std::unique_ptr<QMenu> mnuHilfe;
  QMenu* mnuComManuell = nullptr;
  QAction* mnuDruckenderBildschirmseite = nullptr;
  QAction* mnuOpen = nullptr;
  QAction* mnuSave = nullptr;
  QAction* mnuSaveAs = nullptr;
  QAction* mnuende = nullptr;
  QAction* mnuListeImportieren = nullptr;
  QAction* mnuListeExportieren = nullptr;
  QAction* mnuEinstellungen = nullptr;
  QAction* mnuPruefung = nullptr;
  QAction* mnuKabeltesterauslesen = nullptr;
  QAction* mnuKabelLernen = nullptr;
  QAction* mnuR5DProgrammieren = nullptr;
  QAction* mnuComAutomatisch = nullptr;
  std::array<QAction*, 17> mnuComNumber{};  // 1..16
  QAction* mnuComAdapterTrenner = nullptr;
  std::vector<QAction*> mnuComAdapter;  // the adapters' entries, their path as data
};
