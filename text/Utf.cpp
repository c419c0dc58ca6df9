/*
 * Converts between UTF-8 and UTF-16: decoding goes through DecodeUtf8 and stops at the first bad
 * sequence, while encoding joins surrogate pairs and writes lone surrogates as U+FFFD.
 */
#include "text/Utf.h"

namespace lanterwick {

bool Utf8ToUtf16(std::string_view in, std::u16string& out, Utf8Error* error) {
  // Never more units than bytes; write through a pointer and trim after.
  out.resize(in.size());
  char16_t* dst = out.data();
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  bool ok = true;
  while (i < n) {
    if (s[i] < 0x80) {
      *dst++ = s[i++];
      continue;
    }
    char32_t cp;
    const int len = DecodeUtf8(s + i, n - i, cp);
    // An invalid sequence and a truncated one both stop decoding here; out keeps the units decoded
    // before offset i.
    if (len <= 0) {
      if (error) error->offset = i;
      ok = false;
      break;
    }
    if (cp < 0x10000) {
      *dst++ = static_cast<char16_t>(cp);
    } else {
      // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D=0xD83D and
      // 0xDC00+0x200=0xDE00.
      cp -= 0x10000;
      *dst++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *dst++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    i += static_cast<std::size_t>(len);
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return ok;
}

void AppendUtf8(std::u16string_view in, std::string& out) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    // Only a high surrogate directly followed by a low one combines; either one alone falls to the
    // next branch.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() &&
        in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  // Three bytes per unit covers the worst case, a BMP unit at or above U+0800; a surrogate pair
  // takes four bytes for two units.
  out.reserve(in.size() * 3);
  AppendUtf8(in, out);
  return out;
}

}  // namespace lanterwick
