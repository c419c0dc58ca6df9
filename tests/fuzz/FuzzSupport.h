// Shared by the fuzz targets: turning bytes into UTF-16 text, and plain
// reference versions of the table rules to hold the fast ones against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace lanterwick::fuzz {

// Stops the run with a message; libFuzzer saves the input that did it.
#define FUZZ_CHECK(cond)                                                    \
  do {                                                                      \
    if (!(cond)) {                                                          \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #cond);                                                  \
      std::abort();                                                         \
    }                                                                       \
  } while (0)

// Reads bytes as UTF-8 but lets every code unit through, so hand-written
// seeds stay readable while the fuzzer can still reach any UTF-16 text:
// encoded surrogates (ED A0 80 ...) give lone surrogates, and a byte that
// starts no sequence gives U+DC00 + byte (a lone low surrogate).
inline std::u16string LooseUtf16(const std::uint8_t* s, std::size_t n) {
  std::u16string out;
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = s[i];
    int len = b < 0x80                ? 1
              : b >= 0xC2 && b < 0xE0 ? 2
              : b >= 0xE0 && b < 0xF0 ? 3
              : b >= 0xF0 && b < 0xF5 ? 4
                                      : 0;
    char32_t cp = len == 1   ? b
                  : len == 2 ? b & 0x1F
                  : len == 3 ? b & 0x0F
                             : b & 0x07;
    for (int k = 1; k < len; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
        len = 0;
        break;
      }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (len == 0 || cp > 0x10FFFF || (len == 3 && cp < 0x800) ||
        (len == 4 && cp < 0x10000)) {
      out.push_back(static_cast<char16_t>(0xDC00 + b));
      ++i;
      continue;
    }
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Length of the longest well-formed UTF-8 prefix of `s`, from the table of
// well-formed byte sequences: no overlongs, no surrogates, nothing past
// U+10FFFF. A sequence cut short counts as ill-formed at its first byte.
inline std::size_t ValidUtf8Prefix(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    std::size_t more;
    if (b <= 0x7F) {
      more = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    for (std::size_t k = 1; k <= more; ++k) {
      if (i + k >= s.size()) return i;
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80u) || c > (k == 1 ? hi : 0xBFu)) return i;
    }
    i += 1 + more;
  }
  return i;
}

// Lines as the loader and the annotation must split them, written out
// step by step rather than shared with the code under test.
inline std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
  }
  return lines;
}

// Lines as the annotators split them: LF, CR, CR LF, U+2028 and U+2029.
inline std::vector<std::u16string> SplitTextLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  auto isBreak = [](char16_t u) {
    return u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && !isBreak(text[end])) ++end;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size()) {
      const char16_t b = text[pos++];
      if (b == u'\r' && pos < text.size() && text[pos] == u'\n') ++pos;
    }
  }
  return lines;
}

// The readings of a group "(a,b)": {"a", "b"}.
inline std::vector<std::u16string> Readings(std::u16string_view group) {
  std::vector<std::u16string> out;
  const std::u16string_view inner = group.substr(1, group.size() - 2);
  for (std::size_t pos = 0;;) {
    const std::size_t comma = inner.find(u',', pos);
    out.emplace_back(inner.substr(pos, comma - pos));
    if (comma == inner.npos) return out;
    pos = comma + 1;
  }
}

inline std::vector<std::u16string> SplitFields(std::u16string_view row) {
  std::vector<std::u16string> fields;
  if (row.empty()) return fields;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t tab = row.find(u'\t', pos);
    fields.emplace_back(
        row.substr(pos, tab == row.npos ? row.npos : tab - pos));
    if (tab == row.npos) return fields;
    pos = tab + 1;
  }
}

inline std::u16string Without(std::u16string_view s, std::u16string_view drop) {
  std::u16string out;
  for (char16_t u : s)
    if (drop.find(u) == drop.npos) out.push_back(u);
  return out;
}

inline std::u16string RowKey(std::u16string_view row) {
  const auto fields = SplitFields(row);
  return fields.empty() ? std::u16string() : Without(fields[0], u"\" ");
}

// "(" + field 3 without U+0022 + ")", or "()" without a field 3.
inline std::u16string RowGroup(std::u16string_view row) {
  const auto fields = SplitFields(row);
  return u"(" + (fields.size() >= 3 ? Without(fields[2], u"\"") : u"") + u")";
}

// The lookup as a scan of every row: the last row whose key matches wins;
// `row` is untouched on a miss. `rowKeys` holds RowKey() of each row.
inline bool ScanForRow(const std::vector<std::u16string>& rows,
                       const std::vector<std::u16string>& rowKeys,
                       std::u16string_view key, std::u16string& row) {
  const std::u16string search = Without(key, u"\u201C\u201D ");
  bool found = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rowKeys[i] == search) {
      row = rows[i];
      found = true;
    }
  }
  return found;
}

}  // namespace lanterwick::fuzz
