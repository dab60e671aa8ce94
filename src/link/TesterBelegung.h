#pragma once

#include <QString>

class TesterLink;

// The operations that talk to the tester. One at a time holds the link,
// from its first exchange to its last.
enum class TesterVorgang { Probe, Lernen, Auslesen, Programmieren, Pruefung };

// The operation as a box names it: language 1 German, any other English.
QString vorgangName(TesterVorgang vorgang, int sprache);

// Holds the tester link for one operation. Released when it goes out of
// scope (on every return and on an exception) or by freigeben(); empty
// when the link was busy. It can be handed on (moved), never copied.
class TesterBelegung {
 public:
  TesterBelegung() = default;
  TesterBelegung(TesterBelegung&& other) noexcept;
  TesterBelegung& operator=(TesterBelegung&& other) noexcept;
  TesterBelegung(const TesterBelegung&) = delete;
  TesterBelegung& operator=(const TesterBelegung&) = delete;
  ~TesterBelegung() { freigeben(); }

  explicit operator bool() const { return link_ != nullptr; }
  // The link held, nullptr when empty.
  const TesterLink* link() const { return link_; }

  // Lets the link go now; empty afterwards.
  void freigeben();

 private:
  friend class TesterLink;
  explicit TesterBelegung(TesterLink& link) : link_(&link) {}

  TesterLink* link_ = nullptr;
};
