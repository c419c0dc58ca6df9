#include "TextBridge.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <string>

#include "annotation/Annotate.h"

QString MemoText(const QPlainTextEdit* memo) {
  QString text = memo->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

QString AnnotateWhole(const lanterwick::DBList& table, const QString& text) {
  std::u16string out;
  lanterwick::AnnotateOptions options;
  options.lineBreak = u"\n";
  lanterwick::AnnotateText(table, Utf16View(text), out, options);
  return QString::fromStdU16String(out);
}
