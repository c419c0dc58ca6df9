// Lanterwick: annotates Chinese text with pinyin.
#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <exception>

#include "AppIcon.h"
#include "Form1.h"
#include "Style.h"
#include "Translations.h"
#include "choice/UserWordsPath.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Where the window's settings and the user's word list are kept; the
  // command line finds the list by the same names.
  QApplication::setApplicationName(
      QString::fromLatin1(lanterwick::kApplicationName));
  QApplication::setOrganizationName(
      QString::fromLatin1(lanterwick::kOrganizationName));
  QApplication::setDesktopFileName(QStringLiteral("lanterwick"));
  QApplication::setWindowIcon(AppIcon());
  InstallQtTranslations(app, TranslationLocale());
  ApplyStyle(app, QStringLiteral("Luna"));

  try {
    TForm1 form;
    form.show();
    return app.exec();
  } catch (const std::exception& e) {
    // Out of memory, for one: tell the user rather than vanish.
    QMessageBox::critical(nullptr, QApplication::applicationName(),
                          QString::fromUtf8(e.what()));
    return EXIT_FAILURE;
  }
}
