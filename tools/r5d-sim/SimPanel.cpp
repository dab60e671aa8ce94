/*
 * Builds the simulator's control panel and turns each button into a change of the shared tester.
 * Each plugging action reads the sample or a chosen file through draehte into test-point pairs,
 * may edit that list, and hands it to stecke, which plugs a new cable, sets the loose points and
 * records a label. ziehen and testerSchalten change the tester directly. aktualisieren redraws the
 * state line and the on/off button after each action and every 500 ms, since console commands
 * change the same tester.
 */
#include "SimPanel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ListFile.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"

namespace {
// Test points count from 1: point 1 gives 1/1, point PinsPerConnector+1 gives 2/1.
QString kontakt(int point) {
  return QStringLiteral("%1/%2")
      .arg((point - 1) / sim::PinsPerConnector + 1)
      .arg((point - 1) % sim::PinsPerConnector + 1);
}
// A wire reads as its two contacts joined by an en dash (U+2013).
QString draht(const std::pair<int, int>& w) { return kontakt(w.first) + QChar(0x2013) + kontakt(w.second); }
}  // namespace

SimPanel::SimPanel(sim::SimTester& tester, const QString& sampleFile, QWidget* parent)
    : QWidget(parent), tester_(tester), sampleFile_(sampleFile) {
  setObjectName(QStringLiteral("SimPanel"));
  setWindowTitle(QStringLiteral("R5D simulator"));
  auto* layout = new QVBoxLayout(this);
  // Each button gets an object name so it can be found by name; its action moves into the click
  // slot.
  auto knopf = [&](const char* name, const QString& text, std::function<void()> tun) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, [tun = std::move(tun)] { tun(); });
    layout->addWidget(b);
    return b;
  };
  knopf("beispiel", QStringLiteral("Plug sample cable"), [this] { steckeBeispiel(); });
  knopf("datei", QStringLiteral("Plug cable file..."), [this] {
    // When dateiWaehlen is set it replaces the dialog; an empty path, as from a cancelled dialog,
    // plugs nothing.
    const QString path = dateiWaehlen ? dateiWaehlen()
                                      : QFileDialog::getOpenFileName(this, QStringLiteral("Cable file"),
                                                                     QFileInfo(sampleFile_).absolutePath());
    if (!path.isEmpty()) steckeDatei(path);
  });
  knopf("ohneDraht", QStringLiteral("Sample, one wire missing"), [this] { steckeOhneDraht(); });
  knopf("extradraht", QStringLiteral("Sample, one extra wire"), [this] { steckeMitExtradraht(); });
  knopf("wackel", QStringLiteral("Sample, loose contact"), [this] { steckeMitWackelkontakt(); });
  knopf("ziehen", QStringLiteral("Unplug"), [this] { ziehen(); });
  // The current silent flag is passed: a silent tester is switched on, an answering one off.
  anAus_ = knopf("anAus", QString(), [this] { testerSchalten(tester_.faults.silent); });
  zustandLabel_ = new QLabel(this);
  zustandLabel_->setObjectName(QStringLiteral("zustand"));
  zustandLabel_->setWordWrap(true);
  zustandLabel_->setMinimumWidth(260);
  layout->addWidget(zustandLabel_);

  // Console commands change the tester too: the line follows it.
  timer_ = new QTimer(this);
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, &SimPanel::aktualisieren);
  timer_->start();
  // A cable plugged before the panel existed is taken to be the sample.
  if (tester_.plugged()) gesteckt_ = QStringLiteral("sample cable");
  aktualisieren();
}

std::optional<std::vector<std::pair<int, int>>> SimPanel::draehte(const QString& path, QString* error) {
  // The program's own list reader, as the simulator's console and --cable use it.
  const auto rows = ListFile::read(path, error);
  if (!rows) return std::nullopt;
  std::vector<std::pair<int, int>> wires;
  // Each row becomes one pair of test points from its two connector/pin ends.
  for (const ConnectionRow& r : *rows)
    wires.emplace_back(testPoint(r.Conn1, r.Pin1), testPoint(r.Conn2, r.Pin2));
  return wires;
}

bool SimPanel::stecke(const std::vector<std::pair<int, int>>& wires, const std::set<int>& loose,
                      const QString& was) {
  // A new Cable each time, so no wire of the last cable remains; the loose set is replaced too, an
  // empty one clears it.
  sim::Cable cable;
  for (const auto& [a, b] : wires) cable.connect(a, b);
  tester_.plug(cable);
  tester_.setLoosePoints(loose);
  gesteckt_ = was;
  fehler_.clear();
  aktualisieren();
  // Always true; read failures end in the callers before this.
  return true;
}

bool SimPanel::steckeBeispiel() { return steckeDatei(sampleFile_); }

bool SimPanel::steckeDatei(const QString& path) {
  // On failure fehler_ holds the reason for the state line and the cable plugged before stays.
  const auto wires = draehte(path, &fehler_);
  if (!wires) {
    aktualisieren();
    return false;
  }
  return stecke(*wires, {},
                path == sampleFile_ ? QStringLiteral("sample cable") : QFileInfo(path).fileName());
}

bool SimPanel::steckeOhneDraht() {
  auto wires = draehte(sampleFile_, &fehler_);
  // An empty sample fails too, as there is no wire to take away.
  if (!wires || wires->empty()) {
    aktualisieren();
    return false;
  }
  const auto weg = wires->front();
  wires->erase(wires->begin());
  return stecke(*wires, {}, QStringLiteral("sample cable without %1").arg(draht(weg)));
}

bool SimPanel::steckeMitExtradraht() {
  auto wires = draehte(sampleFile_, &fehler_);
  if (!wires) {
    aktualisieren();
    return false;
  }
  // The first two contacts that no wire touches.
  std::set<int> belegt;
  // Both ends of every wire count as taken.
  for (const auto& [a, b] : *wires) belegt.insert({a, b});
  std::vector<int> frei;
  // The lowest free points win: wires 1-2 and 3-5 leave 4 and 6 for the extra wire.
  for (int p = 1; p <= sim::Points && frei.size() < 2; ++p)
    if (!belegt.count(p)) frei.push_back(p);
  // Returns false without setting fehler_ or redrawing.
  if (frei.size() < 2) return false;
  const std::pair<int, int> extra{frei[0], frei[1]};
  wires->push_back(extra);
  return stecke(*wires, {}, QStringLiteral("sample cable with extra %1").arg(draht(extra)));
}

bool SimPanel::steckeMitWackelkontakt() {
  const auto wires = draehte(sampleFile_, &fehler_);
  if (!wires || wires->empty()) {
    aktualisieren();
    return false;
  }
  // The loose point is the first end of the first wire.
  const int p = wires->front().first;
  return stecke(*wires, {p}, QStringLiteral("sample cable, %1 loose").arg(kontakt(p)));
}

void SimPanel::ziehen() {
  tester_.unplug();
  tester_.setLoosePoints({});
  gesteckt_.clear();
  fehler_.clear();
  aktualisieren();
}

void SimPanel::testerSchalten(bool an) {
  // an true clears silent, so the tester answers again.
  tester_.faults.silent = !an;
  aktualisieren();
}

QString SimPanel::zustand() const {
  QString fixture;
  if (!tester_.plugged())
    fixture = QStringLiteral("No cable plugged.");
  else
    fixture = QStringLiteral("Plugged: %1.").arg(gesteckt_.isEmpty() ? QStringLiteral("a cable") : gesteckt_);
  QString s =
      fixture + QStringLiteral("\nTester %1, pieces %2, cycles %3.")
                    .arg(tester_.faults.silent ? QStringLiteral("off (silent)") : QStringLiteral("on"))
                    .arg(tester_.pieceCounter)
                    .arg(tester_.cycles);
  if (!fehler_.isEmpty()) s += QStringLiteral("\nError: ") + fehler_;
  return s;
}

// The label follows the tester: a console unplug clears it, a console plug shows "a cable".
void SimPanel::aktualisieren() {
  if (!tester_.plugged())
    gesteckt_.clear();
  else if (gesteckt_.isEmpty())
    gesteckt_ = QStringLiteral("a cable");
  zustandLabel_->setText(zustand());
  // The button names the opposite of the current state.
  anAus_->setText(tester_.faults.silent ? QStringLiteral("Tester on") : QStringLiteral("Tester off"));
}
