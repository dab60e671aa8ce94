#include "SecretInput.h"

#include <termios.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <string>

bool readSecretLine(const char* prompt, QString* line) {
  const bool tty = isatty(STDIN_FILENO);
  termios saved{};
  bool quiet = false;
  if (tty) {
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios t = saved;
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      quiet = tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) == 0;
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
  if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (tty) std::fprintf(stderr, "\n");
  if (!s.empty() && s.back() == '\r') s.pop_back();
  *line = QString::fromStdString(s);
  std::fill(s.begin(), s.end(), '\0');
  return any;
}
