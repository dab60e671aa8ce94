// The editor's menus: building them, their captions in both languages, the
// administrator-only entries and the port menu.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include "cable/KabeleditorForm.h"
#include "common/AppState.h"
#include "link/SerialPort.h"
#include "link/TesterLink.h"
#include "store/Einstellungen.h"

namespace {
// Gives the menu and its menu-bar action the same object name, so menu() and action() can find
// either by that name.
std::unique_ptr<QMenu> makeMenu(const char* name, const QString& title) {
  auto m = std::make_unique<QMenu>(title);
  m->setObjectName(QString::fromLatin1(name));
  m->menuAction()->setObjectName(QString::fromLatin1(name));
  return m;
}
}  // namespace

void KabeleditorForm::buildMenus() {
  // Adds an entry with empty text, because SpracheEinstellen sets every caption later, and
  // connects it to one of the form's own slots.
  auto add = [this](QMenu* menu, const char* name, void (KabeleditorForm::*slot)()) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  // An entry whose command belongs to another part of the program.
  auto hook = [this](QMenu* menu, const char* name, std::function<void()>* befehl) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    // The std::function is read through its pointer at each click, so a command set after the
    // menus are built is still used; an empty one makes the click do nothing.
    connect(a, &QAction::triggered, this, [befehl] {
      if (*befehl) (*befehl)();
    });
    return a;
  };

  mnuDatei = makeMenu("mnuDatei", QStringLiteral("Datei"));
  mnuDruckenderBildschirmseite = hook(mnuDatei.get(), "mnuDruckenderBildschirmseite", &befehle_.drucken);
  mnuOpen = add(mnuDatei.get(), "mnuOpen", &KabeleditorForm::mnuOpen_Click);
  mnuSave = add(mnuDatei.get(), "mnuSave", &KabeleditorForm::mnuSave_Click);
  mnuSave->setEnabled(false);
  mnuSaveAs = add(mnuDatei.get(), "mnuSaveAs", &KabeleditorForm::mnuSaveAs_Click);
  mnuende = add(mnuDatei.get(), "mnuende", &KabeleditorForm::mnuende_Click);
  mnuDatei->addSeparator();
  mnuListeImportieren = add(mnuDatei.get(), "mnuListeImportieren", &KabeleditorForm::mnuListeImportieren_Click);
  mnuListeExportieren = add(mnuDatei.get(), "mnuListeExportieren", &KabeleditorForm::mnuListeExportieren_Click);

  mnuExtras = makeMenu("mnuExtras", QStringLiteral("Extras"));
  mnuEinstellungen = add(mnuExtras.get(), "mnuEinstellungen", &KabeleditorForm::mnuEinstellungen_Click);
  mnuPruefung = hook(mnuExtras.get(), "mnuPruefung", &befehle_.pruefung);
  mnuPruefung->setEnabled(false);
  mnuKabeltesterauslesen =
      add(mnuExtras.get(), "mnuKabeltesterauslesen", &KabeleditorForm::mnuKabeltesterauslesen_Click);
  mnuKabelLernen = add(mnuExtras.get(), "mnuKabelLernen", &KabeleditorForm::mnuKabelLernen_Click);
  mnuR5DProgrammieren =
      add(mnuExtras.get(), "mnuR5DProgrammieren", &KabeleditorForm::mnuR5DProgrammieren_Click);

  mnuCom = makeMenu("mnuCom", QStringLiteral("COM"));
  mnuComAutomatisch = add(mnuCom.get(), "mnuComAutomatisch", &KabeleditorForm::mnuComAutomatisch_Click);
  mnuComAutomatisch->setCheckable(true);
  mnuComManuell = mnuCom->addMenu(QString());
  mnuComManuell->setObjectName(QStringLiteral("mnuComManuell"));
  mnuComManuell->menuAction()->setObjectName(QStringLiteral("mnuComManuell"));
  // Ports 1 to 16 get fixed entries stored under their own number, so mnuComNumber is used from
  // index 1, and each click passes that number on.
  for (int i = 1; i <= 16; ++i) {
    QAction* a = mnuComManuell->addAction(QString::number(i));
    a->setObjectName(QStringLiteral("mnuComNumber%1").arg(i));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { mnuComNumber_Click(i); });
    mnuComNumber[i] = a;
  }
  // The separator between the numbered ports and the adapter entries stays hidden until
  // adapterEintraegeAnzeigen adds at least one adapter.
  mnuComAdapterTrenner = mnuComManuell->addSeparator();
  mnuComAdapterTrenner->setVisible(false);
  // Adapters come and go: the list is read again whenever it opens.
  connect(mnuComManuell, &QMenu::aboutToShow, this, [this] { portMenueAnzeigen(); });

  // "Hilfe" is a command of its own in the menu bar, not a list of entries.
  mnuHilfe = makeMenu("mnuHilfe", QStringLiteral("Hilfe"));
  connect(mnuHilfe.get(), &QMenu::aboutToShow, this, [this] {
    // Opening the help menu only runs the help command. mnuHilfe_Click runs first, then a
    // zero-delay timer closes the empty menu once control returns to the event loop.
    QTimer::singleShot(0, mnuHilfe.get(), &QMenu::close);
    mnuHilfe_Click();
  });

  // A checkable entry toggles its own mark when clicked; the port commands set
  // the marks themselves.
  for (QMenu* m : alleMenues()) m->menuAction()->setVisible(false);
}

QList<QMenu*> KabeleditorForm::alleMenues() const { return {mnuDatei.get(), mnuExtras.get(), mnuCom.get(), mnuHilfe.get()}; }

// Returns the first top-level menu with this object name, else the first submenu of that name
// inside one of them, else null.
QMenu* KabeleditorForm::menu(const QString& objectName) const {
  for (QMenu* m : alleMenues()) {
    if (m->objectName() == objectName) return m;
    if (QMenu* sub = m->findChild<QMenu*>(objectName)) return sub;
  }
  return nullptr;
}

// Checks each menu's bar action, its entries and the entries of any submenu one level down, and
// returns the first match; the port and adapter entries of mnuComManuell are found this way.
QAction* KabeleditorForm::action(const QString& objectName) const {
  for (QMenu* m : alleMenues()) {
    if (m->menuAction()->objectName() == objectName) return m->menuAction();
    for (QAction* a : m->actions()) {
      if (a->objectName() == objectName) return a;
      if (a->menu())
        for (QAction* s : a->menu()->actions())
          if (s->objectName() == objectName) return s;
    }
  }
  return nullptr;
}

void KabeleditorForm::SpracheEinstellen() {
  // Only 1 and 2 are handled: 1 gives the German captions and 2 the English ones. Any other value
  // leaves every caption as it was, including the empty texts set at build time.
  if (state_.Sprache != 1 && state_.Sprache != 2) return;
  const bool de = state_.Sprache == 1;
  auto t = [de](const char* german, const char* english) {
    return QString::fromUtf8(de ? german : english);
  };
  mnuEinstellungen->setText(t("Projekt-Einstellungen", "Project-Adjustments"));
  mnuDatei->setTitle(t("Datei", "File"));
  mnuDruckenderBildschirmseite->setText(t("D&rucken der Bildschirmseite", "P&rint screen"));
  mnuOpen->setText(t("Projekt öffnen", "Open project"));
  mnuSave->setText(t("Speichern", "Save"));
  mnuSaveAs->setText(t("Speichern als...", "Save as..."));
  mnuende->setText(t("Zurück zum Hauptfenster", "Back to mainscreen"));
  mnuListeImportieren->setText(t("Liste importieren...", "Import list..."));
  mnuListeExportieren->setText(t("Liste exportieren...", "Export list..."));
  mnuHilfe->setTitle(t("Hilfe", "Help"));
  mnuPruefung->setText(t("Prüfung", "Checking"));
  mnuKabeltesterauslesen->setText(t("R5D-Einstellungen auslesen", "Read out R5D-Preferences"));
  mnuKabelLernen->setText(t("Kabel lernen", "Learning cable"));
  mnuR5DProgrammieren->setText(t("R5D programmieren", "Programming R5D"));
  mnuComAutomatisch->setText(t("Automatisch", "Automatically"));
  mnuComManuell->setTitle(t("Manuell", "Manual"));
  host_.setControlCaption(StripControl::ZyklusCounterLabel, t("Zyklen:", "Cycles:"));
  host_.setControlCaption(StripControl::StueckLabel, t("Stück", "Pieces"));
  host_.setControlCaption(StripControl::PruefungButton, t("Prüfung", "Checking"));
  host_.setControlCaption(StripControl::ZurueckButton, t("Zurück zum Hauptfenster", "Back to mainscreen"));
}

void KabeleditorForm::Menues_Sperren() {
  // The host shows its own menus again where the editor's are hidden.
  for (QMenu* m : alleMenues()) m->menuAction()->setVisible(false);
}

void KabeleditorForm::Menues_Freigeben() {
  for (QMenu* m : alleMenues()) m->menuAction()->setVisible(true);
}

void KabeleditorForm::rechteAnwenden() {
  // This only disables entries. For an administrator they keep whatever state they had, and
  // nothing here enables them again; disabling the COM menu action blocks the whole port submenu.
  if (administrator()) return;
  for (QAction* a : {mnuSave, mnuSaveAs, mnuCom->menuAction(), mnuEinstellungen, mnuR5DProgrammieren, mnuKabelLernen,
                     mnuKabeltesterauslesen, mnuListeImportieren, mnuListeExportieren})
    a->setEnabled(false);
}

void KabeleditorForm::portMenueAnzeigen() {
  // Settings are read fresh on each opening; if that load fails, the port menu keeps its previous
  // entries and marks.
  const auto e = Einstellungen::laden(db_);
  if (!e) return;
  adapterEintraegeAnzeigen(e->ComAdapter);
  // A manual choice marks the stored port or adapter; automatic search marks only the automatic
  // entry.
  if (!e->ComAutomatisch)
    portHaken(e->Comport, e->ComAdapter);
  else
    portHaken(0);
}

void KabeleditorForm::adapterEintraegeAnzeigen(const QString& gespeichert) {
  // Entries of an earlier look go later: one of them may be the entry being
  // clicked right now.
  for (QAction* a : mnuComAdapter) {
    mnuComManuell->removeAction(a);
    a->deleteLater();
  }
  mnuComAdapter.clear();
  const bool de = state_.Sprache == 1;
  std::vector<SerialAdapter> adapter = communication_->adapters();
  // An empty saved path counts as present, so nothing extra is added when no adapter is stored.
  bool gespeichertDa = gespeichert.isEmpty();
  for (const SerialAdapter& a : adapter) gespeichertDa = gespeichertDa || a.path == gespeichert;
  // A stored adapter that is not plugged in still gets an entry, named after the last part of its
  // path and with no device: a stored "a/b/c" shows as "c (not connected)" in English.
  if (!gespeichertDa) adapter.push_back(SerialAdapter{gespeichert, gespeichert.section('/', -1), QString()});
  for (const SerialAdapter& a : adapter) {
    // The caption adds "(not connected)" for an empty device, or the device's file name when it
    // differs from the adapter name; equal names add nothing.
    QString text = a.name;
    if (a.device.isEmpty())
      text += de ? QStringLiteral(" (nicht angeschlossen)") : QStringLiteral(" (not connected)");
    else if (QFileInfo(a.device).fileName() != a.name)
      text += QStringLiteral(" (%1)").arg(QFileInfo(a.device).fileName());
    QAction* e = mnuComManuell->addAction(text);
    // Object names count from 1 in list order (mnuComAdapter1, mnuComAdapter2, ...). The path is
    // kept as data so portHaken can compare it.
    e->setObjectName(QStringLiteral("mnuComAdapter%1").arg(mnuComAdapter.size() + 1));
    e->setData(a.path);
    e->setToolTip(a.path);
    e->setCheckable(true);
    const QString pfad = a.path;
    connect(e, &QAction::triggered, this, [this, pfad] { mnuComAdapter_Click(pfad); });
    mnuComAdapter.push_back(e);
  }
  mnuComAdapterTrenner->setVisible(!mnuComAdapter.empty());
}

void KabeleditorForm::portHaken(int index, const QString& adapter) {
  // At most one entry ends up checked. A non-empty adapter marks the entry whose data equals it;
  // otherwise index 1 to 16 marks that port and index 0 marks automatic. So portHaken(-1, path)
  // clears every numbered and automatic mark.
  for (int i = 1; i <= 16; ++i) mnuComNumber[i]->setChecked(adapter.isEmpty() && i == index);
  for (QAction* a : mnuComAdapter) a->setChecked(!adapter.isEmpty() && a->data().toString() == adapter);
  mnuComAutomatisch->setChecked(adapter.isEmpty() && index == 0);
}

void KabeleditorForm::mnuComAutomatisch_Click() {
  // Without administrator rights the stored settings are drawn again, which undoes the mark the
  // click toggled by itself.
  if (!administrator()) {
    portMenueAnzeigen();
    return;
  }
  portHaken(0);
  // The mark is set first so the menu shows the choice at once; if saving fails, the marks are
  // redrawn from the stored settings.
  if (!Einstellungen::portsucheSpeichern(db_)) portMenueAnzeigen();
}

void KabeleditorForm::mnuComNumber_Click(int index) {
  // Only numbers 1 to 16 exist as entries; any other number is ignored without touching the marks.
  if (index < 1 || index > 16) return;
  if (!administrator()) {
    portMenueAnzeigen();
    return;
  }
  portHaken(index);
  if (!Einstellungen::portSpeichern(db_, false, index)) portMenueAnzeigen();
}

void KabeleditorForm::mnuComAdapter_Click(const QString& adapter) {
  if (adapter.isEmpty()) return;
  if (!administrator()) {
    portMenueAnzeigen();
    return;
  }
  portHaken(-1, adapter);
  if (!Einstellungen::adapterSpeichern(db_, false, adapter)) portMenueAnzeigen();
}
