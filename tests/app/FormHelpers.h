// Shared helpers for the window tests.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>
#include <QWidget>
#include <QtTest>
#include <string>

#include "annotation/Annotate.h"
#include "dictionary/CharTable.h"

template <typename T>
T* Control(QWidget& form, const char* name) {
  T* widget = form.findChild<T*>(QString::fromLatin1(name));
  if (!widget) qFatal("no control %s", name);
  return widget;
}

// What a memo holds, lines joined with '\n' and no-break spaces kept.
inline QString MemoText(QPlainTextEdit* memo) {
  QString text = memo->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

// The core's annotation of `input`, one '\n' after every line.
inline QString CoreAnnotation(const QString& input) {
  std::u16string out;
  lanterwick::AnnotateOptions options;
  options.lineBreak = u"\n";
  lanterwick::AnnotateText(
      lanterwick::CarriedTable(),
      std::u16string_view(reinterpret_cast<const char16_t*>(input.utf16()),
                          static_cast<std::size_t>(input.size())),
      out, options);
  return QString::fromStdU16String(out);
}
