#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "common/AppState.h"
#include "common/Farbe.h"
#include "common/ListFile.h"
#include "diagram/Farben.h"
#include "diagram/Schaltbild.h"
#include "support/TestSupport.h"

// The example drawings in docs/diagram are golden images: every LIST.txt
// there is drawn as `r5d diagram LIST.txt OUT.png` draws it and must match
// LIST.png pixel for pixel.
//
// After an intended change of the drawing, regenerate them on purpose and
// look at the new pictures before committing:
//   R5D_UPDATE_GOLDEN=1 build/tests/diagram/diagram_tests --gtest_filter='GoldenDiagram.*'
namespace {

// The same settings as the command line: 96 dots per inch (15 twips per
// pixel), the default screen width, the default colours.
QImage renderList(const std::vector<ConnectionRow>& rows) {
  AppState state;
  state.FarbeJunction = farbeToColor(Vorgabefarben::Junction);
  Schaltbild bild(state, 96.0, DiagramLayout::DefaultScreenWidth);
  bild.LinienZeichnen(rows, farbeToColor(Vorgabefarben::Normal));
  return bild.render();
}

TEST(GoldenDiagram, ExampleDrawingsMatchTheirImages) {
  const QDir docs(sourcePath("docs/diagram"));
  const QStringList lists = docs.entryList({"*.txt"}, QDir::Files, QDir::Name);
  ASSERT_TRUE(lists.contains("star.txt") && lists.contains("mixed.txt")) << qPrintable(docs.path());
  const bool update = qEnvironmentVariable("R5D_UPDATE_GOLDEN") == QLatin1String("1");

  for (const QString& list : lists) {
    SCOPED_TRACE(list.toStdString());
    QString error;
    const auto rows = ListFile::read(docs.filePath(list), &error);
    ASSERT_TRUE(rows) << qPrintable(error);
    const QImage drawn = renderList(ListFile::ohneDoppelte(*rows));
    const QImage actual = drawn.convertToFormat(QImage::Format_ARGB32);
    const QString pngPath = docs.filePath(QFileInfo(list).completeBaseName() + ".png");
    if (update) {
      ASSERT_TRUE(drawn.save(pngPath, "PNG")) << qPrintable(pngPath);
      continue;
    }
    QImage golden(pngPath);
    ASSERT_FALSE(golden.isNull()) << "missing golden image " << qPrintable(pngPath);
    golden = golden.convertToFormat(QImage::Format_ARGB32);

    qint64 differing = 0;
    QPoint first(-1, -1);
    if (golden.size() == actual.size()) {
      for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
          if (actual.pixel(x, y) != golden.pixel(x, y)) {
            if (differing++ == 0) first = QPoint(x, y);
          }
    }
    if (golden.size() != actual.size() || differing > 0) {
      // Leave the drawing where it can be looked at next to the golden one.
      const QString out = QDir::temp().filePath("r5d-golden-" + QFileInfo(list).completeBaseName() + ".png");
      drawn.save(out, "PNG");
      ADD_FAILURE() << qPrintable(pngPath) << ": size " << golden.width() << "x" << golden.height() << ", drawn "
                    << actual.width() << "x" << actual.height() << "; " << differing
                    << " pixels differ, the first at (" << first.x() << "," << first.y() << "); drawn image in "
                    << qPrintable(out);
    }
  }
}

}  // namespace
