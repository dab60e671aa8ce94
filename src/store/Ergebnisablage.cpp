#include "store/Ergebnisablage.h"

#include <QSqlQuery>
#include <QUuid>
#include <vector>

#include "store/Datenbank.h"
#include "store/Messungen.h"
#include "store/Speicher.h"

namespace {

// The queue of the bench's local file: one row per result the server has not
// got yet, in the order the cables were judged (Lfd).
constexpr const char* Warteschlange =
    "CREATE TABLE IF NOT EXISTS Ergebniswarteschlange ("
    " Lfd INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Schluessel TEXT NOT NULL UNIQUE,"
    " MitMessung INTEGER NOT NULL,"
    " VerbindungsFehler INTEGER NOT NULL DEFAULT 0,"
    " WackelkontaktFehler INTEGER NOT NULL DEFAULT 0,"
    " Datum TEXT NOT NULL DEFAULT '',"
    " Uhrzeit TEXT NOT NULL DEFAULT '',"
    " Projektnummer INTEGER NOT NULL DEFAULT 0,"
    " Projektname TEXT NOT NULL DEFAULT '',"
    " Kunde TEXT NOT NULL DEFAULT '',"
    " Pruefer TEXT NOT NULL DEFAULT '',"
    " Platz TEXT NOT NULL DEFAULT '',"
    " Serie TEXT NOT NULL DEFAULT '',"
    " Folge INTEGER NOT NULL DEFAULT 0,"
    " Zeit TEXT NOT NULL,"
    " Urteil INTEGER NOT NULL,"
    " Detail TEXT NOT NULL DEFAULT '')";

constexpr const char* Spalten =
    "Schluessel, MitMessung, VerbindungsFehler, WackelkontaktFehler, Datum, Uhrzeit, Projektnummer, "
    "Projektname, Kunde, Pruefer, Platz, Serie, Folge, Zeit, Urteil, Detail";

// As the history stores it: local time with seconds, no zone.
constexpr const char* ZeitFormat = "yyyy-MM-ddTHH:mm:ss";

QString wert(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

struct Eintrag {
  qint64 lfd = 0;
  Ergebnisablage::Satz satz;
};

}  // namespace

Ergebnisablage::Ergebnisablage(Speicher& speicher) : Ergebnisablage(speicher.gemeinsam(), speicher.lokal()) {}

bool Ergebnisablage::anlegen(Datenbank& lokal) {
  if (lokal.istServer()) return false;
  return lokal.exec(QString::fromLatin1(Warteschlange));
}

QString Ergebnisablage::neuerSchluessel() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

Ergebnisablage::Lieferung Ergebnisablage::schreiben(const Satz& s, int* nr) {
  if (gemeinsam_.istServer()) {
    // The key first: a result the server holds already is left as it is.
    int neu = 0;
    if (!gemeinsam_.eachRow(QStringLiteral("INSERT INTO Ergebnisschluessel (Schluessel) VALUES (?) "
                                           "ON CONFLICT (Schluessel) DO NOTHING RETURNING Schluessel"),
                            {s.schluessel}, [&](const QSqlQuery&) { ++neu; }))
      return Lieferung::Fehler;
    if (neu == 0) return Lieferung::SchonDa;
  }
  if (s.mitMessung) {
    *nr = Messungen(gemeinsam_, s.ergebnis.platz)
              .anlegen(s.ergebnis.projektNr, s.verbindungsFehler, s.wackelkontaktFehler, s.datum, s.uhrzeit);
    if (*nr == 0) return Lieferung::Fehler;
  }
  return Pruefergebnisse(gemeinsam_).eintragen(s.ergebnis) ? Lieferung::Neu : Lieferung::Fehler;
}

void Ergebnisablage::kundeNachtragen(Pruefergebnisse::Ergebnis& e) {
  // Judged while the customer could not be read (the server was away when
  // the series began): the project's customer, as the series would have
  // read it.
  if (!e.kunde.isEmpty() || e.projektNr <= 0) return;
  const QVariant k = gemeinsam_.scalar(QStringLiteral("SELECT k.Pruefername FROM Projekte p JOIN Kunden k ON "
                                                      "k.Laufnummer = p.Verzeichnis WHERE p.Projektnummer = ?"),
                                       {e.projektNr});
  if (k.isValid() && !k.isNull()) e.kunde = k.toString();
}

Ergebnisablage::Abgelegt Ergebnisablage::ablegen(const Satz& satz) {
  Abgelegt a;
  Satz s = satz;
  if (s.schluessel.isEmpty()) s.schluessel = neuerSchluessel();
  if (!gemeinsam_.istServer()) {
    // The local file: as always, no key and no queue. A failure (a write
    // lock held past the busy timeout, a full disk) is the caller's to tell:
    // the verdict was not kept.
    const bool vorher = gemeinsam_.setStumm(true);
    int nr = 0;
    if (gemeinsam_.transaction([&] { return schreiben(s, &nr) == Lieferung::Neu; },
                               Datenbank::Sperre::Sofort)) {
      a.ablage = Ablage::Gespeichert;
      a.nr = nr;
    } else {
      a.grund = gemeinsam_.lastError();
    }
    gemeinsam_.setStumm(vorher);
    return a;
  }
  if (!gemeinsam_.verbindungVerloren()) {
    // Whatever happens on the server, the bench keeps the result: the
    // caller tells the operator in their language, no database box.
    const bool vorher = gemeinsam_.setStumm(true);
    int nr = 0;
    Lieferung l = Lieferung::Fehler;
    const bool ok = gemeinsam_.transaction([&] {
      l = schreiben(s, &nr);
      return l != Lieferung::Fehler;
    });
    if (!ok) {
      a.grund = gemeinsam_.lastError();
      // A failure at BEGIN or on the way may come from a connection that
      // libpq still holds open: asked once more, outside the transaction.
      gemeinsam_.erreichbar();
    }
    gemeinsam_.setStumm(vorher);
    if (ok) {
      a.ablage = Ablage::Gespeichert;
      a.nr = l == Lieferung::Neu ? nr : 0;
      return a;
    }
    a.verbindungVerloren = gemeinsam_.verbindungVerloren();
  } else {
    a.grund = gemeinsam_.verlustGrund();
  }
  // The server may have committed before the connection broke: the key
  // makes the later delivery skip it then. A statement the server refused
  // while it answers stays queued as well: kept, and told at each hand-in.
  const bool vorher = lokal_.setStumm(true);
  if (einreihen(s))
    a.ablage = Ablage::Warteschlange;
  else
    a.grund = lokal_.lastError();
  lokal_.setStumm(vorher);
  return a;
}

Ergebnisablage::Lage Ergebnisablage::lage() {
  Lage l;
  if (!gemeinsam_.istServer()) return l;
  l.server = true;
  l.getrennt = gemeinsam_.verbindungVerloren();
  l.ort = gemeinsam_.path();
  l.grund = l.getrennt ? gemeinsam_.verlustGrund() : QString();
  l.wartend = wartend();
  return l;
}

Ergebnisablage::Lage Ergebnisablage::pflegen() {
  if (!gemeinsam_.istServer() || gemeinsam_.inTransaction() || lokal_.inTransaction()) return lage();
  const bool vorher = gemeinsam_.setStumm(true);
  Lage l;
  l.server = true;
  l.ort = gemeinsam_.path();
  // A connection that went quiet (the server restarted while the bench was
  // idle) is found here, not by the operator's next click.
  if (!gemeinsam_.verbindungVerloren()) gemeinsam_.erreichbar();
  if (gemeinsam_.verbindungVerloren()) {
    QString fehler;
    if (gemeinsam_.wiederverbinden(&fehler)) {
      l.wiederverbunden = true;
      meldungstexteSpiegeln();
    } else {
      l.getrennt = true;
      l.grund = gemeinsam_.verlustGrund().isEmpty() ? fehler : gemeinsam_.verlustGrund();
    }
  }
  if (!l.getrennt && wartend() > 0) {
    QString fehler;
    l.nachgereicht = nachreichen(&fehler);
    if (!fehler.isEmpty()) {
      l.grund = fehler;
      l.getrennt = gemeinsam_.verbindungVerloren();
    }
  }
  gemeinsam_.setStumm(vorher);
  l.wartend = wartend();
  return l;
}

bool Ergebnisablage::meldungstexteSpiegeln() {
  if (!gemeinsam_.istServer() || &gemeinsam_ == &lokal_) return false;
  // The texts of the boxes stay readable while the server is away: the
  // bench's file holds the server's copy, refreshed at each connection.
  struct Tabelle {
    const char* lesen;
    const char* loeschen;
    const char* schreiben;
  };
  const Tabelle tabellen[] = {
      {"SELECT MessageNumber, MessageD, MessageE FROM Messages", "DELETE FROM Messages",
       "INSERT INTO Messages (MessageNumber, MessageD, MessageE) VALUES (?, ?, ?)"},
      {"SELECT TitelNumber, TitelD, TitelE FROM Titels", "DELETE FROM Titels",
       "INSERT INTO Titels (TitelNumber, TitelD, TitelE) VALUES (?, ?, ?)"},
  };
  std::vector<std::vector<QVariantList>> gelesen;
  for (const Tabelle& t : tabellen) {
    std::vector<QVariantList> zeilen;
    if (!gemeinsam_.eachRow(QString::fromLatin1(t.lesen), {}, [&](const QSqlQuery& q) {
          zeilen.push_back({q.value(0), q.value(1), q.value(2)});
        }))
      return false;
    // A server without texts leaves the bench's own.
    if (zeilen.empty()) return false;
    gelesen.push_back(std::move(zeilen));
  }
  return lokal_.transaction([&] {
    for (std::size_t i = 0; i < std::size(tabellen); ++i) {
      if (!lokal_.exec(QString::fromLatin1(tabellen[i].loeschen))) return false;
      Datenbank::Anweisung ins = lokal_.vorbereiten(QString::fromLatin1(tabellen[i].schreiben));
      for (const QVariantList& z : gelesen[i])
        if (!ins.exec(z)) return false;
    }
    return true;
  });
}

bool Ergebnisablage::einreihen(const Satz& s) {
  const Pruefergebnisse::Ergebnis& e = s.ergebnis;
  if (!e.zeit.isValid()) return false;
  return lokal_.exec(
      QStringLiteral("INSERT INTO Ergebniswarteschlange (") + QLatin1String(Spalten) +
          QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      {s.schluessel, int(s.mitMessung), int(s.verbindungsFehler), int(s.wackelkontaktFehler), wert(s.datum),
       wert(s.uhrzeit), e.projektNr, wert(e.projekt), wert(e.kunde), wert(e.pruefer), wert(e.platz),
       wert(e.serie), e.folge, e.zeit.toString(ZeitFormat), int(e.urteil), wert(e.detail)});
}

int Ergebnisablage::wartend() {
  if (!gemeinsam_.istServer()) return 0;
  return lokal_.scalar(QStringLiteral("SELECT COUNT(*) FROM Ergebniswarteschlange")).toInt();
}

int Ergebnisablage::nachreichen(QString* fehler) {
  if (!gemeinsam_.istServer() || wartend() == 0) return 0;
  if (gemeinsam_.verbindungVerloren() && !gemeinsam_.wiederverbinden(fehler)) return 0;
  int geliefert = 0;
  qint64 nach = 0;
  for (;;) {
    std::vector<Eintrag> stapel;
    const bool gelesen =
        lokal_.eachRow(QStringLiteral("SELECT Lfd, ") + QLatin1String(Spalten) +
                           QStringLiteral(" FROM Ergebniswarteschlange WHERE Lfd > ? ORDER BY Lfd LIMIT ?"),
                       {nach, stapelgroesse > 0 ? stapelgroesse : 1}, [&](const QSqlQuery& q) {
                         Eintrag t;
                         t.lfd = q.value(0).toLongLong();
                         Satz& s = t.satz;
                         s.schluessel = q.value(1).toString();
                         s.mitMessung = q.value(2).toInt() != 0;
                         s.verbindungsFehler = q.value(3).toInt() != 0;
                         s.wackelkontaktFehler = q.value(4).toInt() != 0;
                         s.datum = q.value(5).toString();
                         s.uhrzeit = q.value(6).toString();
                         Pruefergebnisse::Ergebnis& e = s.ergebnis;
                         e.projektNr = q.value(7).toInt();
                         e.projekt = q.value(8).toString();
                         e.kunde = q.value(9).toString();
                         e.pruefer = q.value(10).toString();
                         e.platz = q.value(11).toString();
                         e.serie = q.value(12).toString();
                         e.folge = q.value(13).toInt();
                         e.zeit = QDateTime::fromString(q.value(14).toString(), Qt::ISODate);
                         e.urteil = static_cast<Pruefergebnisse::Urteil>(q.value(15).toInt());
                         e.detail = q.value(16).toString();
                         stapel.push_back(std::move(t));
                       });
    if (!gelesen) {
      if (fehler) *fehler = lokal_.lastError();
      return geliefert;
    }
    if (stapel.empty()) return geliefert;
    int neu = 0;
    const bool vorher = gemeinsam_.setVerlustSelbstMelden(true);
    const bool ok = gemeinsam_.transaction([&] {
      for (Eintrag& t : stapel) {
        int nr = 0;
        kundeNachtragen(t.satz.ergebnis);
        switch (schreiben(t.satz, &nr)) {
          case Lieferung::Neu:
            ++neu;
            break;
          case Lieferung::SchonDa:
            break;
          case Lieferung::Fehler:
            return false;
        }
      }
      return true;
    });
    gemeinsam_.setVerlustSelbstMelden(vorher);
    if (!ok) {
      if (fehler) *fehler = gemeinsam_.lastError();
      return geliefert;
    }
    geliefert += neu;
    // Only after the server's commit. Stopping before this leaves rows the
    // server holds already: their keys make the next delivery skip them.
    nach = stapel.back().lfd;
    if (!lokal_.exec(QStringLiteral("DELETE FROM Ergebniswarteschlange WHERE Lfd <= ?"), {nach})) {
      if (fehler) *fehler = lokal_.lastError();
      return geliefert;
    }
  }
}
