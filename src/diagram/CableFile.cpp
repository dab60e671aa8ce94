/*
 * Turns cable text into numbered ConnectionRows and stops at the first line that breaks a rule.
 * readCableFile opens the file, decodes it as UTF-8 and hands the text to parseCableText, passing
 * the path as the name used in messages. parseCableText checks each token with parseContact, then
 * checks the pair of contacts as a whole.
 */
#include "diagram/CableFile.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Parses "c/p"; returns false with a reason.
bool parseContact(const QString& token, Contact& c, QString& why) {
  // A token such as "15" or "1/5/3" does not split into two parts, so both flags stay false and
  // the first message is given; "1/" fails too, because the empty part does not convert.
  const QStringList parts = token.split('/');
  bool okConn = false, okPin = false;
  if (parts.size() == 2) {
    c.conn = parts[0].toInt(&okConn);
    c.pin = parts[1].toInt(&okPin);
  }
  if (!okConn || !okPin) {
    why = QString("'%1' is not a contact like 1/5").arg(token);
    return false;
  }
  if (c.conn != 1 && c.conn != 2) {
    why = QString("'%1': connector must be 1 or 2").arg(token);
    return false;
  }
  if (c.pin < 1 || c.pin > PinsPerConnector) {
    why = QString("'%1': pin must be 1 to 96").arg(token);
    return false;
  }
  return true;
}
}  // namespace

std::optional<std::vector<ConnectionRow>> parseCableText(const QString& text, const QString& name,
                                                         QString* error) {
  std::vector<ConnectionRow> rows;
  const QStringList lines = text.split('\n');
  static const QRegularExpression blanks("\\s+");
  for (int n = 0; n < lines.size(); ++n) {
    QString line = lines[n];
    // Everything from the first '#' on is dropped before splitting, so "1/5 2/7 # note" gives two
    // tokens and a line holding only a comment is skipped like a blank one.
    const int hash = line.indexOf('#');
    if (hash >= 0) line.truncate(hash);
    const QStringList tokens = line.split(blanks, Qt::SkipEmptyParts);
    if (tokens.isEmpty()) continue;

    // n counts every line of the text, blank and comment lines included, so the reported number n
    // + 1 matches the line in an editor; with a null error pointer only nothing is returned.
    auto fail = [&](const QString& why) {
      if (error) *error = QString("%1 line %2: %3").arg(name).arg(n + 1).arg(why);
      return std::nullopt;
    };
    if (tokens.size() != 2) return fail("expected two contacts such as '1/5 2/7'");
    Contact a, b;
    QString why;
    // Both tokens share why, and || stops at the first bad token, so the message names that token.
    if (!parseContact(tokens[0], a, why) || !parseContact(tokens[1], b, why)) return fail(why);
    if (a == b) return fail(QString("%1 is connected to itself").arg(tokens[0]));
    if (a.conn == 2 && b.conn == 1)
      return fail(
          QString("runs from connector 2 to connector 1; write it as '%1 %2'").arg(tokens[1], tokens[0]));
    // Rows from connector 2 to connector 1 were refused above; the message names a's connector and
    // suggests the two tokens in swapped order.
    if (b < a)
      return fail(QString("runs from a higher to a lower pin of connector %1; write it as '%2 %3'")
                      .arg(a.conn)
                      .arg(tokens[1], tokens[0]));
    rows.push_back(ConnectionRow{int(rows.size()) + 1, a.conn, a.pin, b.conn, b.pin, false});
  }
  return rows;
}

std::optional<std::vector<ConnectionRow>> readCableFile(const QString& path, QString* error) {
  QFile f(path);
  // Text mode turns "\r\n" into "\n", so files with either line ending split cleanly into lines.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    if (error) *error = QString("%1: %2").arg(path, f.errorString());
    return std::nullopt;
  }
  return parseCableText(QString::fromUtf8(f.readAll()), path, error);
}
