#include <gtest/gtest.h>

#include <QtGlobal>

#include "cable/TesterAnbindung.h"
#include "link/Frames.h"
#include "link/LinkTestSupport.h"
#include "sim/SimTester.h"
#include "store/Datenbank.h"
#include "store/Einstellungen.h"
#include "store/Messzeilen.h"
#include "support/TestSupport.h"

namespace {

using T = Messzeilen::Tabelle;

// Every column of every row with its storage class, in row order: what a
// reader of the file sees.
QStringList gespeichert(Datenbank& db, const QString& tabelle) {
  QStringList out;
  RecordSet rs = db.query(
      "SELECT Laufnummer, typeof(Laufnummer), Conn1, typeof(Conn1), Pin1, typeof(Pin1), Conn2, "
      "typeof(Conn2), Pin2, typeof(Pin2), ColorRed, typeof(ColorRed) FROM " +
      tabelle + " ORDER BY rowid");
  for (; !rs.eof(); rs.next()) {
    QStringList row;
    for (int i = 0; i < 12; ++i) row << rs.value(i).toString();
    out << row.join(',');
  }
  return out;
}

// The rows of a reading are stored exactly as the tester's rows always were:
// the same values and storage classes as the literal statements
// "INSERT INTO t values(p,1,q,2,q-96,0)" give, in the same order.
TEST(Messzeilen, ReadingIsStoredAsTheLiteralStatementsStoredIt) {
  PartnerTable t = identityPartnerTable();
  t[20 - 1] = 5;
  t[99 - 1] = 5;
  t[120 - 1] = 5;
  t[192 - 1] = 97;
  t[10 - 1] = 110;  // a connector-1 point naming a connector-2 partner
  t[30 - 1] = 0;    // out of range: no row
  t[31 - 1] = 255;
  const QStringList literal{"values(110,1,10,2,110-96,0)", "values(20,1,5,1,20,0)",
                            "values(99,1,5,2,99-96,0)", "values(120,1,5,2,120-96,0)",
                            "values(192,2,97-96,2,192-96,0)"};
  DbFixture f;
  for (const auto& [tabelle, name] :
       {std::pair{T::Aktuell, "Verbindungen_Aktuell"}, std::pair{T::Wackelkontakte, "Wackelkontakte"},
        std::pair{T::Arbeitsliste, "Verbindungen_Temp"}}) {
    SCOPED_TRACE(name);
    for (const QString& v : literal) ASSERT_TRUE(f.db->exec(QStringLiteral("INSERT INTO ") + name + " " + v));
    const QStringList erwartet = gespeichert(*f.db, name);
    ASSERT_EQ(erwartet.size(), literal.size());
    ASSERT_TRUE(Messzeilen(*f.db).ersetzen(tabelle, connectionRows(t)));
    EXPECT_EQ(gespeichert(*f.db, name), erwartet);
    // Appending adds behind what is there.
    ASSERT_TRUE(Messzeilen(*f.db).anhaengen(tabelle, {connectionRow(100, 100)}));
    EXPECT_EQ(gespeichert(*f.db, name).size(), literal.size() + 1);
    EXPECT_EQ(gespeichert(*f.db, name).last(),
              "100,integer,2,integer,4,integer,2,integer,4,integer,0,integer");
    ASSERT_TRUE(Messzeilen(*f.db).leeren(tabelle));
    EXPECT_TRUE(gespeichert(*f.db, name).isEmpty());
  }
  // Each call touched its own table only.
  EXPECT_TRUE(gespeichert(*f.db, "Verbindungen_Soll").isEmpty());
  EXPECT_TRUE(f.sink.shown.empty());
}

// Every point reports the point `shift` further on: each shift stores 192
// pairs, each exactly the row connectionRow names.
TEST(Messzeilen, EveryPairIsStoredAsItsRow) {
  DbFixture f;
  Messzeilen zeilen(*f.db);
  for (int shift = 1; shift < TestPoints; ++shift) {
    PartnerTable t{};
    for (int p = 1; p <= TestPoints; ++p) t[p - 1] = (p - 1 + shift) % TestPoints + 1;
    ASSERT_TRUE(zeilen.ersetzen(T::Aktuell, connectionRows(t)));
    std::vector<ConnectionRow> rows;
    RecordSet rs = f.db->query("SELECT * FROM Verbindungen_Aktuell ORDER BY rowid");
    for (; !rs.eof(); rs.next())
      rows.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(),
                      rs.value(4).toInt(), rs.value(5).toBool()});
    ASSERT_EQ(rows, connectionRows(t)) << shift;
  }
}

// Inside a transaction that fails later, nothing of the rows stays.
TEST(Messzeilen, RowsGoWithTheCallersTransaction) {
  DbFixture f;
  ASSERT_TRUE(Messzeilen(*f.db).anhaengen(T::Arbeitsliste, {connectionRow(3, 4)}));
  EXPECT_FALSE(f.db->transaction([&] {
    return Messzeilen(*f.db).ersetzen(T::Arbeitsliste, {connectionRow(5, 6), connectionRow(7, 8)}) && false;
  }));
  EXPECT_EQ(gespeichert(*f.db, "Verbindungen_Temp"),
            QStringList{"3,integer,1,integer,4,integer,1,integer,3,integer,0,integer"});
}

// What the link reports becomes the box it always was.
TEST(TesterAnbindung, LinkMessagesShowTheirBoxes) {
  struct Fall {
    LinkMeldung meldung;
    int nummer, titel;
    const char* text;
  };
  const Fall faelle[] = {
      {LinkMeldung::Kommunikationsfehler, -1, -1, "Communication-Error"},
      {LinkMeldung::TesterNichtBereit, 28, 42, nullptr},
      {LinkMeldung::KeinTesterGefunden, 26, 42, nullptr},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.nummer);
    DbFixture f;
    linkMeldungZeigen(*f.meldungen, fall.meldung);
    ASSERT_EQ(f.sink.shown.size(), 1u);
    const MessageBoxRequest& box = f.sink.shown[0];
    EXPECT_EQ(box.messageNumber, fall.nummer);
    EXPECT_EQ(box.titleNumber, fall.titel);
    EXPECT_EQ(box.flags, MsgFlags::Critical);
    if (fall.text) {
      EXPECT_EQ(box.text, fall.text);
      EXPECT_EQ(box.title, fall.text);
    } else {
      const MessageBoxRequest lokal = f.meldungen->request(fall.nummer, fall.titel, MsgFlags::Critical);
      EXPECT_FALSE(lokal.text.isEmpty());
      EXPECT_EQ(box.text, lokal.text);
      EXPECT_EQ(box.title, lokal.title);
    }
  }
}

// A tied link opens the port stored at the moment it opens, and the port its
// search finds is stored for the next start; the search switch stays.
TEST(TesterAnbindung, LinkOpensTheStoredPortAndStoresTheOneItFinds) {
  DbFixture f;
  FakeEventPump pump;
  SimulatedPort port{pump};
  sim::SimTester tester;
  TesterLink link{port, pump};
  anbinden(link, *f.db, *f.meldungen);

  port.attach(6, &tester);
  ASSERT_TRUE(Einstellungen::portSpeichern(*f.db, true, 2));
  ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.opened, (std::vector<int>{2, 1, 2, 3, 4, 5, 6}));
  auto e = Einstellungen::laden(*f.db);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Comport, 6);
  EXPECT_TRUE(e->ComAutomatisch);

  // Changed behind the link's back: the next open follows the row.
  ASSERT_TRUE(Einstellungen::portSpeichern(*f.db, false, 4));
  port.opened.clear();
  EXPECT_FALSE(link.Schnittstelle_Oeffnen());
  EXPECT_EQ(port.opened, std::vector<int>{4});
  EXPECT_EQ(f.sink.numbers(), std::vector<int>{26});
  e = Einstellungen::laden(*f.db);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Comport, 4);
  EXPECT_FALSE(e->ComAutomatisch);
}

// An adapter the search finds is stored by its by-id name and tried first by
// the next link (the next start), the stored port number kept; a numbered
// port found later forgets it. A choice of the port menu stores the same way.
TEST(TesterAnbindung, TheAdapterFoundIsStoredAndTriedFirstAtTheNextStart) {
  const QString adapter = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
  DbFixture f;
  FakeEventPump pump;
  sim::SimTester tester;
  ASSERT_TRUE(Einstellungen::portSpeichern(*f.db, true, 3));
  {
    SimulatedPort port{pump};
    TesterLink link{port, pump};
    anbinden(link, *f.db, *f.meldungen);
    port.plugAdapter(adapter, &tester);
    ASSERT_TRUE(link.Schnittstelle_Oeffnen());
    EXPECT_EQ(port.tried.size(), 18u);
  }
  auto e = Einstellungen::laden(*f.db);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ComAdapter, adapter);
  EXPECT_EQ(e->Comport, 3);
  EXPECT_TRUE(e->ComAutomatisch);
  EXPECT_EQ(portEinstellungen(*f.db), (PortEinstellungen{3, true, adapter}));

  {
    SimulatedPort port{pump};
    TesterLink link{port, pump};
    anbinden(link, *f.db, *f.meldungen);
    port.plugAdapter(adapter, &tester);
    ASSERT_TRUE(link.Schnittstelle_Oeffnen());
    EXPECT_EQ(port.tried, std::vector<QString>{adapter});

    // The tester moved to port 2: the number is stored, the adapter forgotten.
    port.close();
    port.unplugAdapter(adapter);
    port.attach(2, &tester);
    ASSERT_TRUE(link.Schnittstelle_Oeffnen());
  }
  e = Einstellungen::laden(*f.db);
  EXPECT_EQ(e->Comport, 2);
  EXPECT_TRUE(e->ComAdapter.isEmpty());

  ASSERT_TRUE(Einstellungen::adapterSpeichern(*f.db, false, adapter));
  EXPECT_EQ(portEinstellungen(*f.db), (PortEinstellungen{2, false, adapter}));
  ASSERT_TRUE(Einstellungen::portSpeichern(*f.db, false, 4));
  EXPECT_EQ(portEinstellungen(*f.db), (PortEinstellungen{4, false}));
  EXPECT_TRUE(f.sink.shown.empty());
}

// Without a settings row the link tries the delivered ports: port 1, then the
// search.
TEST(TesterAnbindung, NoSettingsRowMeansPortOneAndTheSearch) {
  DbFixture f;
  ASSERT_TRUE(f.db->exec("DELETE FROM SystemProperties"));
  EXPECT_EQ(portEinstellungen(*f.db), (PortEinstellungen{1, true}));
  ASSERT_TRUE(Einstellungen::portSpeichern(*f.db, false, 9));  // no row: changes nothing
  EXPECT_EQ(portEinstellungen(*f.db), (PortEinstellungen{1, true}));
}

// Waiting inside a transaction would let a click handled during the wait
// join it: an assertion in a debug build, a critical log line otherwise.
TEST(TesterAnbindung, WaitingInsideADatabaseTransactionIsAnError) {
  DbFixture f;
  FakeEventPump pump;
  pump.setTransactionProbe([&] { return f.db->inTransaction(); });
  pump.setTickTimerEnabled(true);
  pump.waitForEvents();  // no transaction: fine
#ifdef QT_NO_DEBUG
  static std::vector<QString> critical;
  critical.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtCriticalMsg) critical.push_back(m);
      });
  f.db->transaction([&] {
    pump.waitForEvents();
    return true;
  });
  qInstallMessageHandler(previous);
  ASSERT_EQ(critical.size(), 1u);
  EXPECT_TRUE(critical[0].contains("transaction"));
#else
  EXPECT_DEATH(f.db->transaction([&] {
    pump.waitForEvents();
    return true;
  }),
               "transaction");
#endif
}

}  // namespace
