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

// What the tester commands share: the data folder's database, messages on
// standard error in the stored language, the port and the link.
struct TesterSitzung {
  ConsoleMessageSink sink;
  std::unique_ptr<Datenbank> db;
  AppState state;
  std::unique_ptr<Meldungen> meldungen;
  std::unique_ptr<QtSerialPort> port;
  QtEventPump pump;
  std::unique_ptr<TesterLink> link;
  TesterAnzeige anzeige;  // no window: nothing to show, the finder offers nothing

  // False (after saying why) when the database cannot be opened.
  bool oeffnen(const QString& dataDir, const char* command);
  ~TesterSitzung();

  // A text of the command itself in the stored language.
  QString text(const char* deutsch, const char* englisch) const;
  void fehler(const char* command, const QString& text) const;

  // The settings as `r5d probe` prints them.
  void einstellungenDrucken(const Testereinstellungen& e) const;
  // The working list, normalised, in the list-file format.
  void arbeitslisteDrucken();
};

// "--name VALUE" options; false (after the usage line) on anything else.
bool optionenLesen(QStringList args, const QStringList& namen, QMap<QString, QString>& werte, const char* usage);
