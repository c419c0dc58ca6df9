// Shared helpers for the window tests.
#pragma once

#include <QString>
#include <QWidget>
#include <QtTest>

#include "TextBridge.h"  // MemoText, AnnotateWhole
#include "dictionary/CharTable.h"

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
