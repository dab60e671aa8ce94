// A bench reduced to what another bench sees of it: it joins the server
// given by R5D_KIND_URL, opens project R5D_KIND_PROJEKT as bench
// R5D_KIND_PLATZ, says "belegt" and then waits for its end (the test kills
// it with SIGKILL).
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "store/Datenbank.h"
#include "store/Datenbankziel.h"
#include "store/Projektbelegung.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString fehler;
  const QString platz = qEnvironmentVariable("R5D_KIND_PLATZ");
  const auto ziel = Datenbankziel::waehlen(QString(), qEnvironmentVariable("R5D_KIND_URL"), &fehler);
  if (!ziel) {
    std::printf("fehler %s\n", qPrintable(fehler));
    return 2;
  }
  std::unique_ptr<Datenbank> db = Datenbank::verbinden(*ziel, &fehler, platz);
  if (!db) {
    std::printf("fehler %s\n", qPrintable(fehler));
    return 2;
  }
  Projektbelegung belegung(*db, platz);
  if (!belegung.belegen(qEnvironmentVariableIntValue("R5D_KIND_PROJEKT"))) {
    std::printf("fehler belegen\n");
    return 3;
  }
  std::printf("belegt\n");
  std::fflush(stdout);
  std::string zeile;
  while (std::getline(std::cin, zeile)) {
  }
  return 0;
}
