// Shared helpers for the window tests.
#pragma once

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include "TextBridge.h"  // MemoText, AnnotateWhole
#include "dictionary/CharTable.h"

// The window's settings go to a test location, not the user's.
inline void UseTestSettings() { QStandardPaths::setTestModeEnabled(true); }
Q_COREAPP_STARTUP_FUNCTION(UseTestSettings)

template <typename T>
T* Control(QWidget& form, const char* name) {
  T* widget = form.findChild<T*>(QString::fromLatin1(name));
  if (!widget) qFatal("no control %s", name);
  return widget;
}

// The core's annotation of `input` with the carried table.
inline QString CoreAnnotation(const QString& input) {
  return AnnotateWhole(lanterwick::CarriedTable(), input);
}

// The popup menu once it is open (null if none opens), the texts of its
// reading entries, and closing it.
inline QMenu* OpenMenu() {
  QMenu* menu = nullptr;
  (void)QTest::qWaitFor([&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr;
  });
  return menu;
}

inline QStringList ReadingEntries(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions())
    if (action->objectName() == QLatin1String("Reading"))
      texts << action->text();
  return texts;
}

inline void CloseMenu(QMenu* menu) {
  menu->close();
  (void)QTest::qWaitFor(
      [] { return QApplication::activePopupWidget() == nullptr; });
}
