#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Command.h"
#include "admin/PrueferPasswort.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"

namespace {

// One line of standard input, without echo when it is a terminal. False at end of input.
bool readSecretLine(const char* prompt, QString* line) {
  const bool tty = isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
  }
  std::string s;
  int c;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    s.push_back(static_cast<char>(c));
  }
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
  }
  if (!s.empty() && s.back() == '\r') s.pop_back();
  *line = QString::fromStdString(s);
  std::fill(s.begin(), s.end(), '\0');
  return any;
}

int runPassword(const QStringList& args) {
  CommandLine cl(
      QStringLiteral("r5d password"), QStringLiteral("NAME"),
      QStringLiteral("Sets the password of tester NAME. The new password is read twice from standard\n"
                     "input (not echoed on a terminal), at most 10 characters."));
  addDataDirOption(cl);
  if (!cl.parse(args, 1, 1)) return cl.exitCode();
  const QString name = cl.positional(0);
  ConsoleMessageSink sink;
  // Held until the new hash is stored: the program must not compact the file underneath.
  auto db = openDataFolderForWriting(dataDirOption(cl), "password", sink);
  if (!db) return 1;
  QString first, second;
  if (!readSecretLine("New password: ", &first) || !readSecretLine("Repeat password: ", &second)) {
    std::fprintf(stderr, "r5d password: the password must be given twice\n");
    return 1;
  }
  if (first != second) {
    std::fprintf(stderr, "r5d password: the two entries differ; nothing changed\n");
    return 1;
  }
  QString error;
  if (!PrueferPasswortSetzen(*db, name, first, &error)) {
    std::fprintf(stderr, "r5d password: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("password of '%s' changed\n", qPrintable(name));
  return 0;
}

}  // namespace

static R5dCommandRegistration reg(
    "password",
    "password [--data-dir DIR] NAME   set the password of tester NAME (read twice from standard input)",
    runPassword);
