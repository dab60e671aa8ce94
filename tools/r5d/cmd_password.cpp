
/*
 * Implements the password command. It opens the data folder's store for writing, reads the new
 * password twice from standard input, and stores it for the named tester through
 * PrueferPasswortSetzen. The store is opened before the prompts, so the writer's hold lasts
 * through the typing. A read problem, two differing entries or a refusal from the store ends the
 * command with 1.
 */
#include <cstdio>

#include "Command.h"
#include "SecretInput.h"
#include "admin/PrueferPasswort.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"

namespace {

int runPassword(const QStringList& args) {
  CommandLine cl(
      QStringLiteral("r5d password"), QStringLiteral("NAME"),
      QStringLiteral("Sets the password of tester NAME. The new password is read twice from standard\n"
                     "input (not echoed on a terminal), at most 10 characters."));
  addDataDirOption(cl);
  addDatabaseOption(cl);
  // Exactly one positional argument, the tester's name.
  if (!cl.parse(args, 1, 1)) return cl.exitCode();
  const QString name = cl.positional(0);
  ConsoleMessageSink sink;
  // Held until the new hash is stored: the program must not compact the file underneath.
  auto db = openDataFolderStoreForWriting(dataDirOption(cl), databaseOption(cl), "password", sink);
  if (!db) return 1;
  QString first, second;
  SecretLine gelesen = readSecretLine("New password: ", &first);
  // The second line is read only after the first one succeeded, so gelesen keeps the first
  // failure.
  if (gelesen == SecretLine::Read) gelesen = readSecretLine("Repeat password: ", &second);
  if (gelesen == SecretLine::TooLong) {
    std::fprintf(stderr, "r5d password: a line longer than %d bytes; nothing changed\n", MaxSecretLineBytes);
    return 1;
  }
  if (gelesen == SecretLine::NotUtf8) {
    std::fprintf(stderr, "r5d password: the password is not valid UTF-8 text; nothing changed\n");
    return 1;
  }
  // Any other result, such as input that ends before both lines are read.
  if (gelesen != SecretLine::Read) {
    std::fprintf(stderr, "r5d password: the password must be given twice\n");
    return 1;
  }
  if (first != second) {
    std::fprintf(stderr, "r5d password: the two entries differ; nothing changed\n");
    return 1;
  }
  QString error;
  // The error text comes from PrueferPasswortSetzen and is printed as it is.
  if (!PrueferPasswortSetzen(db->gemeinsam(), name, first, &error)) {
    std::fprintf(stderr, "r5d password: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("password of '%s' changed\n", qPrintable(name));
  return 0;
}

}  // namespace

static R5dCommandRegistration passwordBefehl(
    "password",
    "password [--data-dir DIR] [--database URL] NAME   set the password of "
    "tester NAME (read twice from standard input)",
    runPassword);
