// Qt's own texts (context menus, standard dialogs) in the user's language.
#pragma once

#include <QLocale>

class QCoreApplication;

// The language for Qt's texts: the system's, or Chinese, the window's own
// language, when the system sets none (the C locale).
QLocale TranslationLocale(const QLocale& system = QLocale::system());

// Installs Qt's translations for `locale` from Qt's translations directory.
// Returns false when there are none for it (the texts stay in English).
bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale);
