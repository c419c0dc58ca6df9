// UTF-8 <-> UTF-16 conversion for the core.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanterwick {

// Where decoding stopped on invalid input: byte offset of the first byte of
// the bad sequence.
struct Utf8Error {
  std::size_t offset = 0;
};

// Decodes strict UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
// Returns false and sets `error` on the first invalid or truncated sequence;
// `out` then holds what was decoded before it.
bool Utf8ToUtf16(std::string_view in, std::u16string& out,
                 Utf8Error* error = nullptr);

// Encodes UTF-16; a lone surrogate becomes U+FFFD so the output is valid.
std::string Utf16ToUtf8(std::u16string_view in);
void AppendUtf8(std::u16string_view in, std::string& out);

// Length of the valid UTF-8 sequence starting at s[0] (1 to 4), 0 if the
// bytes there are invalid, -1 if they are a valid but incomplete prefix.
// Sets `cp` on success.
inline int DecodeUtf8(const unsigned char* s, std::size_t avail, char32_t& cp) {
  const unsigned char b0 = s[0];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  int len;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<std::size_t>(i) >= avail) return -1;
    const unsigned char b = s[i];
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
    // Reject overlongs, surrogates and values past U+10FFFF as soon as the
    // second byte tells, so an incomplete prefix is never a bad one.
    if (i == 1) {
      if (len == 3 && b0 == 0xE0 && b < 0xA0) return 0;
      if (len == 3 && b0 == 0xED && b > 0x9F) return 0;
      if (len == 4 && b0 == 0xF0 && b < 0x90) return 0;
      if (len == 4 && b0 == 0xF4 && b > 0x8F) return 0;
    }
  }
  if (cp < min) return 0;
  return len;
}

}  // namespace lanterwick
