/*
 * Reads, checks, writes and deduplicates connection lists in the line format. read refuses files
 * by kind and size, then hands the UTF-8 text to parse. parse checks each line and stops at the
 * first bad one with a message that names the line. format and write produce lines in that format,
 * and ohneDoppelte drops repeated contact pairs.
 */
#include "common/ListFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <set>

namespace ListFile {
namespace {
// A token as an error message quotes it: long junk is cut, not echoed whole.
QString zitat(const QString& token) {
  // A token longer than MaxQuotedChars is cut: a 50-character token shows its first 40 characters
  // followed by "...".
  return token.size() > MaxQuotedChars ? token.left(MaxQuotedChars) + QStringLiteral("...") : token;
}

bool kontakt(const QString& token, Contact& c, QString& why) {
  const QStringList parts = token.split('/');
  // Both flags start false, so a token without exactly one '/', such as '15' or '1/5/2', fails the
  // first check.
  bool okConn = false, okPin = false;
  if (parts.size() == 2) {
    // toInt fails on empty or non-numeric parts such as '1/x' or '/5'.
    c.conn = parts[0].toInt(&okConn);
    c.pin = parts[1].toInt(&okPin);
  }
  if (!okConn || !okPin) {
    why = QStringLiteral("'%1' is not a contact like 1/5").arg(zitat(token));
    return false;
  }
  if (c.conn != 1 && c.conn != 2) {
    why = QStringLiteral("'%1': connector must be 1 or 2").arg(zitat(token));
    return false;
  }
  if (c.pin < 1 || c.pin > PinsPerConnector) {
    why = QStringLiteral("'%1': pin must be 1 to 96").arg(zitat(token));
    return false;
  }
  return true;
}
}  // namespace

std::optional<std::vector<ConnectionRow>> parse(const QString& text, const QString& name, QString* error) {
  std::vector<ConnectionRow> rows;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // A CRLF line keeps its trailing '\r', which the space test and the whitespace split both treat
  // as blank. Line numbers in messages are n + 1, counting from 1.
  const QStringList lines = text.split('\n');
  for (int n = 0; n < lines.size(); ++n) {
    auto fail = [&](const QString& why) {
      if (error)
        *error = name.isEmpty() ? QStringLiteral("line %1: %2").arg(n + 1).arg(why)
                                : QStringLiteral("%1 line %2: %3").arg(name).arg(n + 1).arg(why);
      // The lambda returns nullopt, so each check can return its result directly.
      return std::nullopt;
    };
    QString line = lines[n];
    // Text files hold no NUL, not even in a comment: this is not a list.
    if (line.contains(QChar(0))) return fail(QStringLiteral("contains a NUL byte, not a connection list"));
    const int hash = line.indexOf('#');
    // Everything from the first '#' on is dropped, so '1/5 2/7 # note' still gives two tokens.
    if (hash >= 0) line.truncate(hash);
    // Blank lines are common (and may be a million): skip them without the regex.
    if (std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); })) continue;
    const QStringList tokens = line.split(blanks, Qt::SkipEmptyParts);
    if (tokens.isEmpty()) continue;
    if (tokens.size() != 2) return fail(QStringLiteral("expected two contacts such as '1/5 2/7'"));
    Contact a, b;
    QString why;
    if (!kontakt(tokens[0], a, why) || !kontakt(tokens[1], b, why)) return fail(why);
    // Compares connector and pin through Contact's defaulted ordering.
    if (a == b) return fail(QStringLiteral("%1 is connected to itself").arg(zitat(tokens[0])));
    // The check runs before the push, so exactly MaxRows rows are accepted and the next data line
    // fails.
    if (int(rows.size()) >= MaxRows) return fail(QStringLiteral("more than %1 connections").arg(MaxRows));
    // Ordered by connector, then pin: '2/3 1/9' is stored as 1/9 to 2/3. Laufnummer is the row's
    // position, counted from 1.
    if (b < a) std::swap(a, b);
    rows.push_back(ConnectionRow{int(rows.size()) + 1, a.conn, a.pin, b.conn, b.pin, false});
  }
  return rows;
}

std::optional<std::vector<ConnectionRow>> read(const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, why);
    return std::nullopt;
  };
  // Devices, pipes and folders would never end or mean nothing.
  const QFileInfo info(path);
  if (!info.exists()) return fail(QStringLiteral("no such file"));
  if (!info.isFile()) return fail(QStringLiteral("not a regular file"));
  if (info.size() > MaxBytes) return fail(QStringLiteral("larger than %1 bytes, not a connection list").arg(MaxBytes));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
  // Reading at most MaxBytes + 1 bytes catches a file that grew after the size check, without
  // reading it whole.
  const QByteArray data = f.read(MaxBytes + 1);
  if (data.size() > MaxBytes) return fail(QStringLiteral("larger than %1 bytes, not a connection list").arg(MaxBytes));
  return parse(QString::fromUtf8(data), path, error);
}

QString format(const std::vector<ConnectionRow>& rows) {
  QString out;
  for (const ConnectionRow& r : rows)
    out += QStringLiteral("%1/%2 %3/%4\n").arg(r.Conn1).arg(r.Pin1).arg(r.Conn2).arg(r.Pin2);
  return out;
}

bool write(const QString& path, const std::vector<ConnectionRow>& rows, QString* error) {
  QSaveFile f(path);
  const QByteArray data = format(rows).toUtf8();
  // The chain stops at the first failing step, and errorString then reports that step.
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
    return false;
  }
  return true;
}

std::vector<ConnectionRow> ohneDoppelte(const std::vector<ConnectionRow>& rows) {
  std::vector<ConnectionRow> out;
  std::set<std::pair<int, int>> gesehen;
  for (const ConnectionRow& r : rows) {
    // Rows are keyed by the unordered pair of test points, so '1/5 2/7' and '2/7 1/5' are both (5,
    // 103) and only the first is kept.
    int a = testPoint(r.Conn1, r.Pin1), b = testPoint(r.Conn2, r.Pin2);
    if (b < a) std::swap(a, b);
    if (gesehen.insert({a, b}).second) out.push_back(r);
  }
  return out;
}

}  // namespace ListFile
