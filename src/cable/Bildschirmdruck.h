#pragma once

#include <QDate>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Meldungen;
class QPainter;
class QPrinter;
class QWidget;
struct AppState;

// Printing the screen page: the main window with the editor as it shows,
// captured straight from the widgets (the clipboard is left alone), printed
// on one landscape page, scaled to the largest size that fits the printable
// area with its aspect ratio kept, and centred. The capture holds no title
// bar, so the page names the window's title (the cable), the customer and
// the date in lines above the picture.
class Bildschirmdruck {
 public:
  // The printer selection dialog; false when the user cancelled.
  using DruckerDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;

  // kunde: the name of the open project's customer (empty when none).
  Bildschirmdruck(Meldungen& meldungen, const AppState& state, DruckerDialog dialog = {},
                  std::function<QString()> kunde = {});
  ~Bildschirmdruck();

  // The print command: printer dialog, then the capture and the print of
  // fenster's top-level window. Nothing is printed when the dialog was
  // cancelled; a printer error is shown in a box. True when a page went out.
  bool Drucken(QWidget& fenster);

  // Captures the window as it shows.
  static QImage aufnehmen(QWidget& fenster);
  // The lines above the picture: the title, then customer and date in the language.
  static QStringList kopfzeilen(const QString& titel, const QString& kunde, const QDate& datum, int sprache);
  // Prints bild on one page in orientation (1 portrait, 2 landscape) under
  // the lines kopf; false with a reason when the printer failed.
  static bool Bildschirmseite_Drucken(QPrinter& printer, const QImage& bild, int orientation, QString* fehler,
                                      const QStringList& kopf = {});
  // Paints the lines kopf at the top of the printable area flaeche and bild
  // below them, kept in shape and centred.
  static void seiteMalen(QPainter& p, const QImage& bild, const QRect& flaeche, const QStringList& kopf = {});
  // The largest rectangle of bild's aspect ratio inside flaeche, centred.
  static QRect zielRechteck(const QSize& bild, const QRect& flaeche);

  // The printer used by the next Drucken (tests set its output file).
  QPrinter& printer() { return *printer_; }

 private:
  Meldungen& meldungen_;
  const AppState& state_;
  DruckerDialog dialog_;
  std::function<QString()> kunde_;
  std::unique_ptr<QPrinter> printer_;
};
