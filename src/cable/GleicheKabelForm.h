#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "store/Kabelsuche.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The stored projects with the same connections as a cable just learnt.
// Every entry keeps the project it stands for, so names with blanks, long
// names and equal names under different customers all open the right one.
class GleicheKabelForm : public QDialog {
  Q_OBJECT
 public:
  GleicheKabelForm(int sprache, std::vector<GleichesKabel> treffer, QWidget* parent = nullptr);

  // The entry as shown: the name left-aligned in 29 places, directly
  // followed by the customer. A longer name is cut to 28 characters and an
  // ellipsis so the customer column stays in line.
  static QString Eintragstext(const GleichesKabel& k);
  static constexpr int NamensBreite = 29;

  // Shows the dialog modally; the project taken, or nothing on cancel.
  static std::optional<GleichesKabel> Waehlen(int sprache, const std::vector<GleichesKabel>& treffer,
                                              QWidget* parent = nullptr);

  std::optional<GleichesKabel> gewaehlt() const { return gewaehlt_; }

 private:
  void SpracheEinstellen(int sprache);
  void uebernehmen();

  std::vector<GleichesKabel> treffer_;
  std::optional<GleichesKabel> gewaehlt_;
  QLabel* ProjektnameLabel = nullptr;
  QLabel* KundeLabel = nullptr;
  QListWidget* Liste = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* AbbruchButton = nullptr;
};
