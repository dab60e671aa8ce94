#include "testing/Pruefprotokoll.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QSysInfo>
#include <map>

#include "common/AppState.h"
#include "common/MessageSink.h"
#include "store/Berichtsvormerkung.h"
#include "store/DataFolder.h"
#include "store/Datenbank.h"
#include "store/Meldungen.h"
#include "store/Messungen.h"
#include "store/Projekte.h"

namespace {

// Windows-1252 bytes 0x80..0x9F that are characters (the rest of the code
// page is Latin-1).
const std::map<char32_t, unsigned char>& cp1252Extra() {
  static const std::map<char32_t, unsigned char> m{
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
      {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
  return m;
}

constexpr const char* DatumFormat = "yyyy-MM-dd";
constexpr const char* ZeitFormat = "HH:mm:ss";
}  // namespace

QByteArray windows1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (char32_t c : text.toUcs4()) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.append(static_cast<char>(c));
      continue;
    }
    const auto it = cp1252Extra().find(c);
    out.append(it != cp1252Extra().end() ? static_cast<char>(it->second) : '?');
  }
  return out;
}

QString sichererDateiname(const QString& name, int maxBytes) {
  // Every character that cannot stand in a file name becomes %HH, and so
  // does "%" itself: the name can be read back, so two names never share a
  // file or folder. A name that needs none of this stays as it is.
  static const QString reserviert = QStringLiteral("/\\:*?\"<>|%");
  const auto maskiert = [](const QString& c) {
    QString s;
    for (const char b : c.toUtf8())
      s += QStringLiteral("%%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    return s;
  };
  // Windows drops trailing dots and blanks; "." and ".." name other folders.
  qsizetype ende = name.size();
  while (ende > 0 && (name[ende - 1] == QLatin1Char('.') || name[ende - 1] == QLatin1Char(' '))) --ende;
  // One piece per character of the name (a surrogate pair is one), so that
  // a name cut to length never ends inside a character or a %HH.
  QStringList teile;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      teile << name.mid(i, 2);
      ++i;
      continue;
    }
    const bool ersetzen = c.unicode() < 0x20 || c.unicode() == 0x7F || reserviert.contains(c) || i >= ende;
    teile << (ersetzen ? maskiert(QString(c)) : QString(c));
  }
  QString s = teile.join(QString());
  // Reserved device names (CON, COM1.txt, ...): their first letter is masked.
  const QString basis = s.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
  static const QStringList geraete{"CON", "PRN", "AUX", "NUL"};
  const bool geraet = geraete.contains(basis) ||
                      ((basis.startsWith(QLatin1String("COM")) || basis.startsWith(QLatin1String("LPT"))) &&
                       basis.size() == 4 && basis[3] >= QLatin1Char('1') && basis[3] <= QLatin1Char('9'));
  if (geraet) {
    teile[0] = maskiert(teile[0]);
    s = teile.join(QString());
  }
  if (QFile::encodeName(s).size() <= maxBytes) return s;
  // Too long for the file system: as much of the name as fits, then "~" and
  // the start of the SHA-256 of the whole name, so that long names that
  // differ only further on stay apart.
  const QString kennung =
      QLatin1Char('~') +
      QString::fromLatin1(
          QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(KennungStellen));
  const qsizetype platz = maxBytes - QFile::encodeName(kennung).size();
  QString kurz;
  qsizetype bytes = 0;
  for (const QString& t : teile) {
    const qsizetype n = QFile::encodeName(t).size();
    if (bytes + n > platz) break;
    kurz += t;
    bytes += n;
  }
  return kurz + kennung;
}

Pruefprotokoll::Pruefprotokoll(Datenbanken db, Meldungen& meldungen, AppState& state)
    : db_(db.gemeinsam()), lokal_(db.lokal()), meldungen_(meldungen), state_(state) {}

void Pruefprotokoll::Liegengebliebenes_Nachholen() {
  Messungen messungen(db_, platz());
  Berichtsvormerkung(lokal_).nachholen(messungen);
}

QString Pruefprotokoll::platz() const {
  return state_.Platz.isEmpty() ? QSysInfo::machineHostName() : state_.Platz;
}

int Pruefprotokoll::Datensatz_Anlegen(bool verbindungOk) {
  Ergebnisablage::Satz s;
  Datensatz_Fuellen(verbindungOk, &s);
  return Messungen(db_, platz())
      .anlegen(state_.AktuelleProjektnummer, s.verbindungsFehler, s.wackelkontaktFehler, s.datum, s.uhrzeit);
}

void Pruefprotokoll::Datensatz_Fuellen(bool verbindungOk, Ergebnisablage::Satz* satz) {
  Datensatz_Fuellen(verbindungOk, jetzt(), satz);
}

void Pruefprotokoll::Datensatz_Fuellen(bool verbindungOk, const QDateTime& t, Ergebnisablage::Satz* satz) {
  satz->mitMessung = true;
  satz->wackelkontaktFehler = !verbindungOk && state_.WackelkontaktGefunden;
  satz->verbindungsFehler = !verbindungOk && !state_.WackelkontaktGefunden;
  satz->datum = t.date().toString(DatumFormat);
  satz->uhrzeit = t.time().toString(ZeitFormat);
}

QString Pruefprotokoll::berichtOrdner(const QString& kunde) const {
  QDir d(state_.Datenverzeichnis);
  QString pfad = d.filePath(ReportFolderName);
  const QString sicher = sichererDateiname(kunde);
  if (!sicher.isEmpty()) pfad = QDir(pfad).filePath(sicher);
  return pfad;
}

QString Pruefprotokoll::berichtName(const QString& projektname, const QDate& datum, int k) {
  const QString rest = QLatin1Char('_') + datum.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
                       QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')) + QStringLiteral(".csv");
  // The project's part gets what the date and number leave of a file name.
  return sichererDateiname(projektname, MaxNamensBytes - int(QFile::encodeName(rest).size())) + rest;
}

void Pruefprotokoll::fehlerMelden(const QString& datei, const QString& grund) {
  const bool de = state_.Sprache == 1;
  const QString text =
      de ? QStringLiteral(
               "Das Prüfprotokoll konnte nicht geschrieben werden:\n%1\n%2\n\nDie Messungen bleiben "
               "gespeichert und kommen in das nächste Prüfprotokoll.")
               .arg(QDir::toNativeSeparators(datei), grund)
         : QStringLiteral(
               "The test report could not be written:\n%1\n%2\n\nThe test records are kept and go into "
               "the next test report.")
               .arg(QDir::toNativeSeparators(datei), grund);
  meldungen_.Box(text, de ? QStringLiteral("Prüfprotokoll") : QStringLiteral("Test report"),
                 MsgFlags::Critical);
}

Pruefprotokoll::Ergebnis Pruefprotokoll::Pruefprotokoll_Generieren() {
  pfad_.clear();
  if (!state_.ProtokollAktiv) return Ergebnis::KeinBericht;
  // A lost server is told by the caller's line, not by one box per statement.
  const bool vorher = db_.setVerlustSelbstMelden(true);
  const Ergebnis e = generieren();
  db_.setVerlustSelbstMelden(vorher);
  return e;
}

Pruefprotokoll::Ergebnis Pruefprotokoll::generieren() {
  // Records the server has not got yet wait in the bench's queue; while the
  // server is away the records it holds cannot be read either.
  if (db_.verbindungVerloren()) return Ergebnis::WartetAufServer;
  Liegengebliebenes_Nachholen();
  const int wartend = db_.istServer() ? Messungen::inWarteschlange(lokal_, state_.AktuelleProjektnummer) : 0;
  // Another project's records wait for that project's report.
  bool gelesen = false;
  const std::vector<Messung> saetze = Messungen(db_, platz()).eigene(state_.AktuelleProjektnummer, &gelesen);
  if (!gelesen) return db_.verbindungVerloren() ? Ergebnis::WartetAufServer : Ergebnis::Fehlgeschlagen;
  if (saetze.empty()) return wartend != 0 ? Ergebnis::WartetAufServer : Ergebnis::KeinBericht;
  const qint64 letzterSatz = saetze.back().rowid;

  Projekte projekte(db_);
  const std::optional<Projekt> projekt = projekte.laden(state_.AktuelleProjektnummer);
  if (!projekt && db_.verbindungVerloren()) return Ergebnis::WartetAufServer;
  if (!projekt) {
    fehlerMelden(state_.AktuellerProjektname, state_.Sprache == 1 ? QStringLiteral("Projekt nicht gefunden.")
                                                                  : QStringLiteral("Project not found."));
    return Ergebnis::Fehlgeschlagen;
  }
  const int verzeichnis = projekt->Verzeichnis;
  QString kunde;
  if (verzeichnis > 0) kunde = projekte.kundenname(verzeichnis);
  if (db_.verbindungVerloren()) return Ergebnis::WartetAufServer;

  const QString ordner = berichtOrdner(kunde);
  if (!QDir().mkpath(ordner)) {
    fehlerMelden(ordner, state_.Sprache == 1 ? QStringLiteral("Der Ordner kann nicht angelegt werden.")
                                             : QStringLiteral("The folder cannot be created."));
    return Ergebnis::Fehlgeschlagen;
  }

  const QDate heute = jetzt().date();
  const QString projektname = projekt->Projektname;
  int k = 1;
  while (k <= MaxLaufnummer && QFileInfo::exists(QDir(ordner).filePath(berichtName(projektname, heute, k))))
    ++k;
  if (k > MaxLaufnummer) {
    meldungen_.Meldung_Anzeigen(34, 46, MsgFlags::Critical);
    return Ergebnis::Fehlgeschlagen;
  }
  const QString datei = QDir(ordner).filePath(berichtName(projektname, heute, k));

  const bool de = state_.Sprache == 1;
  const auto feld = [](const QString& wert) { return csvFeld(wert); };
  QStringList zeilen;
  zeilen << QStringLiteral("sep=,") << QString()
         << (de ? QStringLiteral(",Lieferant:,") : QStringLiteral(",Supplier:,")) + feld(projekt->Lieferant)
         << QStringLiteral(",Adapter:,") + feld(projekt->Adapter)
         << (de ? QStringLiteral(",Kabel-Name:,") : QStringLiteral(",Cable-Name:,")) +
                feld(projekt->Kabelbezeichnung)
         << (de ? QStringLiteral(",Kabel-Nr:,") : QStringLiteral(",Cable-Nr:,")) + feld(projekt->Kabelnummer)
         << (de ? QStringLiteral(",Kunde:,") : QStringLiteral(",Customer:,")) + csvFeld(kunde)
         << (de ? QStringLiteral(",Prüfer:,") : QStringLiteral(",Auditor:,")) +
                csvFeld(state_.AngemeldeterPruefer)
         << (de ? QStringLiteral(",Auftrags-Nr:,") : QStringLiteral(",Order-Nr:,")) +
                feld(projekt->Auftragsnummer)
         << QString() << QString() << QString() << QString()
         << (de ? QStringLiteral(",,,Prüf-Protokoll") : QStringLiteral(",,,Audit-report")) << QString()
         << (de ? QStringLiteral(",Nr,Verbindung,Wackelkontakt,Datum,Uhrzeit")
                : QStringLiteral(",Nr,Connection,Loose-contact,Date,Time"));
  const QString fehlerText = de ? QStringLiteral("FEHLER") : QStringLiteral("FAIL");
  for (const Messung& satz : saetze) {
    const QString nr = QStringLiteral("%1").arg(satz.Nr, 5, 10, QLatin1Char('0'));
    const bool verbindung = satz.VerbindungsFehler;
    const bool wackel = satz.WackelkontaktFehler;
    const QString datumRoh = satz.Datum;
    const QString zeitRoh = satz.Uhrzeit;
    const QDate datum = QDate::fromString(datumRoh, DatumFormat);
    const QTime zeit = QTime::fromString(zeitRoh, ZeitFormat);
    const QString d = datum.isValid() ? datum.toString(QStringLiteral("dd.MM.yyyy")) : csvFeld(datumRoh);
    const QString u = zeit.isValid() ? zeit.toString(QStringLiteral("HH:mm")) : csvFeld(zeitRoh);
    const QString spalten = wackel       ? QStringLiteral(",,") + fehlerText + QLatin1Char(',')
                            : verbindung ? QLatin1Char(',') + fehlerText + QStringLiteral(",,")
                                         : QStringLiteral(",,,");
    zeilen << QLatin1Char(',') + nr + spalten + d + QLatin1Char(',') + u;
  }

  QByteArray bytes;
  for (const QString& z : zeilen) bytes += windows1252(z) + "\r\n";

  // Written to a sibling file and renamed into place: a report is either
  // complete or not there.
  QSaveFile f(datei);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    fehlerMelden(datei, f.errorString());
    return Ergebnis::Fehlgeschlagen;
  }
  // Noted before the file appears: a program stopped after that and before
  // the records are out has the next report take them out, not repeat them.
  Berichtsvormerkung vormerkung(lokal_);
  if (!vormerkung.vormerken(state_.AktuelleProjektnummer, letzterSatz, datei)) {
    f.cancelWriting();
    fehlerMelden(datei, lokal_.lastError());
    return Ergebnis::Fehlgeschlagen;
  }
  if (!f.commit()) {
    vormerkung.verwerfen(datei);
    fehlerMelden(datei, f.errorString());
    return Ergebnis::Fehlgeschlagen;
  }
  pfad_ = datei;
  Messungen messungen(db_, platz());
  vormerkung.erledigen(messungen, state_.AktuelleProjektnummer, letzterSatz, datei);
  // The queued ones reach Messungen later and go into the next report.
  return wartend != 0 ? Ergebnis::GeschriebenRestWartet : Ergebnis::Geschrieben;
}
