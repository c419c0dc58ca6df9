#include "TextBridge.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string>

#include "annotation/Annotate.h"

namespace {

// The document's frame marks cannot be stored as text; each travels as the
// escape followed by a stand-in. All are noncharacters, which no font draws
// and no text exchanged between programs should hold.
constexpr char16_t kEscape = u'\uFDEF';
constexpr char16_t kFrameStart = u'\uFDD0';
constexpr char16_t kFrameEnd = u'\uFDD1';
constexpr char16_t kFrameStartStandIn = u'\uFDE0';
constexpr char16_t kFrameEndStandIn = u'\uFDE1';

// Set on a block that carries on the line of the block before it.
constexpr int kContinuesLineProperty = QTextFormat::UserProperty + 1;

bool NeedsEscape(char16_t c) {
  return c == kFrameStart || c == kFrameEnd || c == kEscape;
}

// Appends `raw` (document text: blocks separated by U+2029) with escapes
// undone and a '\n' between blocks. U+2028 (Shift+Enter) stays: it is a
// line break for the core as well.
void AppendFromDocument(QString& out, QStringView raw) {
  const qsizetype n = raw.size();
  qsizetype plain = 0;  // start of the run not yet appended
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = raw[i].unicode();
    if (c != kEscape && c != QChar::ParagraphSeparator) continue;
    out += raw.mid(plain, i - plain);
    plain = i + 1;
    if (c != kEscape) {
      out += QLatin1Char('\n');
      continue;
    }
    const char16_t next = i + 1 < n ? raw[i + 1].unicode() : 0;
    if (next == kFrameStartStandIn || next == kFrameEndStandIn ||
        next == kEscape) {
      out += QChar(next == kFrameStartStandIn ? kFrameStart
                   : next == kFrameEndStandIn ? kFrameEnd
                                              : kEscape);
      ++i;
      plain = i + 1;
    } else {
      // A lone escape (half of a pair the user deleted) stands for itself.
      out += QChar(kEscape);
    }
  }
  out += raw.mid(plain);
}

bool EndsBlock(char16_t c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// Where to cut a line `room` units into `text`: after a group's ")" close
// before that when there is one, never between the halves of a pair.
qsizetype CutPoint(QStringView text, qsizetype room) {
  qsizetype cut = std::max<qsizetype>(room, 1);
  for (qsizetype back = cut; back > 0 && back > cut - 32; --back) {
    if (text[back - 1] == QLatin1Char(')')) return back;
  }
  if (text[cut - 1].isHighSurrogate() && cut > 1) --cut;
  return cut;
}

QTextBlockFormat ContinuedFormat() {
  QTextBlockFormat format;
  format.setProperty(kContinuesLineProperty, true);
  return format;
}

}  // namespace

void MemoCutter::Append(QStringView text, MemoPiece& piece,
                        const std::vector<qsizetype>& marks) {
  // Escapes lengthen the text: each mark moves by those before it.
  const qsizetype base = piece.text.size();
  qsizetype escapes = 0;
  qsizetype scanned = 0;
  for (const qsizetype mark : marks) {
    for (; scanned < mark && scanned < text.size(); ++scanned)
      escapes += NeedsEscape(text[scanned].unicode());
    piece.marks.append(base + mark + escapes);
  }
  Append(text, piece);
}

std::vector<int> MarkPositions(const MemoPiece& piece, int at) {
  std::vector<int> positions;
  positions.reserve(static_cast<std::size_t>(piece.marks.size()));
  qsizetype cuts = 0;
  for (const qsizetype mark : piece.marks) {
    while (cuts < piece.continued.size() && piece.continued[cuts] <= mark)
      ++cuts;
    positions.push_back(static_cast<int>(at + mark + cuts));
  }
  return positions;
}

void MemoCutter::Append(QStringView text, MemoPiece& piece) {
  const qsizetype n = text.size();
  qsizetype at = 0;
  while (at < n) {
    // The rest of the line in `text`, up to its break.
    qsizetype end = at;
    while (end < n && !EndsBlock(text[end].unicode())) ++end;
    while (end - at > kBlockUnits - line_) {
      const qsizetype cut =
          CutPoint(text.mid(at, end - at), kBlockUnits - line_);
      piece.text += ToMemoText(text.mid(at, cut));
      piece.continued.append(piece.text.size());
      at += cut;
      line_ = 0;
    }
    piece.text += ToMemoText(text.mid(at, end - at));
    line_ += end - at;
    at = end;
    if (at < n) {
      piece.text += text[at];
      if (text[at] == QLatin1Char('\r') && at + 1 < n &&
          text[at + 1] == QLatin1Char('\n'))
        piece.text += text[++at];
      ++at;
      line_ = 0;
    }
  }
}

void InsertMemoPiece(QTextCursor& cursor, const MemoPiece& piece) {
  const QStringView text(piece.text);
  // Plain text: nothing takes over the format of the text before it (such
  // as the mark of an unsure group on a "(").
  const QTextCharFormat plain;
  cursor.beginEditBlock();
  // Blocks made by insertText() take the format of the block they split;
  // after a block that carries on a line, the next line break is inserted
  // by hand so that the lines after it start afresh.
  bool carriesOn = ContinuesLine(cursor.block());
  qsizetype at = 0;
  for (qsizetype i = 0; i <= piece.continued.size(); ++i) {
    const qsizetype end =
        i < piece.continued.size() ? piece.continued[i] : text.size();
    if (carriesOn) {
      qsizetype b = at;
      while (b < end && !EndsBlock(text[b].unicode())) ++b;
      if (b < end) {
        cursor.insertText(text.mid(at, b - at).toString(), plain);
        cursor.insertBlock(QTextBlockFormat());
        at = b + 1;
        if (text[b] == QLatin1Char('\r') && at < end &&
            text[at] == QLatin1Char('\n'))
          ++at;
        carriesOn = false;
      }
    }
    if (end > at) cursor.insertText(text.mid(at, end - at).toString(), plain);
    at = end;
    if (i < piece.continued.size()) {
      cursor.insertBlock(ContinuedFormat());
      cursor.document()->setProperty(kHasContinuedLines, true);
      carriesOn = true;
    }
  }
  cursor.endEditBlock();
}

QString ToMemoText(QStringView text) {
  qsizetype escapes = 0;
  for (QChar c : text) escapes += NeedsEscape(c.unicode());
  if (escapes == 0) return text.toString();
  QString out;
  out.reserve(text.size() + escapes);
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (!NeedsEscape(u)) {
      out += c;
      continue;
    }
    out += QChar(kEscape);
    out += QChar(u == kFrameStart ? kFrameStartStandIn
                 : u == kFrameEnd ? kFrameEndStandIn
                                  : kEscape);
  }
  return out;
}

bool ContinuesLine(const QTextBlock& block) {
  return block.blockFormat().boolProperty(kContinuesLineProperty);
}

void AppendBlockText(QString& out, const QTextBlock& block) {
  AppendFromDocument(out, block.text());
}

QString DocumentText(const QTextDocument* document, int from, int to) {
  QString out;
  QTextBlock block = document->findBlock(from);
  if (!block.isValid() || to <= from) return out;
  // Escapes never span a block, so each block decodes on its own.
  for (;;) {
    const int start = block.position();
    const int end = start + block.length() - 1;  // before the block's break
    const int a = std::max(from, start);
    const int b = std::min(to, end);
    if (b > a) {
      const QString text = block.text();
      AppendFromDocument(out, QStringView(text).mid(a - start, b - a));
    }
    if (to <= end) break;
    block = block.next();
    if (!block.isValid()) break;
    if (!ContinuesLine(block)) out += QLatin1Char('\n');
  }
  return out;
}

void TextOfRawTextInPlace(QString& raw) {
  // As AppendFromDocument, writing behind the reading position: the text
  // only shrinks.
  char16_t* d = reinterpret_cast<char16_t*>(raw.data());
  const qsizetype n = raw.size();
  qsizetype w = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = d[i];
    if (c == QChar::ParagraphSeparator) {
      d[w++] = u'\n';
    } else if (c != kEscape) {
      d[w++] = c;
    } else {
      const char16_t next = i + 1 < n ? d[i + 1] : 0;
      if (next == kFrameStartStandIn || next == kFrameEndStandIn ||
          next == kEscape) {
        d[w++] = next == kFrameStartStandIn ? kFrameStart
                 : next == kFrameEndStandIn ? kFrameEnd
                                            : kEscape;
        ++i;
      } else {
        d[w++] = kEscape;
      }
    }
  }
  raw.truncate(w);
}

QString TextOfRawText(QStringView raw) {
  QString out;
  out.reserve(raw.size());
  AppendFromDocument(out, raw);
  return out;
}

bool RawTextIsWhole(const QPlainTextEdit* memo) {
  return !memo->document()->property(kHasContinuedLines).toBool();
}

QString MemoText(const QPlainTextEdit* memo) {
  const QTextDocument* document = memo->document();
  // With no block carrying on another the raw text decodes in one pass.
  if (RawTextIsWhole(memo)) return TextOfRawText(document->toRawText());
  return DocumentText(document, 0, document->characterCount() - 1);
}

void SetMemoText(QPlainTextEdit* memo, QStringView text) {
  memo->clear();
  MemoPiece piece;
  MemoCutter().Append(text, piece);
  QTextCursor cursor(memo->document());
  memo->document()->setUndoRedoEnabled(false);
  InsertMemoPiece(cursor, piece);
  memo->document()->setUndoRedoEnabled(true);
  memo->moveCursor(QTextCursor::Start);
}

QString AnnotateWhole(const lanterwick::DBList& table, const QString& text,
                      const lanterwick::RenderOptions& render) {
  std::u16string out;
  lanterwick::AnnotateOptions options;
  static_cast<lanterwick::RenderOptions&>(options) = render;
  options.lineBreak = u"\n";
  lanterwick::AnnotateText(table, Utf16View(text), out, options);
  return QString::fromStdU16String(out);
}
