// Placement and drawing of a full diagram. Run: build/bench/diagram/diagram_bench
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "common/AppState.h"
#include "diagram/Placement.h"
#include "diagram/Schaltbild.h"

namespace {

// 96 connections with every start pin on its own lane: brackets 1-2, 2-3, ..., 95-96 on
// connector 1 and one crossing line from pin 96 that runs up to connector 2 pin 1.
std::vector<ConnectionRow> worstLanes() {
  std::vector<ConnectionRow> rows;
  for (int p = 1; p < 96; ++p) rows.push_back(ConnectionRow{p, 1, p, 1, p + 1, false});
  rows.push_back(ConnectionRow{96, 1, 96, 2, 1, false});
  return rows;
}

AppState colours() {
  AppState s;
  s.FarbeJunction = QColor(0, 160, 0);
  return s;
}

// Distribution, placement, line drawing onto the kept image and junction marks.
void BM_PlaceAndDraw96(benchmark::State& st) {
  const AppState state = colours();
  Schaltbild bild(state);
  const auto rows = worstLanes();
  for (auto _ : st) {
    bild.LinienZeichnen(rows, Qt::blue);
    benchmark::DoNotOptimize(bild.junctions().data());
  }
}
BENCHMARK(BM_PlaceAndDraw96)->Unit(benchmark::kMicrosecond);

// The same followed by erasing, as every redraw of the editor does.
void BM_PlaceDrawErase96(benchmark::State& st) {
  const AppState state = colours();
  Schaltbild bild(state);
  const auto rows = worstLanes();
  for (auto _ : st) {
    bild.LinienZeichnen(rows, Qt::blue);
    bild.MessverbindungenLoeschen();
  }
}
BENCHMARK(BM_PlaceDrawErase96)->Unit(benchmark::kMicrosecond);

// Geometry alone: no image.
void BM_PlacementOnly96(benchmark::State& st) {
  const auto rows = worstLanes();
  const DiagramLayout lay;
  Messverbindungen m;
  for (auto _ : st) {
    MessverbindungenVerteilen(rows, m);
    auto lines = MessverbindungenPlatzieren(m, lay);
    auto marks = MessJunctionPlatzieren(m, lay, Qt::green);
    benchmark::DoNotOptimize(lines.data());
    benchmark::DoNotOptimize(marks.data());
  }
}
BENCHMARK(BM_PlacementOnly96)->Unit(benchmark::kMicrosecond);

// A whole repaint of the surface: kept lines, panels, 192 pins, labels and stubs, marks.
void BM_PaintSurface(benchmark::State& st) {
  const AppState state = colours();
  Schaltbild bild(state);
  bild.LinienZeichnen(worstLanes(), Qt::blue);
  for (auto _ : st) {
    QImage img = bild.render();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_PaintSurface)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
