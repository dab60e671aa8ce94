#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QTranslator;

// Qt's own texts in the program's language: the buttons of message boxes and
// the file, print and colour dialogs. Installs Qt's translation catalogues of
// the language into the application and takes out those of the language
// before. The translators belong to this object and leave the application
// with it. The default QLocale follows the language too (German, British
// English), open windows included; the locale from before comes back when
// this object goes.
class QtUebersetzungen {
 public:
  // folder: where Qt's catalogues lie; empty means Qt's own translations folder.
  explicit QtUebersetzungen(QString folder = {});
  ~QtUebersetzungen();
  QtUebersetzungen(const QtUebersetzungen&) = delete;
  QtUebersetzungen& operator=(const QtUebersetzungen&) = delete;

  // 1 German, 2 English; any other value leaves Qt's texts as they are.
  // Setting the language already set changes nothing.
  void spracheSetzen(int sprache);
  int sprache() const { return sprache_; }
  // The catalogues installed now, by file name ("qtbase_de.qm").
  QStringList geladen() const { return geladen_; }
  QString folder() const { return folder_; }

 private:
  void entfernen();

  QString folder_;
  int sprache_ = 0;
  std::optional<QLocale> vorher_;
  std::vector<std::unique_ptr<QTranslator>> translators_;
  QStringList geladen_;
};
