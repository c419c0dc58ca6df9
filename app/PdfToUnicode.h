// Qt's PDF writer maps each embedded glyph back to text through the lowest
// BMP code point that the font draws with that glyph. A CJK font draws the
// Kangxi radical ⼀ (U+2F00) and 一 (U+4E00) with one glyph, so 一, 人, 大,
// 行 ... copy and search as radicals; and a character beyond the BMP maps
// to nothing. MendToUnicode rewrites those maps from the characters that
// were actually drawn, as an incremental update at the end of the file, and
// leaves a file it does not understand as it is.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStringView>
#include <string_view>
#include <vector>

class DrawnText {
 public:
  // Records `text` drawn with `font`, in the order of drawing.
  void Add(const QFont& font, QStringView text);
  // Records one character drawn as `runs`.
  void Add(const QList<QGlyphRun>& runs, std::u16string_view character);

  // What one embedded font drew: code points by glyph, and the glyphs of
  // code points beyond the BMP in the order they were first drawn.
  struct Face {
    QRawFont font;
    QHash<quint32, char32_t> byGlyph;
    QHash<char32_t, bool> drawn;
    std::vector<quint32> beyondBmp;
  };
  // By PostScript name, the name the PDF gives the font.
  const QHash<QByteArray, Face>& Faces() const { return faces_; }

 private:
  struct Resolved {
    QByteArray face;
    quint32 glyph = 0;
  };
  void Note(const QRawFont& font, const QByteArray& name, quint32 glyph,
            char32_t cp);
  QHash<QRawFont, QByteArray> names_;
  QHash<QString, QHash<char32_t, Resolved>> cache_;  // font key -> cp
  QHash<QByteArray, Face> faces_;
};

QByteArray MendToUnicode(const QByteArray& pdf, const DrawnText& drawn);
