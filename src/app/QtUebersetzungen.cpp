#include "app/QtUebersetzungen.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include "common/ProgrammLocale.h"

namespace {
// The catalogues of the Qt modules whose texts the program shows.
const char* const Module[] = {"qtbase", "qtserialport"};

// Makes `locale` the default and lets the windows that are open take it:
// widgets keep the locale they were created with until told otherwise.
void localeSetzen(const QLocale& locale) {
  QLocale::setDefault(locale);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!w->testAttribute(Qt::WA_SetLocale)) w->unsetLocale();
}
}  // namespace

QtUebersetzungen::QtUebersetzungen(QString folder)
    : folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder)) {}

QtUebersetzungen::~QtUebersetzungen() {
  entfernen();
  if (vorher_) localeSetzen(*vorher_);
}

void QtUebersetzungen::entfernen() {
  for (const auto& t : translators_) QCoreApplication::removeTranslator(t.get());
  translators_.clear();
  geladen_.clear();
}

void QtUebersetzungen::spracheSetzen(int sprache) {
  if (sprache != 1 && sprache != 2) return;
  if (sprache == sprache_ || !QCoreApplication::instance()) return;
  sprache_ = sprache;
  if (!vorher_) vorher_ = QLocale();
  localeSetzen(programmLocale(sprache));
  entfernen();
  // English catalogues carry only the plural forms of Qt's English texts.
  const QString suffix = sprache == 1 ? QStringLiteral("_de") : QStringLiteral("_en");
  for (const char* modul : Module) {
    const QString name = QString::fromLatin1(modul) + suffix;
    auto t = std::make_unique<QTranslator>();
    // A missing catalogue leaves that module's texts in English.
    if (!t->load(name, folder_) || !QCoreApplication::installTranslator(t.get())) continue;
    geladen_ << name + QStringLiteral(".qm");
    translators_.push_back(std::move(t));
  }
}
