#pragma once

#include <QString>
#include <optional>

class Datenbank;

// Which bench has which project open, so that a project open at another
// bench is not deleted under it.
//
// On a server a bench that opens a project holds a shared advisory lock on
// it for its session (key: Belegungssperre, project number) and writes its
// name into Projektbelegung. The lock is what counts: the server drops a
// session's locks when the session ends, however it ends (the bench closed,
// killed with -9, its machine reset: the backend ends when it finds the
// connection gone), so a bench that died blocks nothing; a name row without
// its lock is ignored and cleared by the next bench that opens a project.
// A delete takes the project's lock exclusively for its transaction: it is
// refused while any other session holds it shared, and a bench opening the
// project meanwhile waits for the delete and then finds the project gone.
//
// On the local file (one bench: the folder lock) nothing is registered and
// every delete is allowed.
class Projektbelegung {
 public:
  // `platz`: this bench's name, shown to other benches.
  Projektbelegung(Datenbank& gemeinsam, QString platz) : db_(gemeinsam), platz_(std::move(platz)) {}
  // Releases the project this object holds.
  ~Projektbelegung();
  Projektbelegung(const Projektbelegung&) = delete;
  Projektbelegung& operator=(const Projektbelegung&) = delete;

  // This bench has the project open (one at a time: a project held before is
  // released). False when the project is not there (any more) or a statement
  // failed; nothing is held then.
  bool belegen(int projektnummer);
  // Releases the held project, if any.
  void freigeben();
  // The project held, 0 for none.
  int belegt() const { return belegt_; }

  // The name of another bench that has the project open now; nullopt when
  // none has (always on the local file). An empty name: a bench without a name.
  std::optional<QString> belegtVon(int projektnummer);

  enum class Loeschergebnis { Geloescht, Belegt, Fehler };
  // Deletes the project's connections and row unless another bench has it
  // open; then nothing is deleted and *platz names that bench.
  Loeschergebnis loeschen(int projektnummer, QString* platz = nullptr);

  // The first key of the project locks (the second is the project number).
  static constexpr int Belegungssperre = 0x52354450;  // "R5DP"

 private:
  Datenbank& db_;
  QString platz_;
  int belegt_ = 0;
};
