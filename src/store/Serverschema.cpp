/*
 * Sets up, upgrades and checks the shared tables on a PostgreSQL server. einrichten opens a
 * transaction around einrichtenInTransaktion and commits unless it was refused. That inner step
 * takes an advisory lock and lists the tables of the current schema. An empty schema is built from
 * the bundled schema and seed scripts at the newest version. Otherwise the code refuses foreign
 * tables, a missing, newer or invalid version, or missing tables, then runs each upgrade step
 * above the stored version. version() counts the steps, and pruefen checks the same conditions
 * without changing anything, requiring an exact version match.
 */
#include "store/Serverschema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <set>

#include "store/Datenbank.h"

namespace {

// Upgrades of the shared tables; serverschema.sql creates the newest version
// at once, so each step here must end where that script does. Steps create
// only what is missing, so that a database part-way between two versions
// is brought to the newest all the same.
const std::vector<Serverschema::Schritt>& upgrades() {
  // Each entry holds its resulting version and statements, and they are applied in list order.
  // version() counts the entries, so their numbers run 2, 3, 4 with no gap. Unquoted names fold to
  // lower case, so the sequence created as Projektstand is the 'projektstand' that nextval names.
  // Adding Stand gives each existing project its own value from the sequence.
  static const std::vector<Serverschema::Schritt> s{
      // 2: the change stamp of the projects and the benches that have one open.
      {2,
       {QStringLiteral("CREATE SEQUENCE IF NOT EXISTS Projektstand"),
        QStringLiteral("ALTER TABLE Projekte ADD COLUMN IF NOT EXISTS Stand bigint NOT NULL DEFAULT nextval('projektstand')"),
        QStringLiteral("ALTER TABLE Projekte ADD COLUMN IF NOT EXISTS StandPlatz text NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE Projekte ADD COLUMN IF NOT EXISTS StandZeit timestamptz NOT NULL DEFAULT now()"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Projektbelegung (Projektnummer integer NOT NULL, Platz text NOT NULL "
                       "DEFAULT '', Pid integer NOT NULL, Seit timestamptz NOT NULL DEFAULT now(), "
                       "PRIMARY KEY (Projektnummer, Pid))")}},
      // 3: the keys of the results benches hand in, and projects found by name
      // through an index of the same collation.
      {3,
       {QStringLiteral("CREATE TABLE IF NOT EXISTS Ergebnisschluessel (Schluessel text PRIMARY KEY)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Projekte_Name ON Projekte (Projektname COLLATE name_nocase)")}},
      // 4: the purge of deleted connections at every start finds them through
      // an index, and the benches that joined are kept by name and own id.
      {4,
       {QStringLiteral("CREATE INDEX IF NOT EXISTS Verbindungen_Geloescht ON Verbindungen (Geloescht) "
                       "WHERE Geloescht <> 0"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Plaetze (Kennung text PRIMARY KEY, Name text NOT NULL UNIQUE, "
                       "ErstmalsGesehen timestamptz NOT NULL DEFAULT now(), "
                       "ZuletztGesehen timestamptz NOT NULL DEFAULT now())")}},
  };
  return s;
}

// Any number of ours: benches setting up the same database take turns.
constexpr qint64 EinrichtenSperre = 0x52354458;  // "R5DX"

// The result is always false, so callers can return it directly. `fehler` may be null.
bool schemaFehler(QString* fehler, const QString& text) {
  if (fehler) *fehler = text;
  return false;
}

bool ausfuehren(QSqlDatabase& db, const QString& sql, QString* fehler) {
  QSqlQuery q(db);
  if (q.exec(sql)) return true;
  // The message carries the server's error and the first 200 characters of the statement.
  return schemaFehler(fehler, QStringLiteral("%1\n(%2)").arg(q.lastError().text(), sql.left(200)));
}

// Tables, views and the like in the connection's current schema.
bool vorhandeneTabellen(QSqlDatabase& db, QStringList* tabellen, QString* fehler) {
  QSqlQuery q(db);
  // The listed relkinds are ordinary and partitioned tables, views, materialized views and foreign
  // tables, reported by their stored names: lower case for unquoted identifiers.
  if (!q.exec(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                             "ORDER BY c.relname")))
    return schemaFehler(fehler, QStringLiteral("cannot list the tables: %1").arg(q.lastError().text()));
  while (q.next()) tabellen->append(q.value(0).toString());
  return true;
}

// The table a seed statement writes into, in lower case.
QString zieltabelle(const QString& statement) {
  // Only a bare unquoted name is captured, without a schema prefix. It is lowered to match the
  // lists.
  static const QRegularExpression re(QStringLiteral("^\\s*INSERT\\s+INTO\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(statement);
  // A statement that is not an INSERT gives an empty name. Neither list holds it, so anlegen
  // refuses it as an unknown table.
  return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool anlegen(QSqlDatabase& db, int version, QString* fehler) {
  const QString schema = readTextResource(QStringLiteral(":/store/serverschema.sql"));
  const QString seed = readTextResource(QStringLiteral(":/store/seed.sql"));
  // Either script being empty stops the setup before any statement runs.
  if (schema.isEmpty() || seed.isEmpty())
    return schemaFehler(fehler, QStringLiteral("schema resources missing"));
  for (const QString& s : Serverschema::statements(schema))
    if (!ausfuehren(db, s, fehler)) return false;
  const QStringList geteilt = Serverschema::tabellen();
  const QStringList lokal = Serverschema::lokaleTabellen();
  for (const QString& s : Serverschema::statements(seed)) {
    const QString ziel = zieltabelle(s);
    // These rows belong to tables kept on each bench, not on the server, so they are skipped.
    if (lokal.contains(ziel)) continue;  // the bench's own settings row
    if (!geteilt.contains(ziel))
      return schemaFehler(fehler, QStringLiteral("delivered rows for an unknown table: %1").arg(s.left(80)));
    if (!ausfuehren(db, s, fehler)) return false;
  }
  // The schema script already builds the newest version, so the stored version is the target, not
  // 1.
  return ausfuehren(db, QStringLiteral("INSERT INTO Schemaversion (Version) VALUES (%1)").arg(version),
                    fehler);
}

}  // namespace

// The first version has no step, so with three steps this is 4.
int Serverschema::version() { return 1 + int(upgrades().size()); }

QStringList Serverschema::tabellen() {
  // These are lower case, as the catalog reports unquoted names. They decide both which tables are
  // foreign and which are missing.
  return {QStringLiteral("schemaversion"),
          QStringLiteral("projekte"),
          QStringLiteral("verbindungen"),
          QStringLiteral("kunden"),
          QStringLiteral("pruefer"),
          QStringLiteral("messungen"),
          QStringLiteral("messages"),
          QStringLiteral("titels"),
          QStringLiteral("pruefergebnisse"),
          QStringLiteral("pruefergebnisse_tage"),
          QStringLiteral("pruefergebnisse_fehlerstellen"),
          QStringLiteral("projektbelegung"),
          QStringLiteral("ergebnisschluessel"),
          QStringLiteral("plaetze")};
}

QStringList Serverschema::lokaleTabellen() {
  return {QStringLiteral("verbindungen_temp"), QStringLiteral("verbindungen_temp_old"),
          QStringLiteral("verbindungen_soll"), QStringLiteral("verbindungen_aktuell"),
          QStringLiteral("wackelkontakte"),    QStringLiteral("systemproperties"),
          QStringLiteral("ergebniswarteschlange")};
}

QStringList Serverschema::statements(const QString& script) {
  QStringList out;
  QString aktuell;
  bool inText = false;
  // The script is split at semicolons outside single-quoted text. "'a;b'; x" gives "'a;b'" and
  // "x".
  for (qsizetype i = 0; i < script.size(); ++i) {
    const QChar c = script[i];
    // A "--" comment outside text runs to the line end. Its newline is skipped by the loop, and
    // one newline is appended in its place so that the words on either side stay apart.
    if (!inText && c == QLatin1Char('-') && i + 1 < script.size() && script[i + 1] == QLatin1Char('-')) {
      while (i < script.size() && script[i] != QLatin1Char('\n')) ++i;
      aktuell += QLatin1Char('\n');
      continue;
    }
    if (c == QLatin1Char('\'')) inText = !inText;  // '' inside a text toggles twice
    if (!inText && c == QLatin1Char(';')) {
      // Empty pieces, as between ";;", are dropped.
      if (!aktuell.trimmed().isEmpty()) out << aktuell.trimmed();
      aktuell.clear();
      continue;
    }
    aktuell += c;
  }
  // A last statement without a closing semicolon is kept.
  if (!aktuell.trimmed().isEmpty()) out << aktuell.trimmed();
  return out;
}

Serverschema::Ergebnis Serverschema::einrichten(QSqlDatabase& db, QString* fehler) {
  return einrichten(db, upgrades(), fehler);
}

Serverschema::Ergebnis Serverschema::einrichten(QSqlDatabase& db, const std::vector<Schritt>& schritte,
                                                QString* fehler) {
  if (!db.isOpen() || db.driverName() != QLatin1String("QPSQL")) {
    schemaFehler(fehler, QStringLiteral("not an open connection to a PostgreSQL server"));
    return Ergebnis::Abgelehnt;
  }
  // Everything from the lock to the version update runs in this one transaction, so a refusal
  // leaves the server unchanged.
  if (!db.transaction()) {
    schemaFehler(fehler, QStringLiteral("cannot begin a transaction: %1").arg(db.lastError().text()));
    return Ergebnis::Abgelehnt;
  }
  // Only Abgelehnt rolls back. Angelegt, Beigetreten and Aktualisiert are committed.
  const Ergebnis ergebnis = einrichtenInTransaktion(db, schritte, fehler);
  if (ergebnis == Ergebnis::Abgelehnt) {
    db.rollback();
    return ergebnis;
  }
  if (!db.commit()) {
    schemaFehler(fehler, QStringLiteral("cannot commit: %1").arg(db.lastError().text()));
    // A failed commit is rolled back and reported as refused.
    db.rollback();
    return Ergebnis::Abgelehnt;
  }
  return ergebnis;
}

Serverschema::Ergebnis Serverschema::einrichtenInTransaktion(QSqlDatabase& db, QString* fehler) {
  return einrichtenInTransaktion(db, upgrades(), fehler);
}

Serverschema::Ergebnis Serverschema::einrichtenInTransaktion(QSqlDatabase& db,
                                                             const std::vector<Schritt>& schritte,
                                                             QString* fehler) {
  // The target comes from the steps passed in, not from version(), so a shorter list sets up an
  // older version.
  const int ziel = 1 + int(schritte.size());
  if (!db.isOpen() || db.driverName() != QLatin1String("QPSQL")) {
    schemaFehler(fehler, QStringLiteral("not an open connection to a PostgreSQL server"));
    return Ergebnis::Abgelehnt;
  }
  const auto abbrechen = [] { return Ergebnis::Abgelehnt; };
  // pg_advisory_xact_lock waits while another transaction holds the key and frees it when this
  // transaction ends. A second bench therefore sees the first one's finished tables.
  if (!ausfuehren(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(EinrichtenSperre), fehler))
    return abbrechen();

  QStringList vorhanden;
  if (!vorhandeneTabellen(db, &vorhanden, fehler)) return abbrechen();
  Ergebnis ergebnis = Ergebnis::Beigetreten;
  // An empty current schema is set up from scratch.
  if (vorhanden.isEmpty()) {
    if (!anlegen(db, ziel, fehler)) return abbrechen();
    ergebnis = Ergebnis::Angelegt;
  } else {
    const QStringList unsere = tabellen();
    QStringList fremd, fehlend;
    // Tables kept on the bench also count as foreign here, because tabellen() does not list them.
    for (const QString& t : vorhanden)
      if (!unsere.contains(t)) fremd << t;
    for (const QString& t : unsere)
      if (!vorhanden.contains(t)) fehlend << t;
    if (!fremd.isEmpty()) {
      schemaFehler(fehler, QStringLiteral("the database holds tables that are not R5D-XP's (%1): "
                                          "give the benches a database of their own")
                               .arg(fremd.join(QStringLiteral(", "))));
      return abbrechen();
    }
    if (!vorhanden.contains(QStringLiteral("schemaversion"))) {
      schemaFehler(fehler,
                   QStringLiteral("the database lacks the table Schemaversion: not set up by R5D-XP"));
      return abbrechen();
    }
    QSqlQuery q(db);
    // Only the first row is read.
    if (!q.exec(QStringLiteral("SELECT Version FROM Schemaversion")) || !q.next()) {
      schemaFehler(fehler, QStringLiteral("the database has no schema version"));
      return abbrechen();
    }
    const int version = q.value(0).toInt();
    // The result is released before further statements run on the connection.
    q.finish();
    if (version > ziel) {
      schemaFehler(fehler, QStringLiteral("the database has schema version %1, newer than this program's %2: "
                                          "update the program on this bench")
                               .arg(version)
                               .arg(ziel));
      return abbrechen();
    }
    if (version < 1) {
      schemaFehler(fehler, QStringLiteral("the database has an invalid schema version %1").arg(version));
      return abbrechen();
    }
    // Upgrades may add tables; the ones of the first version must all be there.
    if (version == ziel && !fehlend.isEmpty()) {
      schemaFehler(fehler, QStringLiteral("the database lacks tables of schema version %1 (%2)")
                               .arg(version)
                               .arg(fehlend.join(QStringLiteral(", "))));
      return abbrechen();
    }
    // At stored version 2 with target 4, only steps 3 and 4 run, and the stored version is written
    // as 3 and then 4.
    for (const Schritt& s : schritte) {
      if (s.nach <= version) continue;
      for (const QString& sql : s.statements)
        if (!ausfuehren(db, sql, fehler)) {
          // The failing step's version is put before the statement's error.
          if (fehler)
            *fehler = QStringLiteral("upgrade to schema version %1 failed: %2").arg(s.nach).arg(*fehler);
          return abbrechen();
        }
      if (!ausfuehren(db, QStringLiteral("UPDATE Schemaversion SET Version = %1").arg(s.nach), fehler))
        return abbrechen();
      // Running any step yields Aktualisiert. With none, the bench has simply joined.
      ergebnis = Ergebnis::Aktualisiert;
    }
  }
  return ergebnis;
}

bool Serverschema::pruefen(QSqlDatabase& db, QString* fehler) {
  // This check takes no lock and writes nothing.
  if (!db.isOpen() || db.driverName() != QLatin1String("QPSQL"))
    return schemaFehler(fehler, QStringLiteral("not an open connection to a PostgreSQL server"));
  QStringList vorhanden;
  if (!vorhandeneTabellen(db, &vorhanden, fehler)) return false;
  if (vorhanden.isEmpty())
    return schemaFehler(fehler,
                        QStringLiteral("the database is not set up for R5D-XP: run r5d init --database URL "
                                       "once to set it up"));
  if (!vorhanden.contains(QStringLiteral("schemaversion")))
    return schemaFehler(fehler,
                        QStringLiteral("the database lacks the table Schemaversion: not set up by R5D-XP "
                                       "(give the benches a database of their own and run r5d init "
                                       "--database URL)"));
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SELECT Version FROM Schemaversion")) || !q.next())
    return schemaFehler(fehler, QStringLiteral("the database has no schema version"));
  const int v = q.value(0).toInt();
  q.finish();
  if (v > version())
    return schemaFehler(fehler,
                        QStringLiteral("the database has schema version %1, newer than this program's %2: "
                                       "update the program on this bench")
                            .arg(v)
                            .arg(version()));
  // An older version is refused here rather than upgraded. Upgrading is left to einrichten.
  if (v < version())
    return schemaFehler(fehler,
                        QStringLiteral("the database has schema version %1, older than this program's %2: "
                                       "run r5d init --database URL to upgrade it")
                            .arg(v)
                            .arg(version()));
  QStringList fehlend;
  // At the matching version every shared table must exist.
  for (const QString& t : tabellen())
    if (!vorhanden.contains(t)) fehlend << t;
  if (!fehlend.isEmpty())
    return schemaFehler(fehler, QStringLiteral("the database lacks tables of schema version %1 (%2)")
                                    .arg(v)
                                    .arg(fehlend.join(QStringLiteral(", "))));
  return true;
}
