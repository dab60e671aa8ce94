#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "link/Hex.h"
#include "link/QtSerialPort.h"

namespace {

// A pseudo-terminal standing in for serial port n under DIR/ports.
struct Pty {
  int master = -1, slave = -1;
  QString name;
  Pty() {
    char buf[128] = {};
    if (openpty(&master, &slave, buf, nullptr, nullptr) == 0) name = QString::fromLocal8Bit(buf);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

struct PortDir {
  QTemporaryDir dir;
  PortDir() { QDir(dir.path()).mkpath("ports"); }
  bool link(int n, const QString& target) {
    return QFile::link(target, QDir(dir.path()).filePath(QStringLiteral("ports/COM%1").arg(n)));
  }
};

bool waitForBytes(QtSerialPort& port, qint64 n) {
  QElapsedTimer t;
  t.start();
  while (port.bytesWaiting() < n && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return port.bytesWaiting() >= n;
}

TEST(QtSerialPort, FailedOpenKeepsItsReasonUntilAnOpenWorks) {
  PortDir d;
  Pty pty;
  ASSERT_FALSE(pty.name.isEmpty());
  ASSERT_TRUE(d.link(1, pty.name));
  const QString gone = QDir(d.dir.path()).filePath("no-such-device");
  ASSERT_TRUE(d.link(3, gone));

  QtSerialPort port(d.dir.path());
  EXPECT_TRUE(port.lastOpenError().isEmpty());
  port.setPortNumber(3);
  EXPECT_FALSE(port.open());
  const QString missing = port.lastOpenError();
  EXPECT_TRUE(missing.startsWith("COM3 (" + QDir(d.dir.path()).filePath("ports/COM3") + "): ")) << qPrintable(missing);
  EXPECT_GT(missing.size(), missing.indexOf("): ") + 3) << "no reason given: " << qPrintable(missing);

  // A port another program holds: refused, with its own reason.
  QtSerialPort holder(d.dir.path());
  holder.setPortNumber(1);
  ASSERT_TRUE(holder.open()) << qPrintable(holder.lastOpenError());
  port.setPortNumber(1);
  EXPECT_FALSE(port.open());
  EXPECT_TRUE(port.lastOpenError().startsWith("COM1 (")) << qPrintable(port.lastOpenError());
  EXPECT_NE(port.lastOpenError().mid(port.lastOpenError().indexOf("): ")),
            missing.mid(missing.indexOf("): ")));

  holder.close();
  EXPECT_TRUE(port.open()) << qPrintable(port.lastOpenError());
  EXPECT_TRUE(port.lastOpenError().isEmpty());
}

// Collects the messages of the link's logging category.
QStringList* logged = nullptr;
void collect(QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
  if (logged && ctx.category && QLatin1String(ctx.category) == QLatin1String("r5d.link")) logged->append(msg);
}

TEST(QtSerialPort, LinkLogShowsEveryCommandAndReplyAsHexWhenSwitchedOn) {
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
    EXPECT_FALSE(lcLink().isDebugEnabled());  // off unless switched on
  }
  PortDir d;
  Pty pty;
  ASSERT_TRUE(d.link(2, pty.name));
  QStringList lines;
  logged = &lines;
  QLoggingCategory::setFilterRules(QStringLiteral("r5d.link=true"));
  const QtMessageHandler previous = qInstallMessageHandler(collect);
  {
    QtSerialPort port(d.dir.path());
    port.setPortNumber(2);
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.write(QByteArray("\x02" "EG\x03")));
    char sent[8] = {};
    EXPECT_EQ(::read(pty.master, sent, 4), 4);
    const QByteArray reply = QByteArray("\x06\x02" "E85800000") + "D6\x03";
    ASSERT_EQ(::write(pty.master, reply.constData(), reply.size()), reply.size());
    ASSERT_TRUE(waitForBytes(port, reply.size()));
    EXPECT_EQ(port.readAll(), reply);
  }
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());
  logged = nullptr;

  const QRegularExpression out(R"(^\d\d:\d\d:\d\d\.\d\d\d COM2 > 02 45 47 03$)");
  const QRegularExpression in(R"(^\d\d:\d\d:\d\d\.\d\d\d COM2 < 06 02 45 38 35 38 30 30 30 30 30 44 36 03$)");
  EXPECT_EQ(lines.filter(out).size(), 1) << qPrintable(lines.join('\n'));
  EXPECT_EQ(lines.filter(in).size(), 1) << qPrintable(lines.join('\n'));
}

}  // namespace
