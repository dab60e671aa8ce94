/*
 * Registers `r5d diagram`, which reads a connection list file, draws it with the editor's diagram
 * layout at a chosen screen width and saves the image as PNG, then prints the counts of drawn
 * brackets, crossing lines and shown junction marks.
 */
#include <QImage>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>

#include "Command.h"
#include "common/AppState.h"
#include "common/Farbe.h"
#include "common/ListFile.h"
#include "diagram/Farben.h"
#include "diagram/Schaltbild.h"

static int runDiagram(const QStringList& argsIn) {
  CommandLine cl(QStringLiteral("r5d diagram"), QStringLiteral("LIST.txt OUT.png"),
                 QStringLiteral("Draws a connection list as the editor shows it (15 twips per pixel)."));
  cl.addOption(
      QStringLiteral("--screen-width"), QStringLiteral("TWIPS"),
      QStringLiteral("width of the screen in twips (default %1)").arg(DiagramLayout::DefaultScreenWidth));
  // Exactly two arguments: the list file and the image to write.
  if (!cl.parse(argsIn, 2, 2)) return cl.exitCode();
  int width = 0;
  // Without --screen-width the default is used; a value outside the layout's range is a usage
  // error with exit 2.
  if (!cl.intValue(QStringLiteral("--screen-width"), DiagramLayout::MinScreenWidth,
                   DiagramLayout::MaxScreenWidth, DiagramLayout::DefaultScreenWidth, &width))
    return cl.exitCode();
  const QStringList args = cl.positional();
  QString error;
  auto rows = ListFile::read(args[0], &error);
  if (!rows) {
    std::fprintf(stderr, "r5d diagram: %s\n", qPrintable(error));
    // A list that cannot be read is a failure of the run, exit 1, not a usage error.
    return 1;
  }

  AppState state;
  state.FarbeJunction = farbeToColor(Vorgabefarben::Junction);
  // 96 dots per inch: 15 twips per pixel.
  Schaltbild bild(state, 96.0, width);
  // A connection listed twice is drawn once.
  bild.LinienZeichnen(ListFile::ohneDoppelte(*rows), farbeToColor(Vorgabefarben::Normal));
  const QImage img = bild.render();
  // Through a temporary file: a failure leaves an existing image as it was.
  QSaveFile out(args[1]);
  if (!out.open(QIODevice::WriteOnly) || !img.save(&out, "PNG") || !out.commit()) {
    std::fprintf(stderr, "r5d diagram: cannot write %s\n", qPrintable(args[1]));
    return 1;
  }
  const auto& l = bild.listen();
  // Of all junction marks only those with sichtbar set count as shown; the total comes from
  // AnzahlJunctions.
  std::printf(
      "%s: %d brackets on connector 1, %d crossing lines, %d brackets on connector 2, %d of %d junction "
      "marks shown\n",
      qPrintable(args[1]), l.Anzahl11(), l.Anzahl12(), l.Anzahl22(),
      int(std::count_if(bild.junctions().begin(), bild.junctions().end(),
                        [](const JunctionMark& m) { return m.sichtbar; })),
      bild.AnzahlJunctions());
  return 0;
}

static R5dCommandRegistration diagramBefehl(
    "diagram",
    "diagram LIST.txt OUT.png [--screen-width TWIPS]  draw a connection list as the "
    "editor shows it (15 twips per pixel)",
    runDiagram);
