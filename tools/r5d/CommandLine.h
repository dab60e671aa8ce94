#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// The option conventions of every command-line tool and subcommand:
//   --help     the usage and the options on standard output, exit 0
//   --version  "PROGRAM VERSION" on standard output, exit 0
//   an unknown option, an option without its value, a bad value or a wrong
//   number of arguments: "PROGRAM: reason" and the usage line on standard
//   error, exit 2, and the caller does nothing else.
// Options come as "--name VALUE" or "--name=VALUE"; "--" ends the options, so
// "r5d init -- --odd" names a folder "--odd".
//
//   CommandLine cl("r5d init", "DIR", "write a delivered database");
//   cl.addOption("--data-dir", "DIR", "the data folder (default: the program's folder)");
//   cl.addFlag("--pace", "deliver replies at line speed");
//   if (!cl.parse(args, 1, 1)) return cl.exitCode();
//   cl.value("--data-dir", fallback); cl.isSet("--pace"); cl.positional(0);
class CommandLine {
 public:
  CommandLine(QString program, QString arguments, QString description);

  // An option that takes a value; valueName is shown in the help ("DIR").
  void addOption(const QString& name, const QString& valueName, const QString& help);
  // An option without a value.
  void addFlag(const QString& name, const QString& help);

  // Parses args (without the program and subcommand names). False when the
  // caller must end now with exitCode(): after --help or --version (0) or an
  // error (2, already printed).
  bool parse(const QStringList& args, int minPositional, int maxPositional);
  int exitCode() const { return exitCode_; }

  bool isSet(const QString& name) const { return values_.count(name) > 0; }
  QString value(const QString& name, const QString& fallback = {}) const;
  const QStringList& positional() const { return positional_; }
  QString positional(int i) const { return positional_.value(i); }

  // The whole number of an option, from min to max; fallback when not given.
  // False (message and usage printed, exitCode() 2) for anything else.
  bool intValue(const QString& name, int min, int max, int fallback, int* out);

  // Prints "PROGRAM: message" and the usage line to standard error; sets
  // exitCode() to 2 and returns it. For errors found after parse().
  int fail(const QString& message);

  // The usage line after the program name, for when the options alone do not
  // say which of them are needed ("(DIR | --data-dir DIR)"); by default every
  // option in brackets, then the arguments.
  void setSynopsis(const QString& synopsis) { synopsis_ = synopsis; }
  QString usageLine() const;
  void printHelp() const;

 private:
  struct Option {
    QString name, valueName, help;
  };
  const Option* find(const QString& name) const;

  QString program_, arguments_, description_, synopsis_;
  std::vector<Option> options_;
  std::map<QString, QString> values_;
  QStringList positional_;
  int exitCode_ = 0;
};
