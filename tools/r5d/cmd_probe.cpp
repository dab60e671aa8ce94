#include <cstdio>

#include "Command.h"
#include "TesterSitzung.h"
#include "common/AppState.h"
#include "link/Hex.h"
#include "link/QtEventPump.h"
#include "link/QtSerialPort.h"
#include "link/TesterLink.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Meldungen.h"

namespace {

// The service technician's first check: open the tester the way the program
// does (port search included, so a port found is stored like the program
// stores it), then ask for its settings.
int runProbe(const QStringList& args) {
  CommandLine cl(QStringLiteral("r5d probe"), QString(),
                 QStringLiteral("Finds and opens the tester as the program does (a port found is stored)\n"
                                "and prints its settings."));
  addDataDirOption(cl);
  addDatabaseOption(cl);
  if (!cl.parse(args, 0, 0)) return cl.exitCode();
  const QString dataDir = dataDirOption(cl);
  // A port found by the search is stored: the session holds the writer's lock.
  TesterSitzung s;
  if (!s.oeffnen(dataDir, "probe", databaseOption(cl))) return 1;
  TesterLink& link = *s.link;
  QtSerialPort& port = *s.port;
  const QByteArray stx(1, Ctl::STX);
  // The only operation of this process: the link is never busy here.
  const TesterBelegung belegung = link.tryAcquire(TesterVorgang::Probe);
  const bool gefunden = link.Schnittstelle_Oeffnen();
  const bool ok = gefunden && link.Befehl_Senden(stx + "IK", 1) && link.Tester_Pruefen();
  if (!ok) {
    // After the program's own message: what the system said about the port.
    if (!port.lastOpenError().isEmpty())
      std::fprintf(stderr, "r5d probe: cannot open %s\n", qPrintable(port.lastOpenError()));
    // Then every port tried, and why it was not the tester.
    if (!gefunden)
      for (const QString& zeile : portversucheText(link.portversuche(), dataDir))
        std::fprintf(stderr, "r5d probe: tried %s\n", qPrintable(zeile));
    port.close();
    return 1;
  }
  const QByteArray settings = Hex_Dekodieren(link.lastReply());
  const auto byte = [&](int i) {
    return i < settings.size() ? static_cast<unsigned char>(settings.at(i)) : 0;
  };
  std::printf("port        %s\n", qPrintable(portText(port.portNumber(), port.adapter(), dataDir)));
  std::printf("cycles      %d\n", byte(0) & 0x7F);
  std::printf("horn        %s\n", byte(0) & 0x80 ? "on" : "off");
  std::printf("language    %s\n", byte(1) & 0x80 ? "English" : "German");
  std::printf("long cable  %s\n", byte(1) & 0x40 ? "on" : "off");
  port.close();
  return 0;
}

}  // namespace

static R5dCommandRegistration probeBefehl(
    "probe",
    "probe [--data-dir DIR] [--database URL]  find and open the tester as the "
    "program does, print its settings",
    runProbe);
