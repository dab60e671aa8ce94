// Normalising, drawing and saving a full connection list, as opening the
// editor and saving a project do. Run: build/bench/cable/cable_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "cable/Verbindungslisten.h"
#include "common/AppState.h"
#include "diagram/Schaltbild.h"
#include "store/Datenbank.h"

namespace {

// 96 connections numbered as a tester numbers them: 32 groups of four
// contacts (three on connector 1, one on connector 2), each given as a chain,
// so normalisation has to move two of every three rows.
std::vector<ConnectionRow> tester96() {
  std::vector<ConnectionRow> rows;
  for (int g = 0; g < 32; ++g) {
    const int a = 1 + 3 * g;  // connector 1 pins a, a+1, a+2 and connector 2 pin a
    rows.push_back(ConnectionRow{a + 1, 1, a, 1, a + 1, false});
    rows.push_back(ConnectionRow{a + 2, 1, a + 1, 1, a + 2, false});
    rows.push_back(ConnectionRow{96 + a, 1, a + 2, 2, a, false});
  }
  return rows;
}

// The bench's database as the program has it: delivered, closed, then opened
// for writing (which sets up the file's journal the way the program writes it).
std::unique_ptr<Datenbank> cableBenchDatenbank(const QString& folder) {
  const QString pfad = QDir(folder).filePath("Doviruvi.mdb");
  if (!Datenbank::create(pfad)) return nullptr;
  return Datenbank::open(pfad);
}

void BM_NormaliseDrawSave96(benchmark::State& st) {
  QTemporaryDir dir;
  auto db = cableBenchDatenbank(dir.path());
  if (!db) {
    st.SkipWithError("cannot create the database");
    return;
  }
  AppState state;
  state.FarbeJunction = QColor(0, 160, 0);
  Schaltbild bild(state);
  Verbindungslisten listen(*db);
  const auto rows = tester96();
  for (auto _ : st) {
    st.PauseTiming();
    listen.ArbeitslisteErsetzen(rows);
    bild.MessverbindungenLoeschen();
    st.ResumeTiming();
    const bool ok = listen.DatenbankverbindungenZeichnen(bild, Qt::blue) && listen.Verbindungen_Speichern(1, bild.listen());
    if (!ok) st.SkipWithError("a statement failed");
  }
  st.counters["drawn"] = bild.listen().Anzahl11() + bild.listen().Anzahl12() + bild.listen().Anzahl22();
}
BENCHMARK(BM_NormaliseDrawSave96)->Unit(benchmark::kMillisecond);

// The parts: normalisation alone, and storing the drawn lists alone.
void BM_Normalise96(benchmark::State& st) {
  QTemporaryDir dir;
  auto db = cableBenchDatenbank(dir.path());
  Verbindungslisten listen(*db);
  const auto rows = tester96();
  for (auto _ : st) {
    st.PauseTiming();
    listen.ArbeitslisteErsetzen(rows);
    st.ResumeTiming();
    if (!listen.Normalisieren()) st.SkipWithError("a statement failed");
  }
}
BENCHMARK(BM_Normalise96)->Unit(benchmark::kMillisecond);

void BM_Save96(benchmark::State& st) {
  QTemporaryDir dir;
  auto db = cableBenchDatenbank(dir.path());
  const Messverbindungen gezeichnet = Verbindungslisten::gezeichneteListen(tester96());
  Verbindungslisten listen(*db);
  for (auto _ : st)
    if (!listen.Verbindungen_Speichern(1, gezeichnet)) st.SkipWithError("a statement failed");
}
BENCHMARK(BM_Save96)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
