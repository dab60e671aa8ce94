#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "support/TestSupport.h"

namespace {

struct ToolRun {
  int exitCode = -1;
  QString out, err;
};

ToolRun run(const QString& program, const QStringList& args, const QString& workDir) {
  QProcess p;
  p.setWorkingDirectory(workDir);
  p.start(program, args);
  p.closeWriteChannel();
  ToolRun r;
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// Every tool and subcommand: help and version on standard output with exit 0;
// unknown options, missing values, bad values and wrong argument counts are
// errors with exit 2 and the usage line; nothing is created on an error.
TEST(CommandLine, EveryToolFollowsTheSameConventions) {
  const QString r5d = QStringLiteral(R5D_BINARY);
  const QString sim = QStringLiteral(R5D_SIM_BINARY);
  struct Case {
    QString program;
    QStringList args;
    int exitCode;
    QString out;  // expected in standard output ("" for nothing)
    QString err;  // expected in standard error
  } cases[] = {
      {r5d, {"--help"}, 0, "usage: r5d", ""},
      {r5d, {"--version"}, 0, "r5d " R5D_VERSION, ""},
      {r5d, {}, 2, "", "usage: r5d"},
      {r5d, {"--bogus"}, 2, "", "usage: r5d"},
      {r5d, {"frobnicate"}, 2, "", "unknown command"},
      {r5d, {"init", "--help"}, 0, "usage: r5d init", ""},
      {r5d, {"init", "-h"}, 0, "usage: r5d init", ""},
      {r5d, {"init", "--version"}, 0, "r5d " R5D_VERSION, ""},
      {r5d, {"init"}, 2, "", "usage: r5d init"},
      {r5d, {"init", "made", "more"}, 2, "", "usage: r5d init"},
      {r5d, {"init", "--bogus", "made"}, 2, "", "unknown option '--bogus'"},
      {r5d, {"password", "--help"}, 0, "usage: r5d password", ""},
      {r5d, {"password", "--version"}, 0, "r5d " R5D_VERSION, ""},
      {r5d, {"password", "Administrator", "--data-dir"}, 2, "", "--data-dir needs a value"},
      {r5d, {"password", "--data-dir=", "Administrator"}, 2, "", "--data-dir needs a value"},
      {r5d, {"password", "--data-dir", "made"}, 2, "", "usage: r5d password"},
      {r5d, {"password", "--help=yes", "x"}, 2, "", "takes no value"},
      {r5d, {"probe", "--help"}, 0, "usage: r5d probe", ""},
      {r5d, {"probe", "--data-dir"}, 2, "", "--data-dir needs a value"},
      {r5d, {"probe", "--data-dir", "made", "extra"}, 2, "", "unexpected argument 'extra'"},
      {r5d, {"diagram", "--help"}, 0, "usage: r5d diagram", ""},
      {r5d, {"diagram", "in.txt", "made.png", "--screen-width"}, 2, "", "--screen-width needs a value"},
      {r5d, {"diagram", "in.txt", "made.png", "--screen-width", "wide"}, 2, "", "--screen-width must be"},
      {sim, {"--help"}, 0, "usage: r5d-sim", ""},
      {sim, {"--version"}, 0, "r5d-sim " R5D_VERSION, ""},
      {sim, {"--bogus"}, 2, "", "usage: r5d-sim"},
      {sim, {"--data-dir", "made", "--port"}, 2, "", "--port needs a value"},
      {sim, {"--data-dir", "made", "--port", "17"}, 2, "", "--port must be"},
      {sim, {"--port", "1"}, 2, "", "--data-dir is required"},
      {sim, {"--data-dir", "made", "--port", "1"}, 1, "", "not an existing folder"},
  };
  for (const Case& c : cases) {
    QTemporaryDir work;
    const QString what = QFileInfo(c.program).fileName() + ' ' + c.args.join(' ');
    const ToolRun r = run(c.program, c.args, work.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << what.toStdString() << "\n" << r.err.toStdString();
    if (c.out.isEmpty())
      EXPECT_TRUE(r.out.isEmpty()) << what.toStdString() << ": " << r.out.toStdString();
    else
      EXPECT_TRUE(r.out.contains(c.out)) << what.toStdString() << ": " << r.out.toStdString();
    if (c.err.isEmpty())
      EXPECT_TRUE(r.err.isEmpty()) << what.toStdString() << ": " << r.err.toStdString();
    else
      EXPECT_TRUE(r.err.contains(c.err)) << what.toStdString() << ": " << r.err.toStdString();
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << what.toStdString() << " created something";
  }
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  QTemporaryDir work;
  const ToolRun r = run(QStringLiteral(R5D_BINARY), {"init", "--", "--odd"}, work.path());
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(QDir(work.path()).filePath("--odd/Doviruvi.mdb")));
}

// `r5d init` takes its folder as every other command does (--data-dir DIR) or
// as its one argument; both at once is a usage error that creates nothing.
TEST(CommandLine, InitTakesTheFolderAsArgumentOrOption) {
  const QString twice = QStringLiteral(
      "r5d init: the folder is given twice; give DIR or --data-dir DIR\nusage: r5d init (DIR | --data-dir "
      "DIR) [--database URL [--bench NAME]]\n");
  struct Case {
    QStringList args;
    int exitCode;
    QString err;  // exactly
    bool creates;
  } cases[] = {
      {{"init", "made"}, 0, "", true},
      {{"init", "--data-dir", "made"}, 0, "", true},
      {{"init", "--data-dir=made"}, 0, "", true},
      {{"init", "made", "--data-dir", "other"}, 2, twice, false},
      {{"init", "--data-dir", "other", "made"}, 2, twice, false},
      {{"init", "--data-dir", "made", "made"}, 2, twice, false},
      {{"init"},
       2,
       "r5d init: missing argument\nusage: r5d init (DIR | --data-dir DIR) [--database URL [--bench NAME]]\n",
       false},
  };
  for (const Case& c : cases) {
    QTemporaryDir work;
    const std::string what = c.args.join(' ').toStdString();
    const ToolRun r = run(QStringLiteral(R5D_BINARY), c.args, work.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err.toStdString();
    EXPECT_EQ(r.err, c.err) << what;
    const QStringList made =
        QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (c.creates) {
      EXPECT_EQ(made, QStringList{"made"}) << what;
      EXPECT_TRUE(QFileInfo(QDir(work.path()).filePath("made/Doviruvi.mdb")).isFile()) << what;
      EXPECT_TRUE(QFileInfo(QDir(work.path()).filePath("made/Protokolle")).isDir()) << what;
      EXPECT_EQ(r.out, "delivered database written to made/Doviruvi.mdb\n") << what;
      // Either form refuses to write over what the other wrote.
      const ToolRun again =
          run(QStringLiteral(R5D_BINARY),
              c.args[1] == "made" ? QStringList{"init", "--data-dir", "made"} : QStringList{"init", "made"},
              work.path());
      EXPECT_EQ(again.exitCode, 1) << what;
      EXPECT_EQ(again.err, "r5d init: made/Doviruvi.mdb already exists; not overwritten\n") << what;
    } else {
      EXPECT_EQ(made, QStringList()) << what << " created something";
      EXPECT_TRUE(r.out.isEmpty()) << what;
    }
  }
}

}  // namespace
