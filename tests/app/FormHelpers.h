// Shared helpers for the window tests.
#pragma once

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>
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
