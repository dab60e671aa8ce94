#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;

// The program's own help window: one help page in a browser whose links,
// back and forward work (also Alt+Left and Alt+Right), with a button back to
// the contents at the top of the page. A window of its own beside the main window; closing
// it only hides it, so the next "Hilfe" finds the reader where they were.
class Hilfefenster : public QWidget {
  Q_OBJECT
 public:
  explicit Hilfefenster(QWidget* parent = nullptr);

  // Shows the page file in the captions of sprache (1 German, else English)
  // and brings the window up. Another page than the one shown starts afresh;
  // a page that does not exist is named in the window. With an anchor the
  // page opens at that section.
  void seiteZeigen(const QString& datei, int sprache, const QString& anker = {});

  QTextBrowser* browser() const { return browser_; }
  // The page file asked for last.
  QString datei() const { return datei_; }

 private:
  void SpracheEinstellen(bool de);
  void titelSetzen();

  QTextBrowser* browser_ = nullptr;
  QToolButton* zurueck_ = nullptr;
  QToolButton* vor_ = nullptr;
  QToolButton* inhalt_ = nullptr;
  QString datei_;
  bool de_ = true;
  bool bemessen_ = false;
};
