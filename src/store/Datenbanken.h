#pragma once

class Datenbank;
class Speicher;

// The two databases a piece of work reaches: the shared data (customers,
// testers, projects and their stored lists, test records, history, messages)
// and the bench's own local file (working lists, settings row). Without a
// server both are the one local file, which is what a single Datenbank
// converts to. Never owns them.
//
// Nothing joins a table of one with a table of the other in one statement:
// when they are two engines, one is read and the other written.
class Datenbanken {
 public:
  // One database for everything (the local file without a server).
  Datenbanken(Datenbank& beide) : gemeinsam_(&beide), lokal_(&beide) {}  // NOLINT: converts on purpose
  Datenbanken(Datenbank& gemeinsam, Datenbank& lokal) : gemeinsam_(&gemeinsam), lokal_(&lokal) {}
  Datenbanken(Speicher& speicher);  // NOLINT: converts on purpose

  Datenbank& gemeinsam() const { return *gemeinsam_; }
  Datenbank& lokal() const { return *lokal_; }
  // Shared data and the bench's own are two databases.
  bool getrennt() const { return gemeinsam_ != lokal_; }
  // A transaction is running on either.
  bool inTransaction() const;

 private:
  Datenbank* gemeinsam_;
  Datenbank* lokal_;
};
