// Lays out the carried character table at build time: loads
// dictionary/chartable.txt into a DBList as a run-time load would, then
// writes its index (BMP table, supplementary pages, other keys), its rows
// and groups, and the groups in every tone style in both encodings the
// renderer copies from (dictionary/GroupSet.h), as constant arrays that
// CarriedTable.cpp uses where they lie. Invalid UTF-8 fails the build.
//
//   CharTables TABLE OUTPUT
//
// Texts are written as string literals, which GCC and clang compile quickly
// at this size (MSVC would need arrays: it limits a literal to 64 KB);
// numbers as arrays.
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "dictionary/CharTable.h"
#include "dictionary/GroupSet.h"
#include "text/Utf.h"

namespace {

using namespace lanterwick;

// What has been written, by contents: a later array or text with the same
// contents is written as another name for the first (the marks groups in
// UTF-16 are the table's own groups; every set has the same first pieces).
std::map<std::string, std::string> written;

bool WrittenBefore(std::ostream& out, const std::string& key, const char* type,
                   const std::string& name) {
  const auto [at, fresh] = written.emplace(key, name);
  if (fresh) return false;
  out << "constexpr std::size_t " << name << "Size = " << at->second
      << "Size;\n"
      << "constexpr const " << type << "* " << name << " = " << at->second
      << ";\n";
  return true;
}

// Appends code point `cp` to a literal of `Char`s, escaped where it must be.
template <typename Char>
void PutLiteralChar(std::string& out, char32_t cp) {
  if (cp == '"' || cp == '\\') {
    out += '\\';
    out += static_cast<char>(cp);
  } else if (cp < 0x20 || cp == 0x7F) {
    // Octal takes at most three digits: a digit after it stays a digit.
    out += '\\';
    out += static_cast<char>('0' + (cp >> 6));
    out += static_cast<char>('0' + ((cp >> 3) & 7));
    out += static_cast<char>('0' + (cp & 7));
  } else {
    std::u16string units;
    if (cp < 0x10000) {
      units.push_back(static_cast<char16_t>(cp));
    } else {
      units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    AppendUtf8(units, out);
  }
}

// A text as a literal of `Char`s, `padding` zero units after it.
// Every text is followed by kCopySlack zero units, so that any can be
// copied in strides.
template <typename Char>
void Text(std::ostream& out, const std::string& name,
          std::basic_string_view<Char> s) {
  const char* type = sizeof(Char) == 1 ? "char" : "char16_t";
  const char* prefix = sizeof(Char) == 1 ? "" : "u";
  const std::size_t padding = kCopySlack;
  if (WrittenBefore(out,
                    std::string(type) + ':' +
                        std::string(reinterpret_cast<const char*>(s.data()),
                                    s.size() * sizeof(Char)),
                    type, name))
    return;
  out << "constexpr std::size_t " << name << "Size = " << s.size() << ";\n"
      << "alignas(16) constexpr " << type << " " << name << "["
      << s.size() + padding + 1 << "] =\n";
  std::string line = std::string(prefix) + '"';
  std::size_t units = 0;
  // The text's code points: UTF-8 and UTF-16 alike are whole code points
  // (the table is valid UTF-8), so the literal is written as UTF-8.
  std::u32string cps;
  if constexpr (sizeof(Char) == 1) {
    for (std::size_t i = 0; i < s.size();) {
      char32_t cp = 0;
      const int n =
          DecodeUtf8(reinterpret_cast<const unsigned char*>(s.data()) + i,
                     s.size() - i, cp);
      if (n <= 0) {
        std::cerr << "CharTables: invalid UTF-8 in a group\n";
        std::exit(1);
      }
      cps.push_back(cp);
      i += static_cast<std::size_t>(n);
    }
  } else {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char16_t u = s[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() &&
          s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        cps.push_back(0x10000 + ((u - 0xD800u) << 10) + (s[i + 1] - 0xDC00u));
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        std::cerr << "CharTables: a lone surrogate\n";
        std::exit(1);
      } else {
        cps.push_back(u);
      }
    }
  }
  for (char32_t cp : cps) {
    PutLiteralChar<Char>(line, cp);
    if (++units % 64 == 0) {
      out << line << "\"\n";
      line = std::string(prefix) + '"';
    }
  }
  out << line << "\";\n";
}

template <typename T>
void Array(std::ostream& out, const char* type, const std::string& name,
           std::span<const T> values) {
  if (WrittenBefore(
          out,
          std::string(type) + ':' +
              std::string(reinterpret_cast<const char*>(values.data()),
                          values.size() * sizeof(T)),
          type, name))
    return;
  out << "constexpr std::size_t " << name << "Size = " << values.size()
      << ";\n"
      // One extra zero keeps an empty array valid.
      << "alignas(16) constexpr " << type << " " << name << "["
      << values.size() + 1 << "] = {\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << +values[i] << ',';
    if (i % 24 == 23) out << '\n';
  }
  out << "0};\n";
}

template <typename Char>
void Groups(std::ostream& out, const DBList& table, ToneStyle tone,
            const std::string& name) {
  const std::shared_ptr<const GroupSet<Char>> set =
      BuildGroupSet<Char>(table, tone);
  Text<Char>(out, name + "Text", set->text);
  Array(out, "std::uint32_t", name + "Start", set->start);
  Array(out, "std::uint32_t", name + "FirstPiece", set->firstPiece);
  Array(out, "std::uint32_t", name + "PieceBegin", set->pieceBegin);
  Array(out, "std::uint32_t", name + "PieceEnd", set->pieceEnd);
  out << "constexpr std::size_t " << name << "Longest = " << set->longest
      << ";\n";
  if (set->firstUnits.size() != table.GroupCount()) {
    std::cerr << "CharTables: a reading longer than 255 units\n";
    std::exit(1);
  }
  Array(out, "std::uint8_t", name + "FirstUnits", set->firstUnits);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: CharTables TABLE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "CharTables: cannot open " << argv[1] << "\n";
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  std::u16string units;
  Utf8Error error;
  if (!Utf8ToUtf16(bytes, units, &error)) {
    std::cerr << argv[1] << ": invalid UTF-8 at byte offset " << error.offset
              << "\n";
    return 1;
  }
  DBList table;
  table.SetText(units);
  const DBList::Layout& lay = table.Lay();

  std::ostringstream out;
  out << "// Generated by CharTables from " << argv[1] << ". Do not edit.\n";
  Text<char16_t>(out, "kTableText", lay.text);
  Array(out, "std::uint32_t", "kRowStart", lay.rowStart);
  Array(out, "std::uint32_t", "kRowEnd", lay.rowEnd);
  Text<char16_t>(out, "kGroupText", lay.groupText);
  Array(out, "std::uint32_t", "kGroupStart", lay.groupStart);
  Array(out, "std::uint32_t", "kBmpGroup",
        std::span<const std::uint32_t>(lay.bmpGroup, 0x10000));
  Array(out, "std::uint32_t", "kSuppPage",
        std::span<const std::uint32_t>(lay.suppPage, 0x1000));
  Array(out, "std::uint32_t", "kSuppPages", lay.suppPages);
  Text<char16_t>(out, "kOtherText", lay.otherText);
  Array(out, "std::uint32_t", "kOtherStart", lay.otherStart);
  Array(out, "std::uint32_t", "kOtherId", lay.otherId);

  const struct {
    ToneStyle tone;
    const char* name;
  } styles[] = {{ToneStyle::kMarks, "Marks"},
                {ToneStyle::kNumbers, "Numbers"},
                {ToneStyle::kNone, "None"}};
  for (const auto& style : styles) {
    Groups<char>(out, table, style.tone, std::string("k") + style.name + "8");
    Groups<char16_t>(out, table, style.tone,
                     std::string("k") + style.name + "16");
  }

  std::ofstream file(argv[2], std::ios::binary);
  file << out.str();
  if (!file) {
    std::cerr << "CharTables: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
