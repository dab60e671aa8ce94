#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

// All test executables get a QApplication on the offscreen platform and a
// private runtime folder, so neither a display nor a session is needed.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/r5d-xdg-" + QByteArray::number(getuid());
    mkdir(dir.constData(), 0700);
    chmod(dir.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", dir);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
