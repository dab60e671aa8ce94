#include "TesterSitzung.h"

#include <QMap>
#include <cstdio>

#include "cable/Kontaktgruppen.h"
#include "store/DataFolder.h"
#include "store/Kabelsuche.h"


bool TesterSitzung::oeffnen(const QString& dataDir, const char* command) {
  db = openDataFolderDatabase(dataDir, command, sink);
  if (!db) return false;
  Kabelsuche::IndexAnlegen(*db);
  state.Datenverzeichnis = dataDir;
  state.Datenbankpfad = databasePath(dataDir);
  state.Sprache = static_cast<std::uint8_t>(db->scalar(QStringLiteral("SELECT Language FROM SystemProperties")).toInt());
  meldungen = std::make_unique<Meldungen>(*db, state, sink);
  port = std::make_unique<QtSerialPort>(dataDir);
  link = std::make_unique<TesterLink>(*db, *meldungen, *port, pump);
  return true;
}

TesterSitzung::~TesterSitzung() {
  link.reset();
  if (port) port->close();
}

QString TesterSitzung::text(const char* deutsch, const char* englisch) const {
  return QString::fromUtf8(state.Sprache == 1 ? deutsch : englisch);
}

void TesterSitzung::fehler(const char* command, const QString& t) const {
  std::fprintf(stderr, "r5d %s: %s\n", command, qPrintable(t));
}

void TesterSitzung::einstellungenDrucken(const Testereinstellungen& e) const {
  std::printf("port        %d (%s)\n", port->portNumber(),
              qPrintable(portDevicePath(port->portNumber(), state.Datenverzeichnis)));
  std::printf("cycles      %d\n", e.Pruefzyklen);
  std::printf("horn        %s\n", e.Hupe ? "on" : "off");
  std::printf("language    %s\n", e.Language == 2 ? "English" : "German");
  std::printf("long cable  %s\n", e.LangeKabel ? "on" : "off");
}

void TesterSitzung::arbeitslisteDrucken() {
  std::vector<ConnectionRow> rows;
  RecordSet rs = db->query(QStringLiteral("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2 FROM Verbindungen_Temp"));
  for (; !rs.eof(); rs.next())
    rows.push_back(ConnectionRow{rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(),
                                 rs.value(4).toInt(), false});
  std::printf("%s", qPrintable(listeAlsText(Kontaktgruppen(rows).sternform())));
}

bool optionenLesen(QStringList args, const QStringList& namen, QMap<QString, QString>& werte, const char* usage) {
  while (!args.isEmpty()) {
    const QString name = args.takeFirst();
    if (!namen.contains(name) || args.isEmpty() || werte.contains(name)) {
      std::fprintf(stderr, "usage: %s\n", usage);
      return false;
    }
    werte[name] = args.takeFirst();
  }
  return true;
}
