#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

#include "store/Datenbanken.h"
#include "testing/Pruefanzeige.h"
#include "testing/Pruefungslauf.h"

class EventPump;
class Meldungen;
class Pruefzugang;
struct AppState;

// The test series as the main window runs it, without any widget: the piece
// counter, which list the diagram shows after a bad cable, the status line
// after the series and the series itself, started from the strip or from the
// editor's menu. A window shows what the signals say and forwards its
// clicks; a test drives it with the simulated tester.
//
// The editor's side of a series (its link, diagram and menus) comes from
// `zugang`, asked each time it is needed: null while no editor that can run
// a series is open. While a series runs the wait it holds keeps the editor
// alive.
class Pruefsteuerung : public QObject, public Pruefanzeige {
  Q_OBJECT
 public:
  // What the diagram shows: the nominal list, or the measured connections of
  // the last bad cable.
  enum class Ansicht { Soll, Ist };
  using Herkunft = Pruefungslauf::Herkunft;

  Pruefsteuerung(Datenbanken db, AppState& state, Meldungen& meldungen, EventPump& pump,
                 std::function<Pruefzugang*()> zugang, QObject* parent = nullptr);
  ~Pruefsteuerung() override;

  // One series; returns when it has ended. Without an editor to run it on,
  // nothing happens and the report says not started.
  Pruefungslauf::Bericht laufen(Herkunft herkunft);
  bool laeuft() const { return laeuft_; }
  // The running (or last) series came from the editor's menu.
  bool ausEditor() const { return herkunft_ == Herkunft::Editor; }

  // "Prüfung Ende": the waiting step fails and the series ends; the editor's
  // menus but save as come back at once.
  void beenden();

  // The counter buttons. Reset asks first (message 29); No keeps the count.
  void plus();
  void minus();
  void zuruecksetzen();

  Ansicht ansicht() const { return ansicht_; }
  // The switch between measured and nominal is offered (after a defect in a
  // series from the strip).
  bool umschaltbar() const { return umschaltbar_; }
  // Shows the other list; only while the switch is offered.
  void ansichtUmschalten();

  // The line under the window after a series: the report's file, or why there is none.
  QString statuszeile() const { return statuszeile_; }
  Kabelstatus status() const { return status_; }

  // Pruefanzeige: what the series reports, turned into signals.
  void statusZeigen(Kabelstatus zustand, const QString& text, const QColor& farbe) override;
  void zyklenZeigen(int zyklen) override;
  void zyklenVerbergen() override;
  int stueckzahl() const override { return stueckzahl_; }
  void stueckzahlSetzen(int n) override;
  void kabelErwartet() override;
  void ergebnisZeigen(const Kabelbefund& befund) override;
  void serverZeigen(const Ergebnisablage::Lage& lage) override;
  void listeNeuGeladen(const QString& text) override;

  // The last series ended on a result that could not be kept: its verdict
  // stays on the status field, marked so.
  bool letztesNichtGespeichert() const { return nichtGespeichert_; }

 signals:
  void laufBegonnen(Pruefsteuerung::Herkunft herkunft);
  // The series has ended and the editor's menus are back; the tester-lost
  // box, when there is one, comes after.
  void laufBeendet(Pruefsteuerung::Herkunft herkunft);
  void stueckzahlGeaendert(int n);
  void statusGeaendert(Kabelstatus zustand, const QString& text, const QColor& farbe);
  void zyklenGeaendert(int zyklen);
  void zyklenVerborgen();
  // A cable was judged (every verdict, from either window).
  void befundGemeldet(const Kabelbefund& befund);
  void ansichtGeaendert(Pruefsteuerung::Ansicht ansicht, bool umschaltbar);
  void statuszeileGeaendert(const QString& text);
  // The series ended because the tester stopped answering on this port.
  void testerVerloren(int port);
  // How the bench stands with its server (during a series).
  void serverlageGeaendert(const Ergebnisablage::Lage& lage);

 private:
  void ansichtSetzen(Ansicht ansicht, bool umschaltbar);
  void statuszeileSetzen(const QString& text);

  Datenbanken db_;
  AppState& state_;
  Meldungen& meldungen_;
  EventPump& pump_;
  std::function<Pruefzugang*()> zugang_;
  bool laeuft_ = false;
  Herkunft herkunft_ = Herkunft::Hauptfenster;
  int stueckzahl_ = 0;
  Ansicht ansicht_ = Ansicht::Soll;
  bool umschaltbar_ = false;
  Kabelstatus status_ = Kabelstatus::KabelStecken;
  QString statuszeile_;
  bool nichtGespeichert_ = false;
  QString listeHinweis_;  // another bench's save, told during the series
};
