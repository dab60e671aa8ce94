#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "common/AppState.h"
#include "store/Meldungen.h"
#include "store/Speicher.h"
#include "support/TestSupport.h"

// Where the shared data of a store test lives: the local file, or a fresh
// database of the private PostgreSQL cluster.
enum class Engine { Datei, Server };
std::string engineName(const ::testing::TestParamInfo<Engine>& info);

// A fresh bench in a temporary folder: a delivered local file and, for the
// server, a fresh database set up as `r5d init --database URL` does and
// joined through the folder's datenbank.ini (Speicher::oeffnen), as a bench
// opens it. `db` is the shared data, `lokal` the bench's own; on the file they
// are one. Without the cluster a server fixture holds the file only (the
// test is skipped or failed by SpeicherTest).
struct SpeicherFixture {
  explicit SpeicherFixture(Engine engine);
  QTemporaryDir dir;
  AppState state;
  RecordingMessageSink sink;
  std::unique_ptr<Speicher> speicher;
  Datenbank* db = nullptr;
  Datenbank* lokal = nullptr;
  std::unique_ptr<Meldungen> meldungen;
  QString url;  // the server's URL, empty for the file
  QString dataDir() const { return dir.path(); }
};

// Base of the store tests that run on both engines: skips a server case
// without the cluster, or fails it when R5D_REQUIRE_PG=1.
class SpeicherTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  bool server() const { return GetParam() == Engine::Server; }
};

#define R5D_AUF_BEIDEN(Suite) \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::Datei, Engine::Server), engineName)
