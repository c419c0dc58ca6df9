// Text between Qt and the core: both hold UTF-16, so nothing is converted.
#pragma once

#include <QString>
#include <string_view>

class QPlainTextEdit;

namespace lanterwick {
class DBList;
}

// The core's view of a QString's code units; valid while `text` is.
inline std::u16string_view Utf16View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()),
          static_cast<std::size_t>(text.size())};
}

// The whole text of a memo with '\n' between lines. Unlike toPlainText()
// this keeps no-break spaces.
QString MemoText(const QPlainTextEdit* memo);

// The annotation of `text` in one call, '\n' after every line: what the
// result box holds once a run has finished.
QString AnnotateWhole(const lanterwick::DBList& table, const QString& text);
