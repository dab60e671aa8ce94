// r5d-sim --cable reads the file as the program reads a list file: a device,
// a pipe or a faulty file ends the simulator at once, before it offers a port.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(SimCableOption, RefusesWhatTheProgramWouldRefuse) {
  QTemporaryDir data, dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString selbst = dir.filePath("selbst.txt");
  {
    QFile f(selbst);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1/1 2/1\n1/4 1/4\n");
  }
  const struct {
    QString cable;
    QString meldung;
  } faelle[] = {
      {"/dev/zero", "r5d-sim: /dev/zero: not a regular file\n"},
      {fifo, "r5d-sim: " + fifo + ": not a regular file\n"},
      {selbst, "r5d-sim: " + selbst + " line 2: 1/4 is connected to itself\n"},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.cable.toStdString());
    QElapsedTimer uhr;
    uhr.start();
    QProcess p;
    p.start(QStringLiteral(R5D_SIM_BINARY),
            {"--data-dir", data.path(), "--port", "1", "--cable", fall.cable});
    p.closeWriteChannel();
    if (!p.waitForFinished(20000)) {
      p.kill();
      p.waitForFinished(5000);
      ADD_FAILURE() << "r5d-sim did not end";
      continue;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), fall.meldung);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    const QFileInfo link(QDir(data.path()).filePath("ports/COM1"));
    EXPECT_FALSE(link.exists() || link.isSymLink());
    EXPECT_LT(uhr.elapsed(), 10000);
  }
}

}  // namespace
