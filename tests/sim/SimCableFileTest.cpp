// The simulator reads cable files with the program's own list reader, on
// every way in: the library, the console's "plug" and the panel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "SimConsole.h"
#include "SimPanel.h"
#include "common/ListFile.h"
#include "sim/Cable.h"
#include "sim/SimTester.h"

namespace {

// Every bad path must fail the same way through all three ways in: loadCableFile, the console's
// "plug" and the panel. Each gives the path followed by the case's why, and the tester stays
// unplugged.
TEST(SimCableFile, RefusedAsTheProgramRefusesItAndNothingIsPlugged) {
  QTemporaryDir dir;
  auto datei = [&](const char* name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  };
  const QString fifo = dir.filePath("fifo");
  // A named pipe with no writer; the timer below fails the case if reading it blocks.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    QString path;
    QString why;  // the error after "PATH"
  } faelle[] = {
      {"/dev/zero", ": not a regular file"},
      {fifo, ": not a regular file"},
      {dir.path(), ": not a regular file"},
      {dir.filePath("fehlt.txt"), ": no such file"},
      {datei("gross.txt", QByteArray(ListFile::MaxBytes + 1, '#')), ": larger than"},
      {datei("selbst.txt", "1/1 2/1\n# then\n2/7 2/7\n"), " line 3: 2/7 is connected to itself"},
      {datei("nul.txt", QByteArray("1/1 2/1\n1/2\0 2/2\n", 17)), " line 2: contains a NUL byte"},
      {datei("lang.txt", "1/1 " + QByteArray(100000, 'x') + "\n"),
       " line 1: '" + QString(40, 'x') + "...' is not a contact like 1/5"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.path.toStdString());
    const QString erwartet = fall.path + fall.why;
    QElapsedTimer uhr;
    uhr.start();

    QString error;
    EXPECT_FALSE(sim::loadCableFile(fall.path, &error));
    EXPECT_TRUE(error.startsWith(erwartet)) << error.toStdString();
    // Bounds the message: the 100000-character contact is cut to 40 characters and "...", so the
    // error stays within the path plus 120.
    EXPECT_LT(error.size(), fall.path.size() + 120);

    sim::SimTester tester;
    bool quit = false;
    const QString antwort = runSimCommand(tester, "plug " + fall.path, &quit);
    EXPECT_TRUE(antwort.startsWith("error: " + erwartet)) << antwort.toStdString();
    EXPECT_FALSE(tester.plugged());

    SimPanel panel(tester, fall.path);
    EXPECT_FALSE(panel.steckeDatei(fall.path));
    // The panel was given the same path as its second argument, so its sample must be refused too.
    EXPECT_FALSE(panel.steckeBeispiel());
    EXPECT_FALSE(tester.plugged());
    EXPECT_TRUE(panel.zustand().contains("Error: " + erwartet)) << panel.zustand().toStdString();
    // All three ways together must finish within 10 seconds, so neither /dev/zero nor the pipe may
    // be read on and on.
    EXPECT_LT(uhr.elapsed(), 10000);
  }
}

TEST(SimCableFile, AGoodFileIsReadAsTheProgramReadsIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kabel.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // CRLF, a trailing comment and a blank line must all be accepted.
  f.write("# reversed rows and a comment\r\n2/9 1/3   # wire\n\n2/9 2/4\n");
  f.close();
  QString error;
  const auto cable = sim::loadCableFile(path, &error);
  ASSERT_TRUE(cable) << error.toStdString();
  const sim::Partners t = cable->partners();
  // Row 2 starts at index 96, so 2/9 is index 104. 2/9, 2/4 and 1/3 are one net, and each maps to
  // 3, the number of 1/3. The unwired 1/4 maps to its own number, 4.
  EXPECT_EQ(t[96 + 9 - 1], 3);
  EXPECT_EQ(t[96 + 4 - 1], 3);
  EXPECT_EQ(t[3 - 1], 3);
  EXPECT_EQ(t[4 - 1], 4);
}

}  // namespace
