#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace sim {
class SimTester;
}

// The control panel of the simulated tester: a small window beside the
// program with one button per thing a person does at the fixture (plug the
// sample cable, a faulty variant of it or a cable file, pull it, switch the
// tester off) and a line that says what the fixture holds now.
class SimPanel : public QWidget {
  Q_OBJECT
 public:
  // sampleFile: the cable the sample buttons plug and vary.
  SimPanel(sim::SimTester& tester, const QString& sampleFile, QWidget* parent = nullptr);

  // The button actions (also for tests). False with the reason shown in the
  // state line when the cable file cannot be read.
  bool steckeBeispiel();
  bool steckeOhneDraht();         // the sample with its first wire missing
  bool steckeMitExtradraht();     // the sample with one wire more, between two free contacts
  bool steckeMitWackelkontakt();  // the sample with the first contact of its first wire loose
  bool steckeDatei(const QString& path);
  void ziehen();
  void testerSchalten(bool an);

  // What the state line says.
  QString zustand() const;
  // Asks for a file and plugs it (the "Plug cable file..." button).
  std::function<QString()> dateiWaehlen;

 private:
  // Wires of a cable file as test point pairs.
  static std::optional<std::vector<std::pair<int, int>>> draehte(const QString& path, QString* error);
  bool stecke(const std::vector<std::pair<int, int>>& wires, const std::set<int>& loose, const QString& was);
  void aktualisieren();

  sim::SimTester& tester_;
  QString sampleFile_;
  QString gesteckt_;  // what the panel plugged last; empty after pulling
  QString fehler_;
  QLabel* zustandLabel_ = nullptr;
  QPushButton* anAus_ = nullptr;
  QTimer* timer_ = nullptr;
};
