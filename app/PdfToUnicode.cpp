/*
 * Rewrites the ToUnicode maps of a PDF so that codes point at the CJK code points that were
 * actually drawn. DrawnText gathers, for each font face keyed by its PostScript name, the code
 * points drawn and the glyph each used, either by laying text out itself or from glyph runs
 * already laid out; every Add and Note must come before MendToUnicode reads Faces(). MendToUnicode
 * finds each Type0 font whose BaseFont names a gathered face, parses its uncompressed ToUnicode
 * stream, corrects it with Mend and appends the rewritten maps as an incremental update. Whenever
 * the input does not look as expected, that map or the whole PDF is left unchanged.
 */
#include "PdfToUnicode.h"

#include <QGlyphRun>
#include <QMap>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>

namespace {

// Below this no code point shares a glyph with a character of ours.
constexpr char32_t kFirstCjk = 0x2E80;

// Out of range reads as 0, so a short or missing table gives a count of 0 and no records are
// scanned.
quint16 Be16(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) return 0;
  return static_cast<quint16>((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

// The PostScript name (name ID 6) from a font's name table.
QByteArray PostScriptName(const QRawFont& font) {
  const QByteArray table = font.fontTable("name");
  // Header: record count at 2, string storage offset at 4, then 12-byte records from 6 with the
  // platform at +0, name ID at +6, length at +8 and string offset at +10.
  const quint16 count = Be16(table, 2);
  const quint16 strings = Be16(table, 4);
  for (quint16 i = 0; i < count; ++i) {
    const qsizetype record = 6 + qsizetype{i} * 12;
    if (Be16(table, record + 6) != 6) continue;
    const quint16 platform = Be16(table, record);
    const quint16 length = Be16(table, record + 8);
    const qsizetype at = strings + Be16(table, record + 10);
    if (at + length > table.size()) continue;
    QByteArray name;
    // Platforms 0 and 3 hold UTF-16BE, and each unit is cut to its low 7 bits, so 0x0041 gives
    // 'A'; other platforms are copied as bytes.
    if (platform == 3 || platform == 0) {
      for (qsizetype k = 0; k + 1 < length; k += 2)
        name.append(static_cast<char>(Be16(table, at + k) & 0x7F));
    } else {
      name = table.mid(at, length);
    }
    // The first non-empty ID 6 record wins. Spaces become underscores so the name can equal a
    // /BaseFont name, which the \S+ capture in MendToUnicode never takes with a space.
    if (!name.isEmpty()) return name.replace(' ', '_');
  }
  return {};
}

// One glyph of `cp` in `font`, as text layout resolves it (fallbacks too).
bool Resolve(const QFont& font, char32_t cp, QRawFont& face, quint32& glyph) {
  const char32_t one[] = {cp};
  // Laying out the lone code point brings in font fallback, so the run's raw font is the face
  // actually used, which may differ from `font`.
  QTextLayout layout(QString::fromUcs4(one, 1), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  // More than one run or glyph means the code point did not come out as a single glyph; glyph 0
  // (.notdef) also counts as failure.
  if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) return false;
  face = runs.front().rawFont();
  glyph = runs.front().glyphIndexes().front();
  return glyph != 0;
}

struct Object {
  qsizetype begin = -1;  // "N 0 obj"
  qsizetype end = -1;    // after "endobj"
};

Object FindObject(const QByteArray& pdf, int number) {
  const QByteArray head = QByteArray::number(number) + " 0 obj";
  qsizetype at = 0;
  while ((at = pdf.indexOf(head, at)) >= 0) {
    // A match counts only at the start of the file or after a line break, so a search for "12 0
    // obj" skips the tail of "112 0 obj".
    if (at == 0 || pdf[at - 1] == '\n' || pdf[at - 1] == '\r') break;
    at += head.size();
  }
  if (at < 0) return {};
  const qsizetype end = pdf.indexOf("endobj", at);
  if (end < 0) return {};
  // end + 6 steps past the six bytes of "endobj".
  return {at, end + 6};
}

// The code-to-text entries of a ToUnicode CMap: bfchar and bfrange, the
// forms Qt writes.
bool ParseCMap(const QByteArray& cmap, QMap<quint32, QString>& map) {
  static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
  // Reads the hex four digits at a time as UTF-16 units, so "4E2D4E00" gives two units; trailing
  // digits short of four are dropped.
  auto text = [](const QString& h) {
    QString s;
    for (qsizetype i = 0; i + 4 <= h.size(); i += 4)
      s.append(QChar(static_cast<char16_t>(h.mid(i, 4).toUInt(nullptr, 16))));
    return s;
  };
  const QString all = QString::fromLatin1(cmap);
  // Splitting on "endbf" closes both endbfchar and endbfrange blocks. Within a block, the later of
  // the two begin keywords decides its kind, and the text after it is read line by line.
  for (const QString& block :
       all.split(QStringLiteral("endbf"), Qt::SkipEmptyParts)) {
    const qsizetype charAt = block.lastIndexOf(QStringLiteral("beginbfchar"));
    const qsizetype rangeAt = block.lastIndexOf(QStringLiteral("beginbfrange"));
    if (charAt < 0 && rangeAt < 0) continue;
    const bool range = rangeAt > charAt;
    // 12 and 11 are the lengths of "beginbfrange" and "beginbfchar".
    const QStringList lines = block.mid(range ? rangeAt + 12 : charAt + 11)
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
      QStringList parts;
      for (auto m = hex.globalMatch(line); m.hasNext();)
        parts << m.next().captured(1);
      if (parts.isEmpty()) continue;
      if (!range) {
        // A bfchar line must hold exactly a code and its text; anything else rejects the whole
        // map.
        if (parts.size() != 2) return false;
        map[parts[0].toUInt(nullptr, 16)] = text(parts[1]);
        continue;
      }
      if (parts.size() < 3) return false;
      const quint32 from = parts[0].toUInt(nullptr, 16);
      const quint32 to = parts[1].toUInt(nullptr, 16);
      // A range must run upward and cover at most 0x10000 codes.
      if (to < from || to - from > 0xFFFF) return false;
      if (line.contains(QLatin1Char('['))) {
        // Array form: one destination per code after the two bounds, so <0001> <0003> [<a> <b>
        // <c>] has 3 + 2 = 5 tokens.
        if (parts.size() != qsizetype(to - from) + 3) return false;
        for (quint32 c = from; c <= to; ++c)
          map[c] = text(parts[qsizetype(c - from) + 2]);
      } else {
        QString first = text(parts[2]);
        // Otherwise each later code gets the text with its last unit one higher: <0003> <0005>
        // <4E00> maps codes 3, 4 and 5 to U+4E00, U+4E01 and U+4E02.
        for (quint32 c = from; c <= to; ++c) {
          map[c] = first;
          if (!first.isEmpty())
            first.back() = QChar(char16_t(first.back().unicode() + 1));
        }
      }
    }
  }
  return true;
}

QByteArray WriteCMap(const QMap<quint32, QString>& map) {
  // Writes a single codespace range from 0000 to FFFF, and bfchar entries only.
  QByteArray out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> "
      "def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  QList<quint32> codes = map.keys();
  // Codes go out in ascending key order, at most 100 per beginbfchar block, each code and each
  // UTF-16 unit of its text as four hex digits: code 3 to U+4E2D gives "<0003> <4e2d>".
  for (qsizetype i = 0; i < codes.size(); i += 100) {
    const qsizetype n = std::min<qsizetype>(100, codes.size() - i);
    out += QByteArray::number(n) + " beginbfchar\n";
    for (qsizetype k = i; k < i + n; ++k) {
      out +=
          '<' + QByteArray::number(codes[k], 16).rightJustified(4, '0') + "> <";
      for (QChar c : map[codes[k]])
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// `map` set right for `face`: codes Qt mapped to a code point we did not
// draw but whose glyph we drew with another, and codes left unmapped, which
// are the glyphs beyond the BMP in the order first drawn. False when
// nothing changes or the codes do not tally.
bool Mend(QMap<quint32, QString>& map, const DrawnText::Face& face) {
  bool changed = false;
  // First pass: if an entry's single code point was never drawn in this face, but its glyph there
  // was drawn for another code point, the entry now names that one. For example, code 7 maps to X,
  // X was never drawn, and X's glyph 120 is recorded for Y, so code 7 becomes Y.
  for (auto it = map.begin(); it != map.end(); ++it) {
    const QList<uint> ucs = it.value().toUcs4();
    if (ucs.size() != 1 || ucs.front() < kFirstCjk) continue;
    const char32_t uc = ucs.front();
    if (face.drawn.contains(uc)) continue;
    const QList<quint32> glyphs =
        face.font.glyphIndexesForString(QString::fromUcs4(&uc, 1));
    if (glyphs.size() != 1) continue;
    const auto drawn = face.byGlyph.constFind(glyphs.front());
    if (drawn == face.byGlyph.cend()) continue;
    const char32_t cp = drawn.value();
    it.value() = QString::fromUcs4(&cp, 1);
    changed = true;
  }
  if (face.beyondBmp.empty()) return changed;
  // Codes run from 1 (0 is .notdef); the unmapped ones, as many as there
  // are glyphs beyond the BMP, must all lie among the codes used.
  std::vector<quint32> free;
  const quint32 last = map.isEmpty() ? 0 : map.lastKey();
  // Takes the lowest unmapped codes from 1 upward, exactly as many as there are glyphs beyond the
  // BMP; codes past the last key count too.
  for (quint32 c = 1; free.size() < face.beyondBmp.size(); ++c)
    if (!map.contains(c)) free.push_back(c);
  quint32 gapsBelow = 0;
  for (quint32 c = 1; c < last; ++c) gapsBelow += map.contains(c) ? 0 : 1;
  // Codes 1, 2, 4 and 5 mapped, with one glyph beyond the BMP: free is [3] and gapsBelow is 1, so
  // code 3 gets that glyph. Gaps at 3 and 6 below a last key of 7, with one such glyph: 2 > 1, and
  // only the first pass's changes stand.
  if (gapsBelow > free.size()) return changed;
  for (std::size_t i = 0; i < free.size(); ++i) {
    // beyondBmp is in first-drawn order, so the i-th free code gets the i-th glyph's code point.
    const char32_t cp = face.byGlyph.value(face.beyondBmp[i]);
    map[free[i]] = QString::fromUcs4(&cp, 1);
  }
  return true;
}

}  // namespace

void DrawnText::Add(const QFont& font, QStringView text) {
  QHash<char32_t, Resolved>* known = nullptr;
  for (const char32_t cp : text.toUcs4()) {
    if (cp < kFirstCjk) continue;
    // cache_[font.key()] is fetched only once the text holds a code point at or above kFirstCjk.
    if (!known) known = &cache_[font.key()];
    auto it = known->find(cp);
    QRawFont raw;
    // A new code point is resolved once and cached even on failure (empty face), so it is not laid
    // out again; a face keeps the raw font of its first resolution.
    if (it == known->end()) {
      Resolved r;
      if (Resolve(font, cp, raw, r.glyph)) {
        r.face = PostScriptName(raw);
        if (!faces_.contains(r.face)) faces_[r.face].font = raw;
      }
      it = known->insert(cp, r);
    }
    if (!it->face.isEmpty())
      Note(faces_[it->face].font, it->face, it->glyph, cp);
  }
}

void DrawnText::Add(const QList<QGlyphRun>& runs,
                    std::u16string_view character) {
  if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) return;
  // `character` is one character: a single unit, or a surrogate pair joined into one code point.
  char32_t cp = character.empty() ? 0 : character[0];
  if (character.size() == 2)
    cp = QChar::surrogateToUcs4(character[0], character[1]);
  if (cp < kFirstCjk) return;
  const QRawFont& font = runs.front().rawFont();
  // Names are cached per raw font; a font without a name can never match a BaseFont, so nothing is
  // noted.
  auto name = names_.find(font);
  if (name == names_.end()) name = names_.insert(font, PostScriptName(font));
  if (name->isEmpty()) return;
  Note(font, *name, runs.front().glyphIndexes().front(), cp);
}

void DrawnText::Note(const QRawFont& font, const QByteArray& name,
                     quint32 glyph, char32_t cp) {
  Face& face = faces_[name];
  if (!face.font.isValid()) face.font = font;
  // Only a code point's first drawing is recorded. A glyph keeps the first code point drawn with
  // it, and only then can it join beyondBmp, which keeps that list in first-drawn order.
  if (face.drawn.contains(cp)) return;
  face.drawn.insert(cp, true);
  if (!face.byGlyph.contains(glyph)) {
    face.byGlyph.insert(glyph, cp);
    if (cp > 0xFFFF) face.beyondBmp.push_back(glyph);
  }
}

QByteArray MendToUnicode(const QByteArray& pdf, const DrawnText& drawn) {
  if (drawn.Faces().isEmpty()) return pdf;
  // The trailer of the last update, which the new one continues.
  const qsizetype trailerAt = pdf.lastIndexOf("trailer");
  // The last "trailer" and "startxref" belong to the latest update. Both must exist, startxref
  // after trailer, or the PDF comes back unchanged.
  const qsizetype startAt = pdf.lastIndexOf("startxref");
  if (trailerAt < 0 || startAt < trailerAt) return pdf;
  const QByteArray trailer = pdf.mid(trailerAt, startAt - trailerAt);
  static const QRegularExpression size(QStringLiteral("/Size (\\d+)"));
  static const QRegularExpression root(QStringLiteral("/Root (\\d+ \\d+ R)"));
  static const QRegularExpression info(QStringLiteral("/Info (\\d+ \\d+ R)"));
  static const QRegularExpression previous(
      QStringLiteral("startxref\\s+(\\d+)"));
  const QString trailerText = QString::fromLatin1(trailer);
  const auto sizeMatch = size.match(trailerText);
  const auto rootMatch = root.match(trailerText);
  // The number after the last startxref is the previous cross-reference offset, reused as /Prev.
  const auto prevMatch = previous.match(QString::fromLatin1(pdf.mid(startAt)));
  if (!sizeMatch.hasMatch() || !rootMatch.hasMatch() || !prevMatch.hasMatch())
    return pdf;

  // Type0 fonts and their ToUnicode maps.
  static const QRegularExpression font(QStringLiteral(
      "/Subtype /Type0\\s*/BaseFont /(\\S+)[^>]*?/ToUnicode (\\d+) 0 R"));
  QByteArray update;
  // Pairs each object number with its offset in pdf followed by update.
  QList<QPair<int, qsizetype>> offsets;
  const QString text = QString::fromLatin1(pdf);
  // Matches a Type0 dictionary whose BaseFont comes before its ToUnicode reference with no '>' in
  // between.
  for (auto m = font.globalMatch(text); m.hasNext();) {
    const auto match = m.next();
    const auto face = drawn.Faces().constFind(match.captured(1).toLatin1());
    if (face == drawn.Faces().cend()) continue;
    const int number = match.captured(2).toInt();
    const Object object = FindObject(pdf, number);
    if (object.begin < 0) continue;
    const QByteArray body = pdf.mid(object.begin, object.end - object.begin);
    const qsizetype streamAt = body.indexOf("stream");
    const qsizetype streamEnd = body.lastIndexOf("endstream");
    // A stream with any /Filter is skipped, since the CMap is parsed from its raw bytes.
    if (body.contains("/Filter") || streamAt < 0 || streamEnd < streamAt)
      continue;
    QMap<quint32, QString> map;
    // A map that fails to parse, or that Mend leaves as it was, is not rewritten.
    if (!ParseCMap(body.mid(streamAt + 6, streamEnd - streamAt - 6), map) ||
        !Mend(map, face.value()))
      continue;
    const QByteArray cmap = WriteCMap(map);
    offsets.append({number, pdf.size() + update.size()});
    // The object is written again under the same number and generation 0, so the new xref entry
    // supersedes its old body.
    update += QByteArray::number(number) + " 0 obj\n<< /Length " +
              QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap +
              "endstream\nendobj\n";
  }
  if (offsets.isEmpty()) return pdf;

  QByteArray out = pdf;
  if (!out.endsWith('\n')) out += '\n';
  // The added newline, if any, makes shift 1 and moves every offset computed against the unpadded
  // PDF.
  const qsizetype shift = out.size() - pdf.size();
  out += update;
  const qsizetype xrefAt = out.size();
  out += "xref\n";
  // One subsection per object, "N 1", then a 20-byte entry: ten-digit offset, generation 00000, n.
  for (const auto& [number, at] : offsets)
    out += QByteArray::number(number) + " 1\n" +
           QByteArray::number(at + shift).rightJustified(10, '0') +
           " 00000 n \n";
  // /Size, /Root and any /Info are kept, since no object numbers are added; startxref then gives
  // the new xref's offset.
  out += "trailer\n<< /Size " + sizeMatch.captured(1).toLatin1() + " /Root " +
         rootMatch.captured(1).toLatin1();
  if (const auto i = info.match(trailerText); i.hasMatch())
    out += " /Info " + i.captured(1).toLatin1();
  out += " /Prev " + prevMatch.captured(1).toLatin1() + " >>\nstartxref\n" +
         QByteArray::number(xrefAt) + "\n%%EOF\n";
  return out;
}
