/*
 * Declares options and flags, parses arguments against them and reports failures in one place. The
 * constructor registers --help and --version, and addOption and addFlag append to options_, an
 * empty valueName marking a flag. parse fills values_ and positional_. fail prints the message
 * with the usage line and sets exit code 2, so callers return exitCode() after a false result;
 * help and version also make parse return false, with exit code 0. value and intValue then read
 * what parse stored.
 */
#include "CommandLine.h"

#include <cstdio>

CommandLine::CommandLine(QString program, QString arguments, QString description)
    : program_(std::move(program)), arguments_(std::move(arguments)), description_(std::move(description)) {
  addFlag(QStringLiteral("--help"), QStringLiteral("show this help and end"));
  addFlag(QStringLiteral("--version"), QStringLiteral("show the version and end"));
}

void CommandLine::addOption(const QString& name, const QString& valueName, const QString& help) {
  options_.push_back({name, valueName, help});
}

void CommandLine::addFlag(const QString& name, const QString& help) { options_.push_back({name, {}, help}); }

// Linear search where the first match wins, so a second option of the same name is never found.
const CommandLine::Option* CommandLine::find(const QString& name) const {
  for (const Option& o : options_)
    if (o.name == name) return &o;
  return nullptr;
}

QString CommandLine::usageLine() const {
  QString line = QStringLiteral("usage: ") + program_;
  // A set synopsis_ replaces the generated list of options.
  if (!synopsis_.isEmpty()) return line + QLatin1Char(' ') + synopsis_;
  for (const Option& o : options_) {
    if (o.name == QLatin1String("--help") || o.name == QLatin1String("--version")) continue;
    line += QStringLiteral(" [") + o.name + (o.valueName.isEmpty() ? QString() : QLatin1Char(' ') + o.valueName) +
            QLatin1Char(']');
  }
  if (!arguments_.isEmpty()) line += QLatin1Char(' ') + arguments_;
  return line;
}

void CommandLine::printHelp() const {
  std::printf("%s\n", qPrintable(usageLine()));
  if (!description_.isEmpty()) std::printf("\n%s\n", qPrintable(description_));
  std::printf("\noptions:\n");
  for (const Option& o : options_) {
    const QString head = o.name + (o.valueName.isEmpty() ? QString() : QLatin1Char(' ') + o.valueName);
    // Names with their value are padded to 22 columns so the help texts line up.
    std::printf("  %-22s %s\n", qPrintable(head), qPrintable(o.help));
  }
}

int CommandLine::fail(const QString& message) {
  std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(program_), qPrintable(message), qPrintable(usageLine()));
  exitCode_ = 2;
  return exitCode_;
}

bool CommandLine::parse(const QStringList& args, int minPositional, int maxPositional) {
  values_.clear();
  positional_.clear();
  bool optionsEnded = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // A lone "-" is positional, and after "--" every argument is, so "-- --x" gives the positional
    // "--x".
    if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
      positional_ << a;
      continue;
    }
    if (a == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    const qsizetype eq = a.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? a : a.left(eq);
    // "-h" is the only short alias.
    const Option* o = find(name == QLatin1String("-h") ? QStringLiteral("--help") : name);
    if (!o) {
      fail(QStringLiteral("unknown option '%1'").arg(name));
      return false;
    }
    if (o->valueName.isEmpty()) {
      if (eq >= 0) {
        fail(QStringLiteral("%1 takes no value").arg(o->name));
        return false;
      }
      values_[o->name] = QString();
    } else {
      // The value comes from "--port=3" or from the next argument, even one starting with '-':
      // "--cable --pace" gives the cable "--pace". An empty value such as "--port=" fails.
      const QString v = eq >= 0 ? a.mid(eq + 1) : i + 1 < args.size() ? args[++i] : QString();
      if (v.isEmpty()) {
        fail(QStringLiteral("%1 needs a value (%1 %2)").arg(o->name, o->valueName));
        return false;
      }
      // A repeated option keeps its last value.
      values_[o->name] = v;
    }
  }
  // Help is checked after the whole list, so an unknown option still fails first; help wins over
  // version.
  if (isSet(QStringLiteral("--help"))) {
    printHelp();
    exitCode_ = 0;
    return false;
  }
  if (isSet(QStringLiteral("--version"))) {
    // Only the first word of the program name is printed: "r5d NAME" gives "r5d".
    std::printf("%s %s\n", qPrintable(program_.section(QLatin1Char(' '), 0, 0)), R5D_VERSION);
    exitCode_ = 0;
    return false;
  }
  // A negative maxPositional means no upper limit.
  if (positional_.size() < minPositional || (maxPositional >= 0 && positional_.size() > maxPositional)) {
    fail(positional_.size() < minPositional ? QStringLiteral("missing argument")
                                            : QStringLiteral("unexpected argument '%1'").arg(positional_.last()));
    return false;
  }
  return true;
}

QString CommandLine::value(const QString& name, const QString& fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

bool CommandLine::intValue(const QString& name, int min, int max, int fallback, int* out) {
  if (!isSet(name)) {
    *out = fallback;
    return true;
  }
  bool ok = false;
  const int v = value(name).toInt(&ok);
  // A non-number or a value out of range fails, e.g. "--port 17" with 1 to 16 gives "--port must
  // be a whole number from 1 to 16".
  if (!ok || v < min || v > max) {
    fail(QStringLiteral("%1 must be a whole number from %2 to %3").arg(name).arg(min).arg(max));
    return false;
  }
  *out = v;
  return true;
}
