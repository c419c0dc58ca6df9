#include "text/TextDecode.h"

#include "text/Utf.h"

namespace lanterwick {

namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// Whether `bytes` are UTF-8 up to an incomplete sequence at their very end
// (`cut`, its length), and hold at least one complete multibyte sequence.
struct Utf8Scan {
  bool valid = true;
  bool multibyte = false;
  std::size_t cut = 0;
};

Utf8Scan ScanUtf8(std::string_view bytes) {
  Utf8Scan scan;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const int len = DecodeUtf8(s + i, n - i, cp);
    if (len < 0) {
      scan.cut = n - i;
      return scan;
    }
    if (len == 0) {
      scan.valid = false;
      return scan;
    }
    scan.multibyte = true;
    i += static_cast<std::size_t>(len);
  }
  return scan;
}

}  // namespace

TextEncoding DetectEncoding(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return TextEncoding::kUtf8Bom;
  if (StartsWith(bytes, "\xFF\xFE")) return TextEncoding::kUtf16Le;
  if (StartsWith(bytes, "\xFE\xFF")) return TextEncoding::kUtf16Be;
  // A file cut inside its last character (an interrupted download, head -c)
  // is still UTF-8 when the rest shows it is; a lone cut sequence after
  // ASCII says too little, and GB18030 reads it as a character.
  const Utf8Scan scan = ScanUtf8(bytes);
  return scan.valid && (scan.cut == 0 || scan.multibyte)
             ? TextEncoding::kUtf8
             : TextEncoding::kGb18030;
}

std::size_t CutUtf8Tail(std::string_view bytes) {
  const Utf8Scan scan = ScanUtf8(bytes);
  return scan.valid ? scan.cut : 0;
}

std::size_t MarkSize(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8Bom:
      return 3;
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      return 2;
    default:
      return 0;
  }
}

bool DecodeUnicode(std::string_view bytes, TextEncoding encoding,
                   std::u16string& out) {
  switch (encoding) {
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf8Bom:
      return Utf8ToUtf16(bytes, out);
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      break;
    default:
      return false;
  }
  if (bytes.size() % 2 != 0) return false;
  const bool big = encoding == TextEncoding::kUtf16Be;
  out.resize(bytes.size() / 2);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned hi = s[2 * i + (big ? 0 : 1)];
    const unsigned lo = s[2 * i + (big ? 1 : 0)];
    out[i] = static_cast<char16_t>(hi << 8 | lo);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char16_t u = out[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= out.size() || out[i + 1] < 0xDC00 || out[i + 1] > 0xDFFF)
        return false;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool LooksBinary(std::u16string_view text) {
  std::size_t controls = 0;
  for (char16_t u : text) {
    if (u >= 0x20) continue;
    if (u == 0) return true;
    if (u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f' && u != 0x1B)
      ++controls;
  }
  return controls * 100 > text.size();
}

}  // namespace lanterwick
