#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "common/MessageSink.h"

// A subcommand of `r5d`: name, one-line usage, and the function that runs it
// with the arguments after the name. Returns the process exit code.
struct R5dCommand {
  QString usage;
  std::function<int(const QStringList& args)> run;
};

std::map<QString, R5dCommand>& r5dCommands();

struct R5dCommandRegistration {
  R5dCommandRegistration(const QString& name, const QString& usage, std::function<int(const QStringList&)> run) {
    r5dCommands()[name] = R5dCommand{usage, std::move(run)};
  }
};

// Prints message boxes: the text to standard error, answers the default button.
class ConsoleMessageSink : public MessageSink {
 public:
  int show(const MessageBoxRequest& r) override;
};

class Datenbank;
// Opens DIR/Doviruvi.mdb with its errors going to sink; on failure prints
// "r5d COMMAND: reason" and returns null.
std::unique_ptr<Datenbank> openDataFolderDatabase(const QString& dataDir, const char* command, MessageSink& sink);

// Takes "--name VALUE" out of args; returns the value or the default.
QString takeOption(QStringList& args, const QString& name, const QString& defaultValue = {});
