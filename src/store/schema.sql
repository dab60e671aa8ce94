-- R5D-XP database schema. Column order of the five connection tables and of
-- Projekte is part of the format: rows are written positionally and copied
-- with INSERT INTO ... SELECT *.

CREATE TABLE Verbindungen_Temp (
  Laufnummer INTEGER, Conn1 INTEGER, Pin1 INTEGER, Conn2 INTEGER, Pin2 INTEGER,
  ColorRed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE Verbindungen_Temp_Old (
  Laufnummer INTEGER, Conn1 INTEGER, Pin1 INTEGER, Conn2 INTEGER, Pin2 INTEGER,
  ColorRed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE Verbindungen_Soll (
  Laufnummer INTEGER, Conn1 INTEGER, Pin1 INTEGER, Conn2 INTEGER, Pin2 INTEGER,
  ColorRed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE Verbindungen_Aktuell (
  Laufnummer INTEGER, Conn1 INTEGER, Pin1 INTEGER, Conn2 INTEGER, Pin2 INTEGER,
  ColorRed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE Wackelkontakte (
  Laufnummer INTEGER, Conn1 INTEGER, Pin1 INTEGER, Conn2 INTEGER, Pin2 INTEGER,
  ColorRed INTEGER NOT NULL DEFAULT 0);

CREATE TABLE Projekte (
  Projektnummer INTEGER NOT NULL UNIQUE,
  Projektname TEXT,
  Verzeichnis INTEGER,
  Steckertyp1 INTEGER,
  Steckertyp2 INTEGER,
  Adapter TEXT,
  Kabelbezeichnung TEXT,
  Kabelnummer TEXT,
  Kunde INTEGER,
  Auftragsnummer TEXT,
  Pruefer INTEGER,
  NormalFarbe INTEGER,
  Kurzschlussfarbe INTEGER,
  UnterbrechungFarbe INTEGER,
  WackelkontaktFarbe INTEGER,
  JunctionFarbe INTEGER,
  Pruefzyklen INTEGER,
  Lieferant TEXT,
  LangeKabel INTEGER,
  Hupe INTEGER,
  Protokoll INTEGER);
CREATE INDEX Projekte_Verzeichnis ON Projekte (Verzeichnis);

CREATE TABLE SystemProperties (
  Language INTEGER NOT NULL DEFAULT 1,
  ComAutomatisch INTEGER NOT NULL DEFAULT 1,
  Comport INTEGER NOT NULL DEFAULT 1,
  Pruefzyklen INTEGER NOT NULL DEFAULT 5,
  LangeKabel INTEGER NOT NULL DEFAULT 0,
  Hupe INTEGER NOT NULL DEFAULT 0,
  Protokoll INTEGER NOT NULL DEFAULT 0,
  Lieferant TEXT NOT NULL DEFAULT '',
  Kunde INTEGER NOT NULL DEFAULT 0,
  Pruefer INTEGER NOT NULL DEFAULT 0,
  NormalFarbe INTEGER,
  Kurzschlussfarbe INTEGER,
  UnterbrechungFarbe INTEGER,
  WackelkontaktFarbe INTEGER,
  JunctionFarbe INTEGER,
  -- The USB serial adapter tried first (its /dev/serial/by-id name), instead of Comport.
  ComAdapter TEXT);

CREATE TABLE Verbindungen (
  Laufnummer INTEGER PRIMARY KEY AUTOINCREMENT,
  Projektnummer INTEGER,
  Conn1 INTEGER,
  Pin1 INTEGER,
  Conn2 INTEGER,
  Pin2 INTEGER,
  Geloescht INTEGER NOT NULL DEFAULT 0);
CREATE INDEX Verbindungen_Projekt ON Verbindungen (Projektnummer);
-- The search for equal cables looks stored connections up by their contacts.
CREATE INDEX IF NOT EXISTS Verbindungen_Kontakte ON Verbindungen (Conn1, Pin1, Conn2, Pin2, Projektnummer);

CREATE TABLE Kunden (
  Laufnummer INTEGER NOT NULL UNIQUE,
  Pruefername TEXT,
  Bemerkungen TEXT);

-- Passwort holds a salted Argon2id hash (libsodium crypto_pwhash_str).
CREATE TABLE Pruefer (
  Laufnummer INTEGER NOT NULL UNIQUE,
  Pruefername TEXT,
  Passwort TEXT,
  Bemerkungen TEXT);

CREATE TABLE Messungen (
  Nr INTEGER,
  VerbindungsFehler INTEGER NOT NULL DEFAULT 0,
  WackelkontaktFehler INTEGER NOT NULL DEFAULT 0,
  Datum TEXT,
  Uhrzeit TEXT,
  Projektnummer INTEGER);

CREATE TABLE Messages (
  MessageNumber INTEGER PRIMARY KEY,
  MessageD TEXT,
  MessageE TEXT);

CREATE TABLE Titels (
  TitelNumber INTEGER PRIMARY KEY,
  TitelD TEXT,
  TitelE TEXT);
