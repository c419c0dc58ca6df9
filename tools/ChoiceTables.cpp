// Turns the chooser's committed text (choice/data/*.txt, written by
// tools/gen_choice.py) into the constant arrays ReadingChooser.cpp
// includes, with the hash tables laid out by choice/ChoiceHash.h. Readings
// are written as the carried table writes them; here they become indexes
// into the character's readings. Bad data fails the build with the file
// and line.
//
// The project's own word lists (light words, full words, place names,
// corrections) become the entries OwnWords reads, grouped and filtered as
// it looks them up, in a second output; a malformed line fails the build
// too.
//
//   ChoiceTables DATA_DIR OUTPUT OWN_OUTPUT
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "choice/ChoiceHash.h"
#include "choice/OwnWords.h"
#include "choice/ReadingChooser.h"
#include "dictionary/CharTable.h"
#include "pinyin/Tones.h"
#include "text/Utf.h"

namespace {

using namespace lanterwick;
using choice::FeatureHash;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  std::exit(1);
}

std::vector<std::string> Split(std::string_view s, char by) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = s.find(by, at);
    out.emplace_back(s.substr(at, next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

std::u32string Decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const int n = DecodeUtf8(
        reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, cp);
    if (n <= 0) return {};
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// The records of one text file: "#" starts a comment line, fields are
// separated by TABs, every record has `fields` of them.
struct Record {
  std::string where;  // file:line
  std::vector<std::string> field;
};

std::vector<Record> ReadRecords(const std::string& path, std::size_t fields) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot open");
  std::vector<Record> out;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Record r{path + ":" + std::to_string(number), Split(line, '\t')};
    if (r.field.size() != fields)
      Fail(r.where, "expected " + std::to_string(fields) + " fields");
    out.push_back(std::move(r));
  }
  return out;
}

long long Number(const Record& r, const std::string& s, long long lo,
                 long long hi) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end != 0 || v < lo || v > hi)
    Fail(r.where, "not a number in [" + std::to_string(lo) + ", " +
                      std::to_string(hi) + "]: " + s);
  return v;
}

char32_t OneChar(const Record& r, const std::string& s) {
  const std::u32string cps = Decode(s);
  if (cps.size() != 1) Fail(r.where, "not one character: " + s);
  return cps[0];
}

// The carried table's readings of a character, in its order.
std::vector<std::string> Readings(char32_t cp) {
  std::vector<std::string> out;
  for (const std::u16string_view r : CarriedTable().ReadingsOf(cp))
    out.push_back(Utf16ToUtf8(r));
  return out;
}

unsigned ReadingIndex(const Record& r, char32_t cp,
                      const std::string& reading) {
  const std::vector<std::string> all = Readings(cp);
  const auto at = std::find(all.begin(), all.end(), reading);
  if (at == all.end())
    Fail(r.where,
         "the table has no reading " + reading + " for this character");
  return static_cast<unsigned>(at - all.begin());
}

template <typename T>
void Array(std::ostream& out, const char* type, const char* name,
           const std::vector<T>& values, const char* suffix = "") {
  out << "alignas(16) constexpr " << type << " " << name << "["
      << std::max<std::size_t>(1, values.size()) << "] = {\n";
  if (values.empty()) out << "0,";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << +values[i] << suffix << ',';
    if (i % 24 == 23 || i + 1 == values.size()) out << '\n';
  }
  if (values.empty()) out << '\n';
  out << "};\n";
}

constexpr std::uint16_t kPrefixOnly = 0xFFFF;
constexpr unsigned kNoReading = 0xF;
constexpr char32_t kSingleFirst = 0x3400, kSingleLast = 0x9FFF;
constexpr std::uint32_t kEdge = 0x110000;

struct Word {
  std::uint16_t cost = kPrefixOnly;
  std::uint32_t read = 0xFFFFFFFF;
};

// A context token: a character as itself or as U+XXXX, "edge" beyond the
// line.
std::uint32_t Token(const Record& r, const std::string& s) {
  if (s == "edge") return kEdge;
  if (s.size() > 2 && s.compare(0, 2, "U+") == 0) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str() + 2, &end, 16);
    if (*end != 0 || v > 0x10FFFF) Fail(r.where, "bad code point " + s);
    return static_cast<std::uint32_t>(v);
  }
  return OneChar(r, s);
}

// One syllable of an own list: small pinyin letters, ü, at most one tone
// mark (precomposed or combining); none for a light syllable.
bool IsSyllable(std::u16string_view s) {
  if (s.empty()) return false;
  int marks = 0;
  for (const char16_t c : s) {
    if ((c >= u'a' && c <= u'z') || c == u'ü') continue;
    const auto marked = ToneMarkedLetters();
    const bool isMarked = std::any_of(marked.begin(), marked.end(),
                                      [c](const ToneMarkedLetter& m) {
                                        return m.letter == c && m.base >= u'a';
                                      });
    if (!isMarked && CombiningMarkTone(c) == 0) return false;
    ++marks;
  }
  return marks <= 1;
}

std::u16string U16(const Record& r, const std::string& s) {
  std::u16string out;
  if (!Utf8ToUtf16(s, out)) Fail(r.where, "not UTF-8");
  return out;
}

// Blank-separated syllables, each checked; their number.
std::size_t Syllables(const Record& r, const std::string& text) {
  const std::u16string s = U16(r, text);
  std::size_t n = 0;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t blank = std::min(s.find(u' ', at), s.size());
    if (!IsSyllable(std::u16string_view(s).substr(at, blank - at)))
      Fail(r.where, "not a syllable in \"" + text + "\"");
    ++n;
    at = blank + 1;
  }
  return n;
}

// The four lists as OwnWords takes them: the entries by first character,
// longest first, in list order between equals; the distinct first
// characters and where their entries start; the first-character and pair
// filters.
std::vector<char32_t> LayOutOwnWords(const std::string& dir,
                                     std::ostream& out) {
  struct List {
    const char* file;
    const char* kind;
  };
  static constexpr List kLists[] = {{"light_words.txt", "kLight"},
                                    {"full_words.txt", "kFull"},
                                    {"place_names.txt", "kPlace"},
                                    {"word_corrections.txt", "kCorrection"}};
  struct Entry {
    std::u16string word, reading, other;
    const char* kind;
  };
  std::vector<Entry> entries;
  for (const List& list : kLists) {
    const std::string path = dir + "/" + list.file;
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "cannot open");
    std::set<std::u16string> seen;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      Record r{path + ":" + std::to_string(number), Split(line, '\t')};
      if (r.field.size() != 2 && r.field.size() != 3)
        Fail(r.where, "expected word<TAB>syllables[<TAB>syllables: meaning]");
      const std::u32string word = Decode(r.field[0]);
      if (word.size() < 2 || word.size() > ReadingChooser::kMaxOwnWord)
        Fail(r.where, "a word of 2 to " +
                          std::to_string(ReadingChooser::kMaxOwnWord) +
                          " characters");
      for (const char32_t c : word)
        if (c > 0xFFFF || CarriedTable().ReadingsOf(c).Empty())
          Fail(r.where, "a character the table has no readings for");
      Entry e{U16(r, r.field[0]), U16(r, r.field[1]), {}, list.kind};
      if (Syllables(r, r.field[1]) != word.size())
        Fail(r.where, "one syllable per character");
      if (r.field.size() == 3) {
        const std::size_t colon = r.field[2].find(':');
        if (colon == std::string::npos)
          Fail(r.where, "the other reading, a colon, then its meaning");
        const std::string other = r.field[2].substr(0, colon);
        if (Syllables(r, other) != word.size())
          Fail(r.where, "one syllable per character in the other reading");
        e.other = U16(r, other);
      }
      if (!seen.insert(e.word).second) Fail(r.where, "listed twice");
      entries.push_back(std::move(e));
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) {
                     if (a.word[0] != b.word[0]) return a.word[0] < b.word[0];
                     return a.word.size() > b.word.size();
                   });

  std::vector<char16_t> text;
  const auto view = [&](const std::u16string& s) {
    const std::string at = "{kOwnText + " + std::to_string(text.size()) + ", " +
                           std::to_string(s.size()) + "}";
    text.insert(text.end(), s.begin(), s.end());
    return at;
  };
  std::ostringstream list;
  std::vector<char16_t> firsts;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint64_t> firstBits(OwnWords::kFirstWords);
  std::vector<std::uint64_t> pairs(OwnWords::kPairWords);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    list << "{" << view(e.word) << ", " << view(e.reading) << ", "
         << view(e.other) << ", OwnWordKind::" << e.kind << "},\n";
    if (i == 0 || e.word[0] != entries[i - 1].word[0]) {
      firsts.push_back(e.word[0]);
      starts.push_back(static_cast<std::uint32_t>(i));
    }
    const std::uint32_t f = OwnWords::FirstBit(e.word[0]);
    firstBits[f >> 6] |= std::uint64_t{1} << (f & 63);
    const std::uint32_t h = OwnWords::PairBit(e.word[0], e.word[1]);
    pairs[h >> 6] |= std::uint64_t{1} << (h & 63);
  }
  starts.push_back(static_cast<std::uint32_t>(entries.size()));
  if (entries.empty()) Fail(dir, "the own word lists are empty");

  Array(out, "char16_t", "kOwnText", text);
  out << "constexpr OwnWord kOwnWordList[" << entries.size() << "] = {\n"
      << list.str() << "};\n";
  Array(out, "char16_t", "kOwnFirsts", firsts);
  Array(out, "std::uint32_t", "kOwnStarts", starts);
  Array(out, "std::uint64_t", "kOwnFirstBits", firstBits, "u");
  Array(out, "std::uint64_t", "kOwnPairs", pairs, "u");
  return {firsts.begin(), firsts.end()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: ChoiceTables DATA_DIR OUTPUT OWN_OUTPUT\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::ostringstream out;
  out << "// Generated by ChoiceTables from " << dir << ". Do not edit.\n";

  // The hand-written word lists first: a bad line there, the likeliest,
  // fails before the large generated files are read.
  std::ostringstream own;
  own << "// Generated by ChoiceTables from " << dir << ". Do not edit.\n";
  const std::vector<char32_t> ownFirsts = LayOutOwnWords(dir, own);

  // Settings.
  std::map<std::string, long long> settings;
  for (const Record& r : ReadRecords(dir + "/settings.txt", 2))
    settings[r.field[0]] = Number(r, r.field[1], 0, 0xFFFE);
  for (const char* name : {"max-word", "span", "unknown-cost"})
    if (!settings.count(name))
      Fail(dir + "/settings.txt", std::string("no ") + name);
  const std::size_t maxWord = static_cast<std::size_t>(settings["max-word"]);
  if (maxWord < 1 || maxWord > 8)
    Fail(dir + "/settings.txt", "max-word 1 to 8");
  const auto unknownCost = static_cast<std::uint16_t>(settings["unknown-cost"]);

  // Words, then the prefixes of longer words that are no words themselves.
  std::map<std::u32string, Word> words;
  for (const Record& r : ReadRecords(dir + "/words.txt", 3)) {
    const std::u32string w = Decode(r.field[0]);
    if (w.empty() || w.size() > maxWord) Fail(r.where, "bad word");
    Word e;
    e.cost = static_cast<std::uint16_t>(Number(r, r.field[1], 0, 0xFFFE));
    const std::vector<std::string> said = Split(r.field[2], ' ');
    if (said.size() != w.size())
      Fail(r.where, "one reading or - per character");
    e.read = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const unsigned nib =
          said[i] == "-" ? kNoReading : ReadingIndex(r, w[i], said[i]);
      // 0xE stands for "a longer word that does not say".
      if (nib == kNoReading - 1) Fail(r.where, "reading index too large");
      e.read |= nib << (4 * i);
    }
    if (!words.emplace(w, e).second) Fail(r.where, "word listed twice");
  }
  std::set<std::u32string> prefixes;
  for (const auto& [w, e] : words)
    for (std::size_t k = 2; k < w.size(); ++k)
      if (!words.count(w.substr(0, k))) prefixes.insert(w.substr(0, k));
  std::vector<std::u32string> order;
  for (const auto& [w, e] : words) order.push_back(w);
  order.insert(order.end(), prefixes.begin(), prefixes.end());

  std::vector<std::uint64_t> hashes;
  std::vector<std::uint16_t> cost;
  std::vector<std::uint32_t> read;
  std::vector<std::uint16_t> single(kSingleLast - kSingleFirst + 1,
                                    unknownCost);
  std::vector<std::uint64_t> pairs(std::size_t{1} << (choice::kPairBits - 6));
  for (const std::u32string& w : order) {
    std::uint64_t h = choice::kWordHashStart;
    for (char32_t c : w) h = choice::WordHashStep(h, c);
    hashes.push_back(h);
    const auto it = words.find(w);
    const Word e = it == words.end() ? Word{} : it->second;
    cost.push_back(e.cost);
    read.push_back(e.read);
    if (w.size() == 1 && w[0] >= kSingleFirst && w[0] <= kSingleLast) {
      // The segmenter takes a Han character's cost by code point; what it
      // could say of its reading is the polyphone's default.
      if (e.read != kNoReading)
        Fail(dir + "/words.txt", "a single character gives a reading");
      single[w[0] - kSingleFirst] = e.cost;
    } else if (w.size() > 1) {
      const std::uint32_t b = choice::PairSlot(w[0], w[1]);
      pairs[b >> 6] |= std::uint64_t{1} << (b & 63);
    }
  }
  const unsigned wordBits = choice::SlotBitsFor(order.size(), 0.8);
  const std::vector<std::uint64_t> wordSlots =
      choice::PlaceSlots(hashes, wordBits);
  if (wordSlots.empty()) Fail(dir + "/words.txt", "words do not hash apart");

  out << "constexpr std::size_t kMaxWord = " << maxWord << ";\n"
      << "constexpr std::size_t kSpan = " << settings["span"] << ";\n"
      << "constexpr std::uint16_t kPrefixOnly = " << kPrefixOnly << ";\n"
      << "constexpr std::uint16_t kUnknownCost = " << unknownCost << ";\n"
      << "constexpr std::uint32_t kWordCount = " << order.size() << ";\n"
      << "constexpr unsigned kWordSlotBits = " << wordBits << ";\n";
  Array(out, "std::uint64_t", "kWordSlots", wordSlots, "u");
  Array(out, "std::uint16_t", "kWordCost", cost);
  Array(out, "std::uint32_t", "kWordRead", read);
  out << "constexpr char32_t kSingleFirst = " << +kSingleFirst << ";\n";
  Array(out, "std::uint16_t", "kSingleCost", single);
  Array(out, "std::uint64_t", "kPairSet", pairs, "u");

  // Polyphones.
  std::map<char32_t, std::pair<std::uint8_t, std::uint8_t>> poly;
  for (const Record& r : ReadRecords(dir + "/polyphones.txt", 4)) {
    const char32_t c = OneChar(r, r.field[0]);
    if (Readings(c).size() < 2) Fail(r.where, "not a polyphone of the table");
    const unsigned alone = ReadingIndex(r, c, r.field[1]);
    const unsigned inWord = ReadingIndex(r, c, r.field[2]);
    if (alone > 15 || inWord > 15) Fail(r.where, "reading index too large");
    if (r.field[3] != "usual" && r.field[3] != "-") Fail(r.where, "usual or -");
    const auto packed = static_cast<std::uint8_t>(alone | inWord << 4);
    if (!poly.emplace(c, std::pair{packed, std::uint8_t{r.field[3] == "usual"}})
             .second)
      Fail(r.where, "listed twice");
  }
  std::vector<char32_t> polyChar;
  std::vector<std::uint8_t> polyDefault, polyUsual;
  for (const auto& [c, v] : poly) {
    polyChar.push_back(c);
    polyDefault.push_back(v.first);
    polyUsual.push_back(v.second);
  }

  // Surnames.
  std::map<char32_t, std::uint8_t> surnames;
  for (const Record& r : ReadRecords(dir + "/surnames.txt", 2)) {
    const char32_t c = OneChar(r, r.field[0]);
    if (!surnames
             .emplace(c,
                      static_cast<std::uint8_t>(ReadingIndex(r, c, r.field[1])))
             .second)
      Fail(r.where, "listed twice");
  }
  std::vector<char32_t> surnameChar;
  std::vector<std::uint8_t> surnameReading;
  for (const auto& [c, k] : surnames) {
    surnameChar.push_back(c);
    surnameReading.push_back(k);
  }

  // The model: the shared weights, then the features by their hash.
  static const std::map<std::string, std::pair<std::uint32_t, int>> kKinds = {
      {"char", {0, 0}},  {"prev", {1, 1}},    {"next", {2, 1}},
      {"prev2", {3, 1}}, {"next2", {4, 1}},   {"around", {5, 2}},
      {"word", {9, -1}}, {"in-word", {10, 0}}};
  static const char* const kGlobals[] = {"word", "default", "first",
                                         "default-in-word"};
  std::vector<std::int32_t> globals(std::size(kGlobals), 0);
  std::vector<bool> globalSeen(std::size(kGlobals), false);
  std::map<std::uint64_t, std::vector<std::int16_t>> features;
  // Per polyphone and kind: the most one feature moves a reading's score
  // against another's.
  std::map<char32_t, std::map<std::uint32_t, std::int32_t>> spread;
  for (const Record& r : ReadRecords(dir + "/model.txt", 4)) {
    if (r.field[0] == "*") {
      const auto at =
          std::find(std::begin(kGlobals), std::end(kGlobals), r.field[1]) -
          std::begin(kGlobals);
      if (at == std::ssize(kGlobals)) Fail(r.where, "unknown shared weight");
      globals[static_cast<std::size_t>(at)] = static_cast<std::int32_t>(
          Number(r, r.field[3], -2147483647, 2147483647));
      globalSeen[static_cast<std::size_t>(at)] = true;
      continue;
    }
    const char32_t c = OneChar(r, r.field[0]);
    if (!poly.count(c)) Fail(r.where, "not a listed polyphone");
    const auto kind = kKinds.find(r.field[1]);
    if (kind == kKinds.end()) Fail(r.where, "unknown feature " + r.field[1]);
    FeatureHash key;
    key << static_cast<std::uint32_t>(c) << kind->second.first;
    if (kind->second.second < 0) {
      key << ReadingIndex(r, c, r.field[2]);
    } else if (kind->second.second == 0) {
      if (r.field[2] != "-") Fail(r.where, "this feature has no context");
    } else {
      const std::vector<std::string> tokens = Split(r.field[2], ' ');
      if (std::ssize(tokens) != kind->second.second)
        Fail(r.where, "wrong number of context characters");
      for (const std::string& t : tokens) key << Token(r, t);
    }
    std::vector<std::int16_t> weights;
    std::int32_t lo = 0, hi = 0;
    for (const std::string& pair : Split(r.field[3], ' ')) {
      const std::size_t eq = pair.rfind('=');
      if (eq == std::string::npos) Fail(r.where, "reading=weight");
      const unsigned k = ReadingIndex(r, c, pair.substr(0, eq));
      const auto w = static_cast<std::int16_t>(
          Number(r, pair.substr(eq + 1), -32768, 32767));
      if (weights.size() <= k) weights.resize(k + 1, 0);
      weights[k] = w;
      lo = std::min<std::int32_t>(lo, w);
      hi = std::max<std::int32_t>(hi, w);
    }
    if (!features.emplace(key.Value(), std::move(weights)).second)
      Fail(r.where, "feature listed twice, or two features hash alike");
    std::int32_t& s = spread[c][kind->second.first];
    s = std::max(s, hi - lo);
  }
  for (std::size_t g = 0; g < std::size(kGlobals); ++g)
    if (!globalSeen[g])
      Fail(dir + "/model.txt", std::string("no shared weight ") + kGlobals[g]);
  std::vector<std::int32_t> bound;
  for (char32_t c : polyChar) {
    std::int32_t sum = 0;
    for (const auto& [kind, s] : spread[c]) sum += s;
    bound.push_back(sum);
  }
  std::vector<std::uint64_t> featureKeys;
  std::vector<std::uint32_t> featureStart;
  std::vector<std::int16_t> weights;
  for (const auto& [key, w] : features) {
    featureKeys.push_back(key);
    featureStart.push_back(static_cast<std::uint32_t>(weights.size()));
    weights.insert(weights.end(), w.begin(), w.end());
  }
  featureStart.push_back(static_cast<std::uint32_t>(weights.size()));
  const unsigned featureBits = choice::SlotBitsFor(featureKeys.size(), 0.7);
  const std::vector<std::uint64_t> featureSlots =
      choice::PlaceSlots(featureKeys, featureBits);
  if (featureSlots.empty())
    Fail(dir + "/model.txt", "features do not hash apart");

  // Per group id of the carried table, so that the chooser over it starts
  // with nothing to work out.
  std::vector<std::uint8_t> carriedReadings;
  std::vector<std::uint16_t> carriedPoly;
  choice::PerGroup(CarriedTable(), polyChar, carriedReadings, carriedPoly);
  Array(out, "std::uint8_t", "kCarriedFlags",
        choice::GroupFlags(CarriedTable(), carriedReadings, ownFirsts));
  out << "constexpr std::size_t kCarriedGroups = " << carriedReadings.size()
      << ";\n";
  Array(out, "std::uint8_t", "kCarriedReadings", carriedReadings);
  Array(out, "std::uint16_t", "kCarriedPoly", carriedPoly);
  out << "constexpr std::size_t kPolyCount = " << polyChar.size() << ";\n";
  Array(out, "char32_t", "kPolyChar", polyChar);
  Array(out, "std::uint8_t", "kPolyDefault", polyDefault);
  Array(out, "std::uint8_t", "kPolyUsual", polyUsual);
  out << "constexpr std::size_t kSurnameCount = " << surnameChar.size()
      << ";\n";
  Array(out, "char32_t", "kSurnameChar", surnameChar);
  Array(out, "std::uint8_t", "kSurnameReading", surnameReading);
  Array(out, "std::int32_t", "kPolyBound", bound);
  out << "constexpr std::uint32_t kFeatureCount = " << featureKeys.size()
      << ";\n"
      << "constexpr unsigned kFeatureSlotBits = " << featureBits << ";\n";
  Array(out, "std::uint64_t", "kFeatureSlots", featureSlots, "u");
  Array(out, "std::uint32_t", "kFeatureStart", featureStart);
  Array(out, "std::int16_t", "kWeights", weights);
  Array(out, "std::int32_t", "kGlobalWeights", globals);

  for (const auto& [path, text] :
       {std::pair{argv[2], out.str()}, std::pair{argv[3], own.str()}}) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) Fail(path, "cannot write");
  }
  return 0;
}
