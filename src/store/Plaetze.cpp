/*
 * Manages a bench's identity: a hex id stored under [bench] in the data folder's ini file, and a
 * name registered in the server table Plaetze. kennungHolen() reads the id, or creates one and
 * writes it back while keeping every other line. anmelden() then uses that id to claim or reuse a
 * name under a table lock. On a database that is not a server no row is written, and the name is
 * the configured one or the host.
 */
#include "store/Plaetze.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include "store/Datenbank.h"
#include "store/Datenbankziel.h"

namespace {

QString iniPfad(const QString& datenordner) {
  return QDir(datenordner).filePath(QString::fromLatin1(Datenbankziel::IniName));
}

// A key of the [bench] section of the folder's datenbank.ini, empty when not set.
QString platzWert(const QString& datenordner, const char* schluessel) {
  QFile f(iniPfad(datenordner));
  if (!f.open(QIODevice::ReadOnly)) return {};
  bool imPlatz = false;
  QString wert;
  // Lines are split on newlines only; trimming drops a trailing carriage return, and a leading
  // byte-order mark is stripped. Section headers compare case-insensitively. When a key appears
  // several times in the section, the last one wins.
  for (QString zeile : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    zeile = zeile.trimmed();
    if (zeile.startsWith(QChar(0xFEFF))) zeile = zeile.mid(1).trimmed();
    if (zeile.startsWith(QLatin1Char('['))) {
      imPlatz = zeile.endsWith(QLatin1Char(']')) &&
                zeile.mid(1, zeile.size() - 2).trimmed().compare(QLatin1String("bench"), Qt::CaseInsensitive) == 0;
      continue;
    }
    const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
    if (!imPlatz || gleich < 0) continue;
    if (zeile.left(gleich).trimmed().compare(QLatin1String(schluessel), Qt::CaseInsensitive) == 0)
      wert = zeile.mid(gleich + 1).trimmed();
  }
  return wert;
}

bool gueltigeKennung(const QString& k) {
  // Accepts 8 to 64 hexadecimal digits in either case. Anything else makes kennung() return empty,
  // as if no id were set.
  if (k.size() < 8 || k.size() > 64) return false;
  for (const QChar c : k)
    if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
        !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
      return false;
  return true;
}

}  // namespace

QString Plaetze::kennung(const QString& datenordner) {
  const QString k = platzWert(datenordner, "id");
  return gueltigeKennung(k) ? k.toLower() : QString();
}

QString Plaetze::eigenerName(const QString& datenordner) { return platzWert(datenordner, "name"); }

QString Plaetze::neueKennung() {
  QRandomGenerator* z = QRandomGenerator::system();
  // Two 32-bit random values, each padded to 8 hex digits, give a 16-digit lower-case id that
  // passes gueltigeKennung.
  return QStringLiteral("%1%2")
      .arg(z->generate(), 8, 16, QLatin1Char('0'))
      .arg(z->generate(), 8, 16, QLatin1Char('0'));
}

QString Plaetze::kennungHolen(const QString& datenordner, QString* fehler) {
  const QString da = kennung(datenordner);
  if (!da.isEmpty()) return da;
  const QString neu = neueKennung();
  const QString pfad = iniPfad(datenordner);
  // The id goes into the [bench] section; every other line stays as it is.
  QStringList zeilen;
  if (QFileInfo::exists(pfad)) {
    QFile alt(pfad);
    if (!alt.open(QIODevice::ReadOnly)) {
      if (fehler) *fehler = QStringLiteral("%1: %2").arg(pfad, alt.errorString());
      return {};
    }
    // Trailing blank lines are dropped so the rewritten file ends with exactly one newline.
    zeilen = QString::fromUtf8(alt.readAll()).split(QLatin1Char('\n'));
    while (!zeilen.isEmpty() && zeilen.last().trimmed().isEmpty()) zeilen.removeLast();
  }
  qsizetype nach = -1;
  // nach ends at the last [bench] header, and the new id goes right below it. Without such a
  // header, a new section is appended after a blank line.
  for (qsizetype i = 0; i < zeilen.size(); ++i) {
    QString z = zeilen[i].trimmed();
    if (z.startsWith(QChar(0xFEFF))) z = z.mid(1).trimmed();
    if (z.startsWith(QLatin1Char('[')) && z.endsWith(QLatin1Char(']')) &&
        z.mid(1, z.size() - 2).trimmed().compare(QLatin1String("bench"), Qt::CaseInsensitive) == 0)
      nach = i;
  }
  const QString eintrag = QStringLiteral("id=") + neu;
  if (nach >= 0) {
    zeilen.insert(nach + 1, eintrag);
  } else {
    if (!zeilen.isEmpty()) zeilen << QString();
    zeilen << QStringLiteral("[bench]") << eintrag;
  }
  // QSaveFile replaces the ini only on commit, so a failed write leaves the old file in place.
  QSaveFile f(pfad);
  if (!f.open(QIODevice::WriteOnly) || f.write((zeilen.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 ||
      !f.commit()) {
    if (fehler) *fehler = QStringLiteral("cannot write %1: %2").arg(pfad, f.errorString());
    return {};
  }
  return neu;
}

QString Plaetze::vorschlag(const QString& host, const QString& kennung, int stellen) {
  // Example: host 'pc7', id '0a1b2c3d4e5f6071' and 4 digits give 'pc7-0A1B'; an empty host gives
  // 'bench-0A1B'.
  const QString h = host.trimmed().isEmpty() ? QStringLiteral("bench") : host.trimmed();
  return h + QLatin1Char('-') + kennung.left(stellen).toUpper();
}

Plaetze::Anmeldung Plaetze::anmelden(Datenbank& server, const QString& kennung, const QString& eigenerName,
                                     const QString& host) {
  Anmeldung a;
  if (!server.istServer()) {
    a.name = eigenerName.isEmpty() ? host : eigenerName;
    return a;
  }
  const bool ok = server.transaction([&] {
    // Benches joining at once take turns; readers are not held.
    if (!server.sperren("Plaetze")) return false;
    const RecordSet eigene =
        server.query(QStringLiteral("SELECT Name FROM Plaetze WHERE Kennung = ?"), {kennung});
    // A configured name is taken only if no other id holds it. Otherwise the bench is refused and
    // told which id has the name.
    if (!eigenerName.isEmpty()) {
      const RecordSet andere = server.query(
          QStringLiteral("SELECT Kennung FROM Plaetze WHERE Name = ? AND Kennung <> ?"), {eigenerName, kennung});
      if (!andere.empty()) {
        a.abgelehnt = true;
        a.andereKennung = andere.value(0).toString();
        a.fehler = QStringLiteral("the bench name '%1' is already another bench's (id %2); give this bench "
                                  "another name")
                       .arg(eigenerName, a.andereKennung);
        return false;
      }
      a.name = eigenerName;
    } else if (!eigene.empty()) {
      a.name = eigene.value(0).toString();
    } else {
      // The first digits of the id, more when another bench holds that name.
      for (const int stellen : {4, 8, 16}) {
        // Tries 4, then 8, then 16 digits of the id, keeping a name only when no row has it. Three
        // taken names end in an error.
        a.name = vorschlag(host, kennung, stellen);
        if (server.query(QStringLiteral("SELECT Kennung FROM Plaetze WHERE Name = ?"), {a.name}).empty()) break;
        a.name.clear();
      }
      if (a.name.isEmpty()) {
        a.fehler = QStringLiteral("no free bench name for the id %1").arg(kennung);
        return false;
      }
    }
    // A new id is inserted; a known id gets its name written and ZuletztGesehen set.
    if (eigene.empty())
      return server.exec(QStringLiteral("INSERT INTO Plaetze (Kennung, Name) VALUES (?, ?)"), {kennung, a.name});
    return server.exec(QStringLiteral("UPDATE Plaetze SET Name = ?, ZuletztGesehen = now() WHERE Kennung = ?"),
                       {a.name, kennung});
  });
  if (!ok) {
    // Failures without a message of their own, such as a failed lock or statement, take the
    // database's last error. The name is cleared so callers get no name to use.
    if (a.fehler.isEmpty())
      a.fehler = QStringLiteral("the bench could not be entered on the server: %1").arg(server.lastError());
    a.name.clear();
  }
  return a;
}
