#pragma once


#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <vector>

#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

// Records every box and answers from a script (default: the box's default button).
class RecordingMessageSink : public MessageSink {
 public:
  int show(const MessageBoxRequest& r) override;
  void answerNext(int code) { answers_.push_back(code); }

  std::vector<MessageBoxRequest> shown;
  bool contains(int messageNumber, int titleNumber) const;
  // The message numbers in order (-1 for literal boxes).
  std::vector<int> numbers() const;

 private:
  std::deque<int> answers_;
};

// A fresh delivered database in a temporary folder, with state and messages.
struct DbFixture {
  DbFixture();
  QTemporaryDir dir;
  AppState state;
  RecordingMessageSink sink;
  std::unique_ptr<Datenbank> db;
  std::unique_ptr<Meldungen> meldungen;
  QString dataDir() const { return dir.path(); }
};

// Every row of a statement, its columns joined by '|' (a failed statement
// gives no rows).
QStringList zeilenAlsText(Datenbank& db, const char* sql);

// Source-tree path for fixtures and build-tree path for built tools.
QString sourcePath(const QString& relative);
QString binaryPath(const QString& relative);
