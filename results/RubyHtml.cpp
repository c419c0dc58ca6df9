/*
 * Turns an annotation result into HTML ruby, either as a UTF-16 string or as UTF-8 in two passes:
 * first counting the bytes, then writing them. PutRubyHtml walks the result one line at a time,
 * looking one line ahead. It asks PairsWith whether a line and the next form a readings/echo pair:
 * pairs go to PutRubyLine, and every other line goes to PutEscaped. All of them write through a
 * Sink template parameter offering Ascii and CodePoint. Because the same walk runs over the same
 * input, the UTF-8 count and the UTF-8 write come out the same size.
 */
#include "results/RubyHtml.h"

#include <vector>

#include "results/ResultGroups.h"
#include "text/HtmlText.h"

namespace lanterwick {

namespace {

// Where the HTML goes: UTF-16 into a string, or UTF-8 into a buffer of
// known size (null `dst`: only counted).
class Utf16Sink {
 public:
  explicit Utf16Sink(std::u16string& out) : out_(out) {}
  void Ascii(std::string_view s) { out_.append(s.begin(), s.end()); }
  void Units(std::u16string_view s) { out_ += s; }
  void CodePoint(char32_t cp) {
    if (cp < 0x10000) {
      out_ += static_cast<char16_t>(cp);
    } else {
      // A code point past the BMP becomes a surrogate pair. For example, U+2C317 minus 0x10000 is
      // 0x1C317; shifting right by 10 gives 0x70, so the high unit is 0xD870, and the low 10 bits
      // 0x317 give the low unit 0xDF17.
      out_ += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out_ += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }

 private:
  std::u16string& out_;
};

class Utf8Sink {
 public:
  explicit Utf8Sink(char* dst) : dst_(dst) {}
  void Ascii(std::string_view s) {
    // With a null dst_ only size_ grows, which is how the counting pass measures. When dst_ is
    // set, it must hold the size that pass reported, since nothing here checks bounds.
    if (dst_) s.copy(dst_ + size_, s.size());
    size_ += s.size();
  }
  void Units(std::u16string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      char32_t cp = s[i];
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() &&
          s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
      else if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = 0xFFFD;
      CodePoint(cp);
    }
  }
  void CodePoint(char32_t cp) {
    char bytes[4];
    std::size_t n;
    // Standard UTF-8 lengths by range. For example, U+4E2D is below 0x10000, so it takes three
    // bytes: 0xE0|4, 0x80|0x38, 0x80|0x2D, that is E4 B8 AD.
    if (cp < 0x80) {
      bytes[0] = static_cast<char>(cp);
      n = 1;
    } else if (cp < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 2;
    } else if (cp < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 4;
    }
    if (dst_)
      for (std::size_t i = 0; i < n; ++i) dst_[size_ + i] = bytes[i];
    size_ += n;
  }
  std::size_t Size() const { return size_; }

 private:
  char* dst_;
  std::size_t size_ = 0;
};

// Takes one character as LineCharacters splits a line: two units are taken to be a valid pair, and
// otherwise the first unit stands alone. `c` must not be empty.
char32_t CodePointOf(std::u16string_view c) {
  return c.size() == 2 ? 0x10000 + ((char32_t{c[0]} - 0xD800) << 10) +
                             (char32_t{c[1]} - 0xDC00)
                       : char32_t{c[0]};
}

template <typename Sink>
void PutEscaped(std::u16string_view text, Sink& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Only a valid high-low pair is joined into one code point; a lone half goes to HtmlCharOf as
    // it is. Whatever comes back is written either as its ASCII reference or as its code point.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    const HtmlChar html = HtmlCharOf(cp);
    if (!html.reference.empty())
      out.Ascii(html.reference);
    else
      out.CodePoint(html.cp);
  }
}

template <typename Sink>
void PutRubyLine(std::u16string_view readings,
                 const std::vector<ResultGroup>& groups,
                 const std::vector<std::u16string_view>& chars, Sink& out) {
  // groups[i] belongs to chars[i], since PairsWith accepted the pair. A base character and the
  // extending characters after it share one ruby, which uses the base's group; the extenders' own
  // groups are skipped. Only the first reading goes in rt. For example, chars {e, U+0301} with
  // "(a)(b)" give <ruby>é<rt>a</rt></ruby>.
  for (std::size_t i = 0; i < chars.size();) {
    // A character's combining marks and variation selectors stay with it.
    std::size_t end = i + 1;
    while (end < chars.size() && ExtendsCharacter(CodePointOf(chars[end])))
      ++end;
    const auto choices = GroupReadings(readings, groups[i]);
    if (!choices.empty()) out.Ascii("<ruby>");
    for (std::size_t j = i; j < end; ++j) PutEscaped(chars[j], out);
    if (!choices.empty()) {
      out.Ascii("<rt>");
      PutEscaped(choices.front(), out);
      out.Ascii("</rt></ruby>");
    }
    i = end;
  }
}

// The whole conversion, a line (or a pair of lines) at a time, so that it
// holds no more than the output and one line's worth besides.
template <typename Sink>
void PutRubyHtml(std::u16string_view result, Sink& out) {
  std::vector<ResultGroup> groups;
  std::vector<std::u16string_view> chars;
  std::u16string_view line, next;
  std::size_t pos = 0;
  bool have = NextTextLine(result, pos, line);
  while (have) {
    std::size_t after = pos;
    const bool haveNext = NextTextLine(result, after, next);
    out.Ascii("<div>");
    bool paired = false;
    if (haveNext && PairsWith(line, next, groups, chars)) {
      // A pair with no characters means both lines are empty; the <br /> keeps the div from being
      // empty.
      if (chars.empty()) out.Ascii("<br />");
      PutRubyLine(line, groups, chars, out);
      paired = true;
    }
    if (!paired) {
      if (line.empty()) out.Ascii("<br />");
      PutEscaped(line, out);
    }
    out.Ascii("</div>\n");
    // A pair consumes both lines, so the next line is read past `after`. Otherwise the look-ahead
    // line becomes the current one and is not read again.
    if (paired) {
      pos = after;
      have = NextTextLine(result, pos, line);
    } else {
      line = next;
      pos = after;
      have = haveNext;
    }
  }
}

}  // namespace

// Appends to `out` and keeps what it already holds.
void AppendHtmlEscaped(std::u16string_view text, std::u16string& out) {
  Utf16Sink sink(out);
  PutEscaped(text, sink);
}

std::u16string RubyHtml(std::u16string_view result) {
  std::u16string out;
  Utf16Sink sink(out);
  PutRubyHtml(result, sink);
  return out;
}

// Counting pass with no buffer. WriteRubyHtmlUtf8 then needs at least this many bytes and writes
// no terminating NUL.
std::size_t RubyHtmlUtf8Size(std::u16string_view result) {
  Utf8Sink sink(nullptr);
  PutRubyHtml(result, sink);
  return sink.Size();
}

void WriteRubyHtmlUtf8(std::u16string_view result, char* out) {
  Utf8Sink sink(out);
  PutRubyHtml(result, sink);
}

}  // namespace lanterwick
