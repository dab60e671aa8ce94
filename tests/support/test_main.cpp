#include <gtest/gtest.h>

#include <QApplication>

#include "common/RuntimeDir.h"

// All test executables get a QApplication on the offscreen platform and a
// private runtime folder, so neither a display nor a session is needed.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ensureRuntimeDir();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
