/*
 * Helpers for the tests: a message sink that records every request and answers from a queue or
 * from the request's button flags, a fixture with a fresh file database, paths rooted in the
 * source or build folder, and query rows as text.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

int RecordingMessageSink::show(const MessageBoxRequest& r) {
  shown.push_back(r);
  // Queued answers are used first, one per shown message and in order.
  if (!answers_.empty()) {
    const int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  // Without a queued answer a Yes/No box answers No when its second button is the default and Yes
  // otherwise; any other box answers Ok.
  if ((r.flags & MsgFlags::ButtonMask) == MsgFlags::YesNo)
    return (r.flags & MsgFlags::DefaultMask) == MsgFlags::DefaultButton2 ? MsgAnswer::No : MsgAnswer::Yes;
  return MsgAnswer::Ok;
}

// True only when both the message number and the title number match one shown request.
bool RecordingMessageSink::contains(int messageNumber, int titleNumber) const {
  for (const auto& r : shown)
    if (r.messageNumber == messageNumber && r.titleNumber == titleNumber) return true;
  return false;
}

std::vector<int> RecordingMessageSink::numbers() const {
  std::vector<int> v;
  for (const auto& r : shown) v.push_back(r.messageNumber);
  return v;
}

DbFixture::DbFixture() {
  state.Datenverzeichnis = dir.path();
  state.Datenbankpfad = QDir(dir.path()).filePath("Doviruvi.mdb");
  QString err;
  db = Datenbank::create(state.Datenbankpfad, &err);
  if (!db) qFatal("cannot create test database: %s", qPrintable(err));
  db->setErrorSink(&sink);
  meldungen = std::make_unique<Meldungen>(*db, state, sink);
}

QString sourcePath(const QString& relative) {
  // R5D_SOURCE_DIR in the environment wins over the build-time value.
  QString root = qEnvironmentVariable("R5D_SOURCE_DIR");
  if (root.isEmpty()) root = QStringLiteral(R5D_SOURCE_DIR);
  return QDir(root).filePath(relative);
}

QString binaryPath(const QString& relative) {
  QString root = qEnvironmentVariable("R5D_BINARY_DIR");
  if (root.isEmpty()) root = QStringLiteral(R5D_BINARY_DIR);
  return QDir(root).filePath(relative);
}

QStringList zeilenAlsText(Datenbank& db, const char* sql) {
  QStringList out;
  db.eachRow(QString::fromLatin1(sql), {}, [&](const QSqlQuery& q) {
    QStringList z;
    // Each row becomes its values joined by '|': the values 1, a and NULL give "1|a|".
    for (int i = 0; i < q.record().count(); ++i) z << q.value(i).toString();
    out << z.join(QLatin1Char('|'));
  });
  return out;
}
