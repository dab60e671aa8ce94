#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "Command.h"
#include "cable/TesterAnzeige.h"
#include "common/AppState.h"
#include "common/Contact.h"
#include "link/Parameterbefehl.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"

// What the tester commands share: the data folder's store (its local file
// and, with a server, the shared data), messages on standard error in the
// stored language, the port and the link.
struct TesterSitzung {
  ConsoleMessageSink sink;
  WritableStore writable;          // the data folder's lock and the store
  Datenbank* db = nullptr;         // the bench's own: working lists, settings row
  Datenbank* gemeinsam = nullptr;  // projects, testers, records, messages
  AppState state;
  std::unique_ptr<Meldungen> meldungen;
  std::unique_ptr<QtSerialPort> port;
  QtEventPump pump;
  std::unique_ptr<TesterLink> link;
  TesterAnzeige anzeige;  // no window: nothing to show, the finder offers nothing

  // False (after saying why) when the database cannot be opened. `url`:
  // --database, empty for the folder's datenbank.ini or the local file.
  bool oeffnen(const QString& dataDir, const char* command, const QString& url = {});
  // Both databases, for the classes that work on shared data and the bench's own.
  Datenbanken beide() const { return Datenbanken(*gemeinsam, *db); }
  ~TesterSitzung();

  // A text of the command itself in the stored language.
  QString text(const char* deutsch, const char* englisch) const;
  void fehler(const char* command, const QString& text) const;

  // The settings as `r5d probe` prints them.
  void einstellungenDrucken(const Testereinstellungen& e) const;
  // The working list, normalised, in the list-file format.
  void arbeitslisteDrucken();
};

// How the commands name a port: "3 (/dev/ttyS2)" for a numbered port, the
// adapter's path and the device behind it for an adapter
// ("/dev/serial/by-id/usb-FTDI_... (/dev/ttyUSB0)").
QString portText(int nummer, const QString& adapter, const QString& dataDir);
// The ports the last search tried and what came of each, one line apiece
// ("COM1 (/dev/ttyS0): cannot open: Permission denied").
QStringList portversucheText(const std::vector<Portversuch>& versuche, const QString& dataDir);

// "--name VALUE" options with the conventions of every r5d command (--help,
// --version, a usage error ends with exit 2). -1 when the command goes on,
// otherwise its exit code.
int optionenLesen(const QStringList& args, const QStringList& namen, QMap<QString, QString>& werte,
                  const char* usage);
