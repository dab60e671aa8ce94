#pragma once

#include <QDialog>
#include <optional>

struct AppState;
class Datenbank;
class Meldungen;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login: a tester and a password. Leaves LoginAbgebrochen, LoginOK,
// AdministratorAngemeldet and AngemeldeterPruefer in the shared state.
// Administrator rights and the logged-in name come only with a matching password.
class Pwdfrm : public QDialog {
  Q_OBJECT
 public:
  Pwdfrm(Datenbank& db, AppState& state, Meldungen& meldungen, QWidget* parent = nullptr);

  void SpracheAendern();
  void reject() override;

 private:
  void OkButton_Click();
  void CancelButton_Click();
  QString gespeicherterHash() const;

  Datenbank& db_;
  AppState& state_;
  std::optional<int> adminNr_;
  QLabel* userLabel_;
  QComboBox* user_;
  QLabel* passwortLabel_;
  QLineEdit* passwort_;
  QPushButton* ok_;
  QPushButton* cancel_;
};
