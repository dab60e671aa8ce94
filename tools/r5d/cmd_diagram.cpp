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
  QStringList args = argsIn;
  const QString widthText =
      takeOption(args, "--screen-width", QString::number(DiagramLayout::DefaultScreenWidth));
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: r5d diagram LIST.txt OUT.png [--screen-width TWIPS]\n");
    return 2;
  }
  bool ok = false;
  const int width = widthText.toInt(&ok);
  if (!ok || width < DiagramLayout::MinScreenWidth || width > DiagramLayout::MaxScreenWidth) {
    std::fprintf(stderr, "r5d diagram: --screen-width must be a whole number of twips from %d to %d\n",
                 DiagramLayout::MinScreenWidth, DiagramLayout::MaxScreenWidth);
    return 2;
  }
  QString error;
  auto rows = ListFile::read(args[0], &error);
  if (!rows) {
    std::fprintf(stderr, "r5d diagram: %s\n", qPrintable(error));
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
  std::printf(
      "%s: %d brackets on connector 1, %d crossing lines, %d brackets on connector 2, %d of %d junction "
      "marks shown\n",
      qPrintable(args[1]), l.Anzahl11(), l.Anzahl12(), l.Anzahl22(),
      int(std::count_if(bild.junctions().begin(), bild.junctions().end(),
                        [](const JunctionMark& m) { return m.sichtbar; })),
      bild.AnzahlJunctions());
  return 0;
}

static R5dCommandRegistration reg(
    "diagram",
    "diagram LIST.txt OUT.png [--screen-width TWIPS]  draw a connection list as the "
    "editor shows it (15 twips per pixel)",
    runDiagram);
