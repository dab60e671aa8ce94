/*
 * Prints a capture of the top-level window. Drucken first runs the injected printer dialog and
 * lets pending events repaint. It then builds the header lines from the window title, the customer
 * and the date, grabs the window, and passes both to Bildschirmseite_Drucken. That function sets
 * the orientation, opens a painter on the printer and has seiteMalen draw the lines and the scaled
 * picture. A failure comes back as the printer or file name and is shown in a critical box. The
 * printer lives as long as this object, so choices made in the dialog stay on it for the next
 * print.
 */
#include "cable/Bildschirmdruck.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/Meldungen.h"

namespace {
// This is the default dialog when none is injected, and it returns true only when the user
// accepted.
bool druckerdialogZeigen(QPrinter& printer, QWidget* parent) {
  QPrintDialog dlg(&printer, parent);
  return dlg.exec() == QDialog::Accepted;
}

// The printer or the file a failed print was meant for.
QString druckerName(const QPrinter& printer) {
  return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}
}  // namespace

// An empty dialog function is replaced by druckerdialogZeigen, so dialog_ can always be called.
Bildschirmdruck::Bildschirmdruck(Meldungen& meldungen, const AppState& state, DruckerDialog dialog,
                                 std::function<QString()> kunde)
    : meldungen_(meldungen),
      state_(state),
      dialog_(dialog ? std::move(dialog) : DruckerDialog(druckerdialogZeigen)),
      kunde_(std::move(kunde)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

Bildschirmdruck::~Bildschirmdruck() = default;

bool Bildschirmdruck::Drucken(QWidget& fenster) {
  QWidget* hauptfenster = fenster.window();
  // If the dialog is cancelled, nothing is captured or printed.
  if (!dialog_(*printer_, hauptfenster)) return false;
  // The dialog leaves the screen before the window is captured.
  QCoreApplication::processEvents();
  QString fehler;
  const QStringList kopf = kopfzeilen(hauptfenster->windowTitle(), kunde_ ? kunde_() : QString(),
                                      QDate::currentDate(), state_.Sprache);
  // The page is always landscape (2) here. On failure, fehler receives the printer or file name
  // for the box.
  if (Bildschirmseite_Drucken(*printer_, aufnehmen(*hauptfenster), 2, &fehler, kopf)) return true;
  const bool de = state_.Sprache == 1;
  meldungen_.Box((de ? QStringLiteral("Die Bildschirmseite konnte nicht gedruckt werden.\n")
                     : QStringLiteral("The screen page could not be printed.\n")) +
                     fehler,
                 de ? QStringLiteral("Drucken") : QStringLiteral("Print"), MsgFlags::Critical);
  return false;
}

QImage Bildschirmdruck::aufnehmen(QWidget& fenster) { return fenster.grab().toImage(); }

QRect Bildschirmdruck::zielRechteck(const QSize& bild, const QRect& flaeche) {
  // An empty image or area gives an empty rectangle. Example: a 1600x900 image in a 1000x1000 area
  // at 0,0 scales to 1000x562 (1000*900/1600), and the top offset is (1000-562)/2 = 219, giving
  // QRect(0,219,1000,562).
  if (bild.isEmpty() || flaeche.isEmpty()) return {};
  const QSize groesse = bild.scaled(flaeche.size(), Qt::KeepAspectRatio);
  return QRect(flaeche.left() + (flaeche.width() - groesse.width()) / 2,
               flaeche.top() + (flaeche.height() - groesse.height()) / 2, groesse.width(), groesse.height());
}

QStringList Bildschirmdruck::kopfzeilen(const QString& titel, const QString& kunde, const QDate& datum,
                                        int sprache) {
  const bool de = sprache == 1;
  QStringList zeilen;
  if (!titel.isEmpty()) zeilen << titel;
  QString zweite;
  // The second line is always present, because the date is always added. The customer part comes
  // before it only when a name is known, and an empty title leaves out the first line.
  if (!kunde.isEmpty())
    zweite =
        (de ? QStringLiteral("Kunde: ") : QStringLiteral("Customer: ")) + kunde + QStringLiteral("     ");
  // German uses day.month.year and any other language uses year-month-day.
  zweite += de ? QStringLiteral("Datum: ") + datum.toString(QStringLiteral("dd.MM.yyyy"))
               : QStringLiteral("Date: ") + datum.toString(QStringLiteral("yyyy-MM-dd"));
  zeilen << zweite;
  return zeilen;
}

void Bildschirmdruck::seiteMalen(QPainter& p, const QImage& bild, const QRect& flaeche,
                                 const QStringList& kopf) {
  // save and restore keep the caller's font, pen and render hints.
  p.save();
  QRect rest = flaeche;
  // The header lines are stacked one line spacing apart from the top of the area, and the picture
  // area then starts half a line spacing below the last one.
  if (!kopf.isEmpty()) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(12);
    p.setFont(f);
    p.setPen(Qt::black);
    const int zeile = p.fontMetrics().lineSpacing();
    int y = flaeche.top();
    for (const QString& text : kopf) {
      p.drawText(QRect(flaeche.left(), y, flaeche.width(), zeile), Qt::AlignLeft | Qt::AlignVCenter, text);
      y += zeile;
    }
    // Half a line between the text and the picture.
    rest.setTop(y + zeile / 2);
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(zielRechteck(bild.size(), rest), bild);
  p.restore();
}

bool Bildschirmdruck::Bildschirmseite_Drucken(QPrinter& printer, const QImage& bild, int orientation,
                                              QString* fehler, const QStringList& kopf) {
  printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (bild.isNull()) {
    // A null image has no printer to name, so the reason is just "-".
    if (fehler) *fehler = QStringLiteral("-");
    return false;
  }
  QPainter p;
  if (!p.begin(&printer)) {
    if (fehler) *fehler = druckerName(printer);
    return false;
  }
  // The area is the paint rectangle's size placed at 0,0, because the painter's origin on the
  // printer is the corner of the printable area.
  const QRect flaeche(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  seiteMalen(p, bild, flaeche, kopf);
  // Both end() and the printer state are checked, since an error may show only once the page is
  // finished.
  const bool ok = p.end() && printer.printerState() != QPrinter::Error;
  if (!ok && fehler) *fehler = druckerName(printer);
  return ok;
}
