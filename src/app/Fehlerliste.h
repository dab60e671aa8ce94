#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QDialog;
class QLabel;
class QPushButton;

// The faults of the cable just judged, under the main window's strip: one
// fault a line, in the strip's font, in as many columns as the window is
// wide. When more faults than three lines can hold are found, the last place
// is a "+N weitere" button that opens the whole list.
class Fehlerliste : public QFrame {
  Q_OBJECT
 public:
  explicit Fehlerliste(QWidget* parent = nullptr);

  // Shows the faults (sprache 1 German, else English); an empty list hides the panel.
  void zeigen(const QStringList& zeilen, int sprache);
  void leeren();

  QStringList zeilen() const { return zeilen_; }
  // The labels that show a fault now, and the button that opens the rest.
  QList<QLabel*> sichtbareZeilen() const;
  QPushButton* mehrKnopf() const { return mehr_; }
  QDialog* dialog() const { return dialog_; }

  static constexpr int MaxZeilen = 3;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void anordnen();
  void alleZeigen();

  QList<QLabel*> labels_;
  QPushButton* mehr_ = nullptr;
  QPointer<QDialog> dialog_;
  QStringList zeilen_;
  int sprache_ = 1;
  int spalten_ = -1;
};
