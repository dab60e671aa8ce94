#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <memory>

#include "support/TestSupport.h"

// The command-line forms of r5d and r5d-sim are an interface scripts call:
// every usage error, help text and version line is pinned byte for byte in
// CommandLineForms.txt, standard output and standard error apart, with the
// exit code. On a difference the whole actual rendering is written beside the
// test (CommandLineForms.actual.txt) to compare with the pinned one.

namespace {

struct Form {
  QString program;  // "r5d" or "r5d-sim"
  QStringList args;
};

QString quoted(const QString& a) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:@%+,-]+$"));
  if (plain.match(a).hasMatch()) return a;
  return QLatin1Char('\'') + QString(a).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
         QLatin1Char('\'');
}

QString header(const Form& f) {
  QString h = QStringLiteral("$ ") + f.program;
  for (const QString& a : f.args) h += QLatin1Char(' ') + quoted(a);
  return h;
}

// "1 " before each line of standard output, "2 " before each of standard
// error, "$" at the end of every line so trailing blanks show; a last line
// without its line end is marked.
QString streamLines(char fd, const QByteArray& bytes) {
  QString out;
  if (bytes.isEmpty()) return out;
  QString text = QString::fromUtf8(bytes);
  text.replace(QStringLiteral(R5D_VERSION), QStringLiteral("@VERSION@"));
  const bool endsWithNewline = text.endsWith(QLatin1Char('\n'));
  if (endsWithNewline) text.chop(1);
  for (const QString& line : text.split(QLatin1Char('\n')))
    out += QString(QLatin1Char(fd)) + QLatin1Char(' ') + line + QStringLiteral("$\n");
  if (!endsWithNewline) out += QString(QLatin1Char(fd)) + QStringLiteral(" \\ no line end\n");
  return out;
}

// The pinned blocks by their "$ ..." line.
std::map<QString, QString> pinnedBlocks(const QString& path) {
  std::map<QString, QString> blocks;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return blocks;
  QString current;
  for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    if (line.startsWith(QStringLiteral("$ "))) {
      current = line;
      blocks[current] = line + QLatin1Char('\n');
    } else if (!current.isEmpty() && !line.isEmpty()) {
      blocks[current] += line + QLatin1Char('\n');
    }
  }
  return blocks;
}

// The subcommands as `r5d --help` lists them.
QStringList commandNames(const QString& r5d) {
  QProcess p;
  p.start(r5d, {QStringLiteral("--help")});
  p.waitForFinished(30000);
  QStringList names;
  bool inList = false;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    if (line == QLatin1String("commands:"))
      inList = true;
    else if (inList && line.startsWith(QStringLiteral("  ")))
      names << line.trimmed().section(QLatin1Char(' '), 0, 0);
  }
  return names;
}

std::vector<Form> forms(const QStringList& commands) {
  std::vector<Form> f;
  const auto r5d = [&](QStringList a) { f.push_back({QStringLiteral("r5d"), std::move(a)}); };
  const auto sim = [&](QStringList a) { f.push_back({QStringLiteral("r5d-sim"), std::move(a)}); };

  // The program itself.
  r5d({});
  r5d({"help"});
  r5d({"--help"});
  r5d({"-h"});
  r5d({"--version"});
  r5d({"--bogus"});
  r5d({"-"});
  r5d({"frobnicate"});
  r5d({"frobnicate", "--help"});

  // What every subcommand answers the same way (none of these runs it).
  for (const QString& c : commands) {
    r5d({c, "--help"});
    r5d({c, "-h"});
    r5d({c, "--version"});
    r5d({c, "--bogus"});
    r5d({c, "-x"});
    r5d({c, "--data-dir"});
    r5d({c, "--data-dir="});
    r5d({c, "--help=yes"});
    r5d({c, "one", "two", "three"});
  }

  // Which error wins: the first in the line; an error before --help.
  r5d({"password", "--bogus", "--data-dir"});
  r5d({"password", "--data-dir=", "--bogus"});
  r5d({"password", "--data-dir", "--bogus"});
  r5d({"password", "--help", "--bogus"});
  r5d({"password", "--bogus", "--help"});
  r5d({"password", "--help", "one", "two"});
  r5d({"password", "--version", "--help"});
  r5d({"password", "--help=yes", "--bogus"});
  r5d({"password", "--data-dir", "", "NAME"});
  r5d({"password"});
  // Spellings: one dash is no long option, two dashes no short one.
  r5d({"password", "-data-dir", "x", "NAME"});
  r5d({"password", "--h"});
  r5d({"password", "-help"});
  r5d({"password", "-hx"});
  r5d({"password", "--bogus=1"});

  r5d({"init"});
  r5d({"init", "--", "--odd", "--more"});
  r5d({"init", "A", "--data-dir", "B"});
  r5d({"init", "--data-dir", "B", "A"});
  r5d({"init", "--data-dir", "A", "A"});
  r5d({"init", "A", "--database"});
  r5d({"init", "A", "--database", "postgresql://u:pw@h/db"});
  r5d({"init", "A", "--database", "postgresql://h/db?password=pw"});
  r5d({"init", "A", "--database", "mysql://h/db"});
  r5d({"init", "A", "--database", "postgresql://h/"});
  r5d({"init", "A", "--database", "postgresql://h/db x"});
  r5d({"init", "A", "--bench", "B"});
  r5d({"init", "A", "--database", "postgresql://h/db", "--bench="});
  r5d({"init", "A", "--database", "postgresql://h/db", "--bench", " B"});
  r5d({"init", "--database", "postgresql://h/db"});

  r5d({"migrate"});
  r5d({"migrate", "--data-dir", "A"});
  r5d({"migrate", "--database", "postgresql://h/db"});
  r5d({"migrate", "--data-dir", "A", "--database", "postgresql://u:pw@h/db"});
  r5d({"migrate", "--data-dir", "A", "--database", "h/db"});
  r5d({"migrate", "--data-dir", "A", "--database", "postgresql://h/db", "--bench", "a\tb"});
  r5d({"migrate", "--data-dir", "A", "--database", "postgresql://h/db", "B"});

  r5d({"diagram"});
  r5d({"diagram", "in.txt"});
  r5d({"diagram", "in.txt", "out.png", "--screen-width"});
  r5d({"diagram", "in.txt", "out.png", "--screen-width", "wide"});
  r5d({"diagram", "in.txt", "out.png", "--screen-width=1"});

  r5d({"export"});
  r5d({"export", "--customer", "K"});
  r5d({"import"});
  r5d({"import", "list.txt", "--project", "P"});
  r5d({"import", "list.txt", "--customer", "K"});
  r5d({"import", "list.txt", "--project", "  ", "--customer", "K"});

  r5d({"stats", "--from", "2020-13-01"});
  r5d({"stats", "--from", "2020-1-01"});
  r5d({"stats", "--to", "today"});
  r5d({"stats", "--csv=1"});
  r5d({"history", "--from", "2020-02-02", "--to", "2020-02-01"});
  r5d({"history", "--customer", "K"});

  r5d({"learn", "--reads", "0"});
  r5d({"learn", "--reads", "256"});
  r5d({"learn", "--reads", "x"});
  r5d({"learn", "--reads"});
  r5d({"program"});
  r5d({"program", "--project", "P", "--list", "F"});
  r5d({"program", "--customer", "K", "--list", "F"});
  r5d({"program", "--list"});
  r5d({"program", "--list", "F", "--reads", "2"});

  r5d({"test"});
  r5d({"test", "--project", "P"});
  r5d({"test", "--tester", "T"});
  r5d({"test", "--project", "P", "--tester", "T", "--cables", "-1"});
  r5d({"test", "--project", "P", "--tester", "T", "--cables", "many"});

  r5d({"customer"});
  r5d({"customer", "add"});
  r5d({"customer", "list", "X"});
  r5d({"customer", "remove", "X"});
  r5d({"customer", "add", "A", "B"});
  r5d({"tester"});
  r5d({"tester", "add"});
  r5d({"tester", "list", "X"});
  r5d({"tester", "show"});

  // Every command that uses the database takes the shared data's server as
  // --database URL; a URL that is not a server's, or carries a password, is
  // refused before anything is opened.
  for (const char* c :
       {"customer", "export", "history", "import", "learn", "password", "probe", "program", "readout", "stats",
        "test", "tester"}) {
    r5d({c, "--database"});
    r5d({c, "--database="});
  }
  r5d({"export", "--database", "mysql://host/db", "--project", "P"});
  r5d({"history", "--database", "postgresql://r5d:geheim@host/db"});

  sim({"--help"});
  sim({"--version"});
  sim({"--bogus"});
  sim({"extra"});
  sim({"--data-dir", "made", "--port"});
  sim({"--data-dir", "made", "--port", "17"});
  sim({"--data-dir", "made", "--bounce", "-1", "--port", "1"});
  sim({"--port", "1"});
  sim({"--data-dir", "made"});
  return f;
}

TEST(CommandLineForms, EveryFormAnswersAsPinned) {
  const QString r5d = QStringLiteral(R5D_BINARY);
  const QString r5dSim = QStringLiteral(R5D_SIM_BINARY);
  const QStringList commands = commandNames(r5d);
  ASSERT_FALSE(commands.isEmpty()) << "r5d --help lists no commands";
  const std::vector<Form> all = forms(commands);
  const std::map<QString, QString> pinned = pinnedBlocks(sourcePath("tests/tools/CommandLineForms.txt"));
  EXPECT_FALSE(pinned.empty()) << "CommandLineForms.txt is missing or empty";

  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  QString actualAll;
  bool differs = false;
  // A few at a time: each start is a process with a Qt application.
  constexpr size_t Batch = 8;
  for (size_t from = 0; from < all.size(); from += Batch) {
    std::vector<std::unique_ptr<QProcess>> running;
    for (size_t i = from; i < std::min(all.size(), from + Batch); ++i) {
      auto p = std::make_unique<QProcess>();
      p->setWorkingDirectory(work.path());
      p->start(all[i].program == QLatin1String("r5d") ? r5d : r5dSim, all[i].args);
      p->closeWriteChannel();
      running.push_back(std::move(p));
    }
    for (size_t k = 0; k < running.size(); ++k) {
      const Form& form = all[from + k];
      QProcess& p = *running[k];
      const QString head = header(form);
      const bool ended = p.waitForFinished(30000);
      if (!ended) {
        p.kill();
        p.waitForFinished(5000);
      }
      QString block = head + QLatin1Char('\n');
      block += ended && p.exitStatus() == QProcess::NormalExit
                   ? QStringLiteral("exit %1\n").arg(p.exitCode())
                   : QStringLiteral("exit (did not end normally)\n");
      block += streamLines('1', p.readAllStandardOutput());
      block += streamLines('2', p.readAllStandardError());
      actualAll += block + QLatin1Char('\n');
      const auto it = pinned.find(head);
      if (it == pinned.end()) {
        ADD_FAILURE() << "no pinned answer for\n" << block.toStdString();
        differs = true;
      } else if (it->second != block) {
        EXPECT_EQ(it->second.toStdString(), block.toStdString());
        differs = true;
      }
    }
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "a usage error created something";
  }
  // Every pinned form is still asked.
  for (const auto& entry : pinned) {
    const QString& head = entry.first;
    const bool asked = std::any_of(all.begin(), all.end(), [&](const Form& f) { return header(f) == head; });
    EXPECT_TRUE(asked) << "pinned but no longer asked: " << head.toStdString();
  }
  if (differs) {
    QFile out(QDir::current().filePath(QStringLiteral("CommandLineForms.actual.txt")));
    if (out.open(QIODevice::WriteOnly)) out.write(actualAll.toUtf8());
    ADD_FAILURE() << "the whole actual rendering: " << out.fileName().toStdString();
  }
}

}  // namespace
