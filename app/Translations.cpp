#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QLocale TranslationLocale(const QLocale& system) {
  if (system.language() == QLocale::C)
    return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript,
                   QLocale::China);
  return system;
}

bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale) {
  auto* translator = new QTranslator(&app);
  // "qt" gathers qtbase and the other modules' files where they are
  // installed; "qtbase" alone where only that one is.
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* name : {"qt", "qtbase"}) {
    if (translator->load(locale, QString::fromLatin1(name), QStringLiteral("_"),
                         dir)) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
  }
  delete translator;
  return false;
}
