#include "SecretInput.h"

#include <termios.h>
#include <unistd.h>

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <string>

SecretLine readSecretLine(const char* prompt, QString* line) {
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
  // Reserved once: the text is never copied by a reallocation, so the one
  // buffer wiped below is the only copy.
  std::string s;
  s.reserve(MaxSecretLineBytes + 1);
  int c;
  bool any = false;
  bool tooLong = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (static_cast<int>(s.size()) == MaxSecretLineBytes) {
      tooLong = true;
      break;
    }
    s.push_back(static_cast<char>(c));
  }
  if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (tty) std::fprintf(stderr, "\n");
  bool notUtf8 = false;
  line->clear();
  if (!tooLong) {
    std::size_t n = s.size();
    if (n > 0 && s[n - 1] == '\r') --n;
    // Checked, not repaired: invalid bytes would all become U+FFFD, and
    // different byte strings would then be the same password. A leading BOM
    // is part of the text, as everywhere else.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                   QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(s.data(), static_cast<qsizetype>(n)));
    notUtf8 = utf8.hasError();
    if (notUtf8)
      text.fill(QLatin1Char(' '));
    else
      *line = text;
  }
  std::fill(s.begin(), s.end(), '\0');
  if (tooLong) return SecretLine::TooLong;
  if (notUtf8) return SecretLine::NotUtf8;
  return any ? SecretLine::Read : SecretLine::End;
}
