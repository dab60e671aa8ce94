/*
 * Helpers for the series tests. A fixture ties a simulated tester on port 1 to the link and
 * database, and can store customer 3 and project 7 with a connection list and open that project.
 * Free functions turn cable text, one "conn/pin conn/pin" pair per line, into simulator cables,
 * connection rows, partner tables and frames.
 */
#include "TestingSupport.h"

#include "cable/TesterAnbindung.h"
#include "testing/Pruefprojekt.h"

LaufFixture::LaufFixture() {
  anbinden(link, *f.db, *f.meldungen);
  port.attach(1, &tester);
  // Comport=1 matches the port the tester was attached to above.
  f.db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1, Pruefzyklen=5");
}

int LaufFixture::giGesendet() const {
  int n = 0;
  for (const auto& w : port.writes)
    if (w.bytes == QByteArray("\x02GI\x03")) ++n;
  return n;
}

int LaufFixture::projektAnlegen(const QString& kunde, const QString& projekt, const QString& text) {
  f.db->exec("INSERT INTO Kunden (Laufnummer, Pruefername, Bemerkungen) VALUES (3, ?, '')", {kunde});
  f.db->exec(
      "INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Kunde, Pruefer, Protokoll, Lieferant, "
      "Adapter, Kabelbezeichnung, Kabelnummer, Auftragsnummer, Pruefzyklen) "
      "VALUES (7, ?, 3, 3, 0, 1, 'Kabelwerk Süd, Halle 2', 'AD-7', 'Steuerkabel \"X\"', 'K-1', 'A-42', 5)",
      {projekt});
  for (const ConnectionRow& r : zeilen(text))
    f.db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (7, ?, ?, ?, ?)",
               {r.Conn1, r.Pin1, r.Conn2, r.Pin2});
  QString fehler;
  const auto p = Pruefprojekt::finden(*f.db, projekt, kunde, &fehler);
  // qFatal ends the whole test process.
  if (!p || !p->oeffnen(*f.db, f.state)) qFatal("project not opened: %s", qPrintable(fehler));
  return p->Projektnummer;
}

sim::Cable kabel(const QString& text) {
  QString error;
  const auto c = sim::parseCable(text, &error);
  if (!c) qFatal("bad cable: %s", qPrintable(error));
  return *c;
}

PartnerTable partner(std::initializer_list<std::pair<int, int>> paare) {
  PartnerTable t = identityPartnerTable();
  // Contacts count from 1: pair {3,5} sets t[2]=5, and every other entry stays the identity.
  for (const auto& [p, q] : paare) t[p - 1] = q;
  return t;
}

QByteArray frameAus(const PartnerTable& t, char marker) {
  QByteArray payload;
  // Each table value is sent as a single byte.
  for (int v : t) payload.append(static_cast<char>(v));
  return sim::SimTester::frame(marker, payload);
}

std::vector<ConnectionRow> zeilen(const QString& text) {
  std::vector<ConnectionRow> rows;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    const QStringList t = line.split(' ', Qt::SkipEmptyParts);
    // Lines that do not have exactly two tokens are skipped.
    if (t.size() != 2) continue;
    const int a = sim::parseContact(t[0]), b = sim::parseContact(t[1]);
    const Contact ca = contactOf(a), cb = contactOf(b);
    rows.push_back(ConnectionRow{b, ca.conn, ca.pin, cb.conn, cb.pin, false});
  }
  return rows;
}
