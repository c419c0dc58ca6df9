// Text between the window's memos and the core. Both hold UTF-16, but a
// QTextDocument takes a few code points as its own: CR, LF and U+2029 end
// a block, U+FDD0 and U+FDD1 mark frames (and also end a block on the way
// in), and Shift+Enter writes U+2028 inside a block. Every text goes into a
// memo through the bridge and comes out through MemoText, DocumentText or
// AppendBlockText, so that what the core sees is exactly what was put in
// (the kind of a break aside: a block's end reads as '\n'), and every break
// the user sees on screen is a line break for the core too.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <string_view>
#include <vector>

class QPlainTextEdit;
class QTextBlock;
class QTextCursor;
class QTextDocument;

#include "annotation/Render.h"

// The core's view of a QString's code units; valid while `text` is.
inline std::u16string_view Utf16View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()),
          static_cast<std::size_t>(text.size())};
}

// `text` as it is to be inserted into a memo: the two frame marks (and
// the escape itself) written as two-unit escapes that the document keeps.
QString ToMemoText(QStringView text);

// Lines longer than this many units are cut into blocks of about this
// size that carry on the line: one block of a million characters takes
// seconds to lay out, and again at every keystroke or resize.
inline constexpr qsizetype kBlockUnits = 4096;

// Text in the form it goes into a memo: escaped, with the places where a
// block that carries on the line begins.
struct MemoPiece {
  QString text;
  QList<qsizetype> continued;  // offsets into `text`, ascending
  // Offsets into `text` of groups the window marks for a look (chosen by
  // the default alone), ascending.
  QList<qsizetype> marks;
};

// The document positions of `piece`'s marks once it is inserted at `at`:
// every cut before a mark adds the block break the document holds there.
std::vector<int> MarkPositions(const MemoPiece& piece, int at);

// Turns text into MemoPieces, one piece of a longer text after the other,
// counting the length of the line in progress across pieces.
class MemoCutter {
 public:
  // `lineLength`: units of the line already before the insertion point.
  explicit MemoCutter(qsizetype lineLength = 0) : line_(lineLength) {}
  // Appends `text` to `piece`. A CR at the end of `text` must not be
  // followed by an LF at the start of the next call.
  void Append(QStringView text, MemoPiece& piece);
  // The same, with `marks` (offsets into `text`, ascending) carried over
  // to the piece's own offsets.
  void Append(QStringView text, MemoPiece& piece,
              const std::vector<qsizetype>& marks);

 private:
  qsizetype line_;
};

// Inserts `piece` at `cursor` as one edit of the document, every line
// break a plain block and every cut a block that carries on its line.
void InsertMemoPiece(QTextCursor& cursor, const MemoPiece& piece);

// Appends the text of one block, escapes undone, without the break after
// the block.
void AppendBlockText(QString& out, const QTextBlock& block);

// Dynamic property of a document that may hold blocks that carry on the
// line of the block before them.
inline constexpr char kHasContinuedLines[] = "lanterwickContinuedLines";

// Whether `block` carries on the line of the block before it: a break that
// the window inserted to keep an overlong line quick to lay out, which is
// no line break of the text.
bool ContinuesLine(const QTextBlock& block);

// The text of document positions [from, to), '\n' between lines.
QString DocumentText(const QTextDocument* document, int from, int to);

// The text of a document's raw text (toRawText()), for a document without
// blocks that carry on a line; any thread.
QString TextOfRawText(QStringView raw);
// The same, turning `raw` into the text where it stands (no second copy of
// a large text).
void TextOfRawTextInPlace(QString& raw);

// Whether `memo`'s raw text reads right through TextOfRawText.
bool RawTextIsWhole(const QPlainTextEdit* memo);

// The whole text of a memo, '\n' between lines. Unlike toPlainText() this
// keeps no-break spaces.
QString MemoText(const QPlainTextEdit* memo);

// Replaces the whole text of `memo` with `text`; its undo history starts
// afresh, as with setPlainText(). Lines longer than kBlockUnits are cut.
void SetMemoText(QPlainTextEdit* memo, QStringView text);

// The annotation of `text` in one call, '\n' after every line: what the
// result box holds once a run has finished.
QString AnnotateWhole(const lanterwick::DBList& table, const QString& text,
                      const lanterwick::RenderOptions& options = {});
