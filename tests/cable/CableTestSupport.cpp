/*
 * Implements TesterFixture's helpers and two free builders for connection rows and simulated
 * cables. The constructor wires the link to the database and messages, pins the configured port to
 * 1 and attaches the simulated tester there, so a test can talk to the tester straight away.
 * befehle turns the port's recorded writes into bare command names and anzahl counts one of them.
 * zeilen reads a connection table back in contact order, while projekt and kunde insert rows to
 * test against; rows and cableOf turn contact pairs into rows and rows into a simulated cable.
 */
#include "CableTestSupport.h"

#include <algorithm>

#include "cable/TesterAnbindung.h"

TesterFixture::TesterFixture() {
  anbinden(link, *db, *meldungen);
  // Automatic port search off and port 1 match the attach below, so the link talks only to the
  // simulated tester.
  db->exec("UPDATE SystemProperties SET ComAutomatisch=0, Comport=1");
  port.attach(1, &tester);
}

std::vector<QByteArray> TesterFixture::befehle() const {
  std::vector<QByteArray> out;
  for (const auto& w : port.writes) {
    QByteArray b = w.bytes;
    // At most one STX (2) at the start and one ETX (3) at the end are removed.
    if (b.startsWith(char(2))) b.remove(0, 1);
    if (b.endsWith(char(3))) b.chop(1);
    // Parameter commands are one letter; the two-letter commands have no digits.
    if (!b.isEmpty() && (b[0] == 'A' || b[0] == 'B' || b[0] == 'F')) b.truncate(1);
    out.push_back(b);
  }
  return out;
}

int TesterFixture::anzahl(const QByteArray& befehl) const {
  const auto b = befehle();
  // Counts whole stripped commands, so anzahl("A") covers every A parameter write.
  return static_cast<int>(std::count(b.begin(), b.end(), befehl));
}

std::vector<ConnectionRow> TesterFixture::zeilen(const QString& tabelle) {
  std::vector<ConnectionRow> out;
  // The table name is spliced into the SQL text; sorting by both contacts makes the result
  // independent of insertion order.
  RecordSet rs = db->query("SELECT Laufnummer, Conn1, Pin1, Conn2, Pin2, ColorRed FROM " + tabelle +
                           " ORDER BY Conn1, Pin1, Conn2, Pin2");
  for (; !rs.eof(); rs.next())
    out.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(),
                   rs.value(4).toInt(), rs.value(5).toInt() != 0});
  return out;
}

int TesterFixture::projekt(int nr, const QString& name, int kunde, const std::vector<ConnectionRow>& r,
                           bool protokoll) {
  // The customer number goes into Verzeichnis, the column the other tests fill with a customer's
  // Laufnummer.
  db->exec("INSERT INTO Projekte (Projektnummer, Projektname, Verzeichnis, Protokoll) VALUES (?, ?, ?, ?)",
           {nr, name, kunde, int(protokoll)});
  for (const auto& c : r)
    db->exec("INSERT INTO Verbindungen (Projektnummer, Conn1, Pin1, Conn2, Pin2) VALUES (?, ?, ?, ?, ?)",
             {nr, c.Conn1, c.Pin1, c.Conn2, c.Pin2});
  return nr;
}

void TesterFixture::kunde(int nr, const QString& name) {
  db->exec("INSERT INTO Kunden (Laufnummer, Pruefername) VALUES (?, ?)", {nr, name});
}

std::vector<ConnectionRow> rows(std::initializer_list<std::pair<Contact, Contact>> pairs) {
  std::vector<ConnectionRow> out;
  for (const auto& [a, b] : pairs) out.push_back({testPoint(b), a.conn, a.pin, b.conn, b.pin, false});
  return out;
}

sim::Cable cableOf(const std::vector<ConnectionRow>& r) {
  sim::Cable c;
  // Each row joins the test points of its two contacts in the simulated cable.
  for (const auto& x : r) c.connect(testPoint(x.Conn1, x.Pin1), testPoint(x.Conn2, x.Pin2));
  return c;
}
