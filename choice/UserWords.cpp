#include "choice/UserWords.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "choice/ChoiceHash.h"
#include "choice/ReadingChooser.h"
#include "choice/Syllables.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

bool IsHan(char32_t cp) {
  return cp == 0x3007 || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0x20000 && cp <= 0x323AF);
}

bool IsBadInWord(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFD ||
         cp == 0xFEFF;
}

std::string Utf8Of(std::u32string_view cps) {
  std::u16string units;
  for (char32_t c : cps) {
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return Utf16ToUtf8(units);
}

// The index of `reading` among the readings of group `id`, or -1.
int TableIndex(const DBList& table, std::uint32_t id,
               std::u16string_view reading) {
  int k = 0;
  for (const std::u16string_view r : table.Readings(id)) {
    if (r == reading) return k;
    ++k;
  }
  return -1;
}

// Splits a line at blanks (TAB, space, and the ideographic space a Chinese
// keyboard types) in one pass that also checks the UTF-8 and decodes the
// first field, the word; false when the line is not UTF-8. A line has no
// business with more fields than a word has characters.
constexpr std::size_t kMaxFields = kMaxUserWordLength + 2;
struct LineFields {
  std::array<std::string_view, kMaxFields> at;
  std::size_t count = 0;  // may exceed kMaxFields; those past it are dropped
  std::array<char32_t, kMaxUserWordLength> word;  // the first field's
  std::size_t wordLength = 0;  // may exceed word.size(); those past it dropped
  bool badInWord = false;      // a control character or U+FFFD in it

  std::u32string_view Word() const {
    return {word.data(), std::min(wordLength, word.size())};
  }
};
bool Fields(std::string_view line, LineFields& fields) {
  fields.count = 0;
  fields.wordLength = 0;
  fields.badInWord = false;
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t n = line.size();
  const auto wide = [&](std::size_t k) {  // U+3000 at k
    return s[k] == 0xE3 && k + 2 < n && s[k + 1] == 0x80 && s[k + 2] == 0x80;
  };
  const auto more = [&](std::size_t k) {  // a continuation byte at k
    return k < n && (s[k] & 0xC0) == 0x80;
  };
  // The length of the character at i that is not ASCII, and the character;
  // 0 when it is not UTF-8.
  const auto decode = [&](std::size_t i, char32_t& cp) -> std::size_t {
    const unsigned char c = s[i];
    if (c - 0xC2u < 0x1Eu && more(i + 1)) {
      // Two bytes, as a tone-marked vowel takes: never overlong from C2.
      cp = static_cast<char32_t>((c & 0x1F) << 6 | (s[i + 1] & 0x3F));
      return 2;
    }
    if ((c - 0xE1u < 0x0Cu || c - 0xEEu < 2u) && more(i + 1) && more(i + 2)) {
      // Three bytes, as a Chinese character takes (but for the leads that
      // need a closer look: E0 overlong, ED surrogates).
      cp = static_cast<char32_t>((c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 |
                                 (s[i + 2] & 0x3F));
      return 3;
    }
    const int got = DecodeUtf8(s + i, n - i, cp);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  };
  const auto add = [&](std::size_t from, std::size_t to) {
    if (fields.count < kMaxFields)
      fields.at[fields.count] = line.substr(from, to - from);
    ++fields.count;
  };
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    for (;;) {
      if (i < n && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
      } else if (i < n && wide(i)) {
        i += 3;
      } else {
        return i < n;
      }
    }
  };
  if (!skipBlanks()) return true;
  // The word, decoded as it is split off.
  std::size_t from = i;
  while (i < n) {
    const unsigned char c = s[i];
    char32_t cp = c;
    std::size_t length = 1;
    if (c < 0x80) {
      if (c == ' ' || c == '\t') break;
    } else {
      if (wide(i)) break;
      length = decode(i, cp);
      if (length == 0) return false;
    }
    if (fields.wordLength < fields.word.size())
      fields.word[fields.wordLength] = cp;
    ++fields.wordLength;
    fields.badInWord = fields.badInWord || IsBadInWord(cp);
    i += length;
  }
  add(from, i);
  // The readings, only checked: the syllable cache reads them.
  while (skipBlanks()) {
    from = i;
    while (i < n) {
      const unsigned char c = s[i];
      if (c < 0x80) {
        if (c == ' ' || c == '\t') break;
        ++i;
        continue;
      }
      if (wide(i)) break;
      char32_t cp = 0;
      const std::size_t length = decode(i, cp);
      if (length == 0) return false;
      i += length;
    }
    add(from, i);
  }
  return true;
}

// Readings as typed, parsed once each: a list of 10,000 words holds some
// 30,000 readings but only a thousand or two spellings. Spellings of up to
// 7 bytes are kept, packed into their key with their length, in an
// open-addressed table; past its fill limit the others are parsed each time.
class SyllableCache {
 public:
  ParsedSyllable Parse(std::string_view text) {
    if (text.size() > 7 || text.empty()) return ParseSlow(text);
    std::uint64_t key = text.size();
    for (char c : text) key = key << 8 | static_cast<unsigned char>(c);
    std::size_t slot =
        static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
    while (keys_[slot] != 0) {
      if (keys_[slot] == key) return values_[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    const ParsedSyllable parsed = ParseSlow(text);
    if (used_ < kSlots / 2) {
      keys_[slot] = key;
      values_[slot] = parsed;
      ++used_;
    }
    return parsed;
  }

 private:
  static constexpr unsigned kBits = 12;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  ParsedSyllable ParseSlow(std::string_view text) {
    units_.clear();
    Utf8ToUtf16(text, units_);
    return ParseSyllable(units_);
  }
  std::array<std::uint64_t, kSlots> keys_{};  // 0: empty (never a length-0 key)
  std::array<ParsedSyllable, kSlots> values_{};
  std::size_t used_ = 0;
  std::u16string units_;
};

// A line of a list without its break, its comment and its outer blanks.
std::string_view Content(std::string_view line) {
  line = line.substr(0, line.find('#'));
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  // The ideographic space, U+3000, at either end.
  constexpr std::string_view kWide = "\xE3\x80\x80";
  while (line.starts_with(kWide)) line.remove_prefix(kWide.size());
  while (line.ends_with(kWide)) line.remove_suffix(kWide.size());
  return line;
}

// Calls f(line, number, hasBreak) for every line of `bytes` (after a byte
// order mark), without its LF; a CR before it stays.
template <typename F>
void ForEachLine(std::string_view bytes, F&& f) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::size_t number = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t end = bytes.find('\n', pos);
    const bool hasBreak = end != bytes.npos;
    if (!hasBreak) end = bytes.size();
    f(bytes.substr(pos, end - pos), ++number, hasBreak);
    pos = end + 1;
  }
}

// The word a line gives, for matching edits: its first field, or empty.
std::u32string WordOfLine(std::string_view line) {
  const std::string_view content = Content(line);
  LineFields fields;
  if (content.empty() || !Fields(content, fields) || fields.count == 0 ||
      fields.wordLength > fields.word.size())
    return {};
  return std::u32string(fields.Word());
}

}  // namespace

namespace {

// Reads a list, giving sink(word, readings) each good line's entry in list
// order; the problems go into `list`.
template <typename Sink>
void ParseInto(std::string_view bytes, const DBList& table, UserWordList& list,
               Sink&& sink) {
  if (bytes.size() > kUserWordsMaxBytes) {
    list.problems.push_back({0, UserWordFault::kTooLarge, {}, 0, 0, 0});
    return;
  }
  auto problem = [&](std::size_t line, UserWordFault fault,
                     std::string_view text = {}) -> UserWordProblem* {
    ++list.skipped;
    if (list.problems.size() >= kMaxProblems) return nullptr;
    list.problems.push_back({line, fault, std::string(text), 0, 0, 0});
    return &list.problems.back();
  };
  LineFields fields;
  // On the heap: the window may read a list on a thread of small stack.
  const auto cache = std::make_unique<SyllableCache>();
  SyllableCache& syllables = *cache;
  ForEachLine(bytes, [&](std::string_view raw, std::size_t number, bool) {
    const std::string_view line = Content(raw);
    if (line.empty()) return;
    if (!Fields(line, fields)) {
      problem(number, UserWordFault::kNotUtf8);
      return;
    }
    if (fields.count == 0) return;
    const std::string_view word = fields.at[0];
    const std::size_t length = fields.wordLength;
    const std::size_t count = fields.count - 1;
    if (fields.badInWord) {
      problem(number, UserWordFault::kBadCharacter, word);
      return;
    }
    if (length == 1 && !IsHan(fields.word[0])) {
      problem(number, UserWordFault::kNotHan, word);
      return;
    }
    if (length > UserWords::kMaxLength) {
      problem(number, UserWordFault::kTooLong, word);
      return;
    }
    if (count == 0) {
      problem(number, UserWordFault::kNoReadings, word);
      return;
    }
    if (count != length) {
      if (UserWordProblem* p =
              problem(number, UserWordFault::kReadingCount, word)) {
        p->characters = length;
        p->readings = count;
      }
      return;
    }
    UserReadings readings;
    for (std::size_t k = 0; k < count; ++k) {
      const std::string_view text = fields.at[k + 1];
      const ParsedSyllable s = syllables.Parse(text);
      if (s.fault != SyllableFault::kNone) {
        problem(number,
                s.fault == SyllableFault::kTwoTones ? UserWordFault::kTwoTones
                                                    : UserWordFault::kNotPinyin,
                text);
        return;
      }
      if (!s.toneGiven && TableIndex(table, table.GroupIdOf(fields.word[k]),
                                     MarkedSyllable(s.id)) < 0) {
        problem(number, UserWordFault::kNoTone, text);
        return;
      }
      readings.push_back(s.id);
    }
    sink(fields.Word(), readings);
  });
  if (list.skipped > list.problems.size()) {
    list.problems.push_back({0,
                             UserWordFault::kTooManyProblems,
                             {},
                             0,
                             0,
                             list.skipped - list.problems.size()});
  }
}

// An entry a line at most.
std::size_t LinesOf(std::string_view bytes) {
  std::size_t lines = 1;
  for (std::size_t at = bytes.find('\n'); at != bytes.npos;
       at = bytes.find('\n', at + 1))
    ++lines;
  return lines;
}

}  // namespace

UserWordList ParseUserWords(std::string_view bytes, const DBList& table) {
  UserWordList list;
  if (bytes.size() <= kUserWordsMaxBytes) list.words.reserve(LinesOf(bytes));
  ParseInto(bytes, table, list,
            [&](std::u32string_view word, const UserReadings& readings) {
              list.words.push_back({std::u32string(word), readings});
            });
  return list;
}

std::string DescribeUserWordFault(const UserWordProblem& p) {
  switch (p.fault) {
    case UserWordFault::kNotUtf8:
      return "not valid UTF-8 (a word list is saved as UTF-8)";
    case UserWordFault::kNoReadings:
      return "'" + p.text + "' has no readings";
    case UserWordFault::kReadingCount:
      return "'" + p.text + "' has " + std::to_string(p.characters) +
             (p.characters == 1 ? " character but " : " characters but ") +
             std::to_string(p.readings) +
             (p.readings == 1 ? " reading" : " readings") +
             " (one reading per character)";
    case UserWordFault::kNotPinyin:
      return "'" + p.text + "' is not a pinyin syllable";
    case UserWordFault::kNoTone:
      return "'" + p.text +
             "' has no tone (a tone mark, or a number: 1 to 4, 5 for the "
             "neutral tone)";
    case UserWordFault::kTwoTones:
      return "'" + p.text + "' has more than one tone";
    case UserWordFault::kNotHan:
      return "'" + p.text +
             "': a word of one character must be a Chinese character";
    case UserWordFault::kTooLong:
      return "'" + p.text + "' is longer than " +
             std::to_string(UserWords::kMaxLength) + " characters";
    case UserWordFault::kBadCharacter:
      return "the word holds a control character or U+FFFD";
    case UserWordFault::kTooLarge:
      return "larger than " + std::to_string(kUserWordsMaxBytes >> 20) +
             " MB, not a word list; not read";
    case UserWordFault::kTooManyProblems:
      return std::to_string(p.count) + " more bad lines skipped";
  }
  return {};
}

std::string FormatProblem(std::string_view file, const UserWordProblem& p) {
  std::string s(file);
  if (p.line != 0) s += ':' + std::to_string(p.line);
  s += ": ";
  s += DescribeUserWordFault(p);
  return s;
}

std::string FormatUserReadings(const UserWord& word, const DBList& table) {
  std::string s;
  for (std::size_t k = 0; k < word.readings.size(); ++k) {
    if (k > 0) s += ' ';
    const std::uint16_t id = word.readings[k];
    AppendUtf8(MarkedSyllable(id), s);
    // Bare, a syllable reads as the neutral tone only where the table has
    // it so.
    if (SyllableTone(id) == 5 && k < word.word.size() &&
        TableIndex(table, table.GroupIdOf(word.word[k]), MarkedSyllable(id)) <
            0)
      s += '5';
  }
  return s;
}

std::string FormatUserWord(const UserWord& word, const DBList& table) {
  std::string s = Utf8Of(word.word);
  s += '\t';
  s += FormatUserReadings(word, table);
  return s;
}

std::string ApplyUserWordEdits(std::string_view text,
                               std::span<const UserWordEdit> edits) {
  // The last edit of a word wins; new words go at the end in edit order.
  std::unordered_map<std::u32string, std::size_t> last;
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const auto [at, fresh] = last.insert_or_assign(edits[k].word, k);
    if (fresh) order.push_back(k);
  }
  std::vector<bool> written(edits.size(), false);
  const std::size_t lf = text.find('\n');
  const bool crlf = lf != text.npos && lf > 0 && text[lf - 1] == '\r';
  const std::string_view lineBreak = crlf ? "\r\n" : "\n";
  std::string out;
  out.reserve(text.size() + 64 * order.size());
  if (text.starts_with("\xEF\xBB\xBF")) out += "\xEF\xBB\xBF";
  ForEachLine(text, [&](std::string_view line, std::size_t, bool hasBreak) {
    const std::u32string word = WordOfLine(line);
    const auto it = word.empty() ? last.end() : last.find(word);
    if (it == last.end()) {
      out += line;
      if (hasBreak) out += '\n';
      return;
    }
    const UserWordEdit& edit = edits[it->second];
    if (written[it->second] || edit.readings.empty()) return;
    written[it->second] = true;
    out += FormatUserWord({edit.word, edit.readings});
    if (hasBreak) out += lineBreak;
  });
  for (std::size_t k : order) {
    const std::size_t final = last[edits[k].word];
    if (written[final] || edits[final].readings.empty()) continue;
    if (!out.empty() && out.back() != '\n' && out != "\xEF\xBB\xBF")
      out += lineBreak;
    out += FormatUserWord({edits[final].word, edits[final].readings});
    out += lineBreak;
  }
  return out;
}

// The matcher. Words are found by a hash of their characters (as the
// carried word data is: a text that shares a word's 39 hash bits is as good
// as never met) in an open-addressed table that also holds every prefix of
// two or more characters, so that a probe along the text stops at the first
// key no longer word goes on from. A slot is one 64-bit value: the hash's
// high bits, kMore, and where the word's readings start + 1 (0: a prefix
// only). Most positions of a text cost one bit test before any probe: the
// hashed pair of characters there starts no word of two or more. Words of
// one character, rarer, have a bit set of their own, tested only when the
// list has any.
struct UserWords::Impl {
  // The index in the table's group, or kOwn and the syllable when the table
  // lacks it: two bytes, as a long list's readings are touched once at
  // start.
  using Reading = std::uint16_t;
  static constexpr Reading kOwn = 0x8000;
  static std::uint8_t IndexIn(Reading r) {
    return r & kOwn ? 0 : static_cast<std::uint8_t>(r);
  }
  static std::uint16_t OwnIn(Reading r) {
    return r & kOwn ? static_cast<std::uint16_t>(r & ~kOwn) : 0;
  }
  static constexpr unsigned kValueBits = 24;
  static constexpr std::uint64_t kValueMask = (1u << kValueBits) - 1;
  // Set on a key some longer word goes on from: a probe stops at the first
  // key without it.
  static constexpr std::uint64_t kMore = std::uint64_t{1} << kValueBits;
  static constexpr unsigned kLowBits = kValueBits + 1;
  static constexpr std::size_t kMaxReadings = kValueMask - kMaxLength - 1;

  const DBList& table;
  std::size_t words = 0;
  std::vector<Reading> readings;     // of every word, back to back
  std::vector<std::uint64_t> slots;  // 0: empty
  unsigned slotBits = 0;
  std::size_t used = 0;
  std::vector<std::uint64_t> singles;  // sized at the first word of one
  std::vector<std::uint64_t> pairs =
      std::vector<std::uint64_t>((std::size_t{1} << kPairBits) / 64);
  std::size_t longest = 0;
  bool farSingles = false;  // a word of one character beyond kSetLimit
  // The table's index of (character, syllable), + 1, 0 when it lacks it:
  // a list gives the same characters the same readings again and again.
  std::vector<std::uint64_t> memoKeys;  // 0: empty
  std::vector<std::uint8_t> memoValues;
  std::size_t memoUsed = 0;

  explicit Impl(const DBList& t) : table(t) {}

  static std::uint64_t Step(std::uint64_t h, char32_t c) {
    return (h ^ c) * 0x100000001B3ull;
  }
  static constexpr std::uint64_t kStart = 0xCBF29CE484222325ull;
  // The hash mixed so that its high bits, which pick the slot and are kept,
  // depend on every character.
  static std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 29;
    return h * 0x9E3779B97F4A7C15ull;
  }
  static std::uint32_t Pair(char32_t a, char32_t b) {
    return PairOf(Product(a), Product(b));
  }
  static void Set(std::vector<std::uint64_t>& set, std::uint32_t bit) {
    set[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  bool IsSingle(char32_t c) const {
    return c < kSetLimit ? !singles.empty() && Test(singles.data(), c)
                         : farSingles;
  }

  // The slot of mixed hash `m`, or the empty slot where it would go.
  std::size_t Slot(std::uint64_t m) const {
    const std::uint64_t tag = m >> kLowBits << kLowBits;
    const std::size_t mask = slots.size() - 1;
    std::size_t j = static_cast<std::size_t>(m >> (64 - slotBits));
    while (slots[j] != 0 && (slots[j] >> kLowBits << kLowBits) != tag)
      j = (j + 1) & mask;
    return j;
  }

  // Room for `more` keys at a load of at most 5/8.
  void Reserve(std::size_t more) {
    unsigned bits = std::max(slotBits, 6u);
    while ((std::size_t{5} << bits) / 8 < used + more) ++bits;
    if (bits != slotBits) Resize(bits);
  }
  // A table that holds its keys in half its size, halved: a list read
  // whole was given room by its lines, which may be twice what it needs,
  // and a larger table costs probes along a text cache misses.
  void Fit() {
    if (slotBits > 6 && (std::size_t{5} << (slotBits - 1)) / 8 >= used)
      Resize(slotBits - 1);
  }
  void Resize(unsigned bits) {
    std::vector<std::uint64_t> old(std::size_t{1} << bits);
    old.swap(slots);
    slotBits = bits;
    for (const std::uint64_t slot : old) {
      if (slot == 0) continue;
      // The slot keeps the hash's top bits only: they give its new home.
      slots[Slot(slot | kValueMask)] = slot;
    }
  }

  // The slot for mixed hash `m`, made when missing (as a prefix only).
  std::size_t Insert(std::uint64_t m) {
    if ((std::size_t{5} << slotBits) / 8 < used + 1) Reserve(used + 1);
    const std::size_t s = Slot(m);
    if (slots[s] == 0) {
      slots[s] = m >> kLowBits << kLowBits;
      ++used;
    }
    return s;
  }

  // The index of `syllable` among the table's readings of `c`, or -1.
  int IndexOf(char32_t c, std::uint16_t syllable) {
    if (memoUsed + 1 > memoKeys.size() / 2) MemoReserve(memoUsed + 1);
    const std::uint64_t key = std::uint64_t{c} << 16 | syllable;  // never 0
    const std::size_t slot = MemoSlot(key);
    if (memoKeys[slot] != key) {
      memoKeys[slot] = key;
      memoValues[slot] = static_cast<std::uint8_t>(
          TableIndex(table, table.GroupIdOf(c), MarkedSyllable(syllable)) + 1);
      ++memoUsed;
    }
    return memoValues[slot] - 1;
  }
  // Room in the memo for `entries` at half load, at one go: each doubling
  // on the way would touch fresh memory again.
  void MemoReserve(std::size_t entries) {
    std::size_t size = std::max<std::size_t>(1024, memoKeys.size());
    while (size / 2 < entries) size *= 2;
    if (size == memoKeys.size()) return;
    std::vector<std::uint64_t> keys(size);
    std::vector<std::uint8_t> values(size);
    keys.swap(memoKeys);
    values.swap(memoValues);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (keys[k] == 0) continue;
      const std::size_t j = MemoSlot(keys[k]);
      memoKeys[j] = keys[k];
      memoValues[j] = values[k];
    }
  }
  // The slot of `key` in the memo, or the empty one where it goes.
  std::size_t MemoSlot(std::uint64_t key) const {
    const std::size_t mask = memoKeys.size() - 1;
    std::size_t j =
        static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    while (memoKeys[j] != 0 && memoKeys[j] != key) j = (j + 1) & mask;
    return j;
  }

  // False when the word is left out.
  bool Add(std::u32string_view word, const UserReadings& given) {
    const std::size_t len = word.size();
    if (len == 0 || len > kMaxLength || given.size() != len) return false;
    for (const std::uint16_t id : given)  // syllable ids stay far below
      if (id & kOwn) return false;
    std::uint64_t h = kStart;
    for (std::size_t k = 0; k + 1 < len; ++k) {
      h = Step(h, word[k]);
      if (k >= 1) slots[Insert(Mix(h))] |= kMore;
    }
    h = Step(h, word[len - 1]);
    const std::size_t s = Insert(Mix(h));
    std::uint32_t at;
    if ((slots[s] & kValueMask) != 0) {
      // A word again: new readings.
      at = static_cast<std::uint32_t>((slots[s] & kValueMask) - 1);
    } else {
      if (readings.size() >= kMaxReadings) return false;
      at = static_cast<std::uint32_t>(readings.size());
      readings.resize(readings.size() + len);
      ++words;
      slots[s] |= at + 1;
    }
    for (std::size_t k = 0; k < len; ++k) {
      const int index = IndexOf(word[k], given[k]);
      readings[at + k] = index >= 0 ? static_cast<Reading>(index)
                                    : static_cast<Reading>(kOwn | given[k]);
    }
    if (len == 1) {
      if (word[0] < kSetLimit) {
        singles.resize(kSetLimit / 64);
        Set(singles, word[0]);
      }
      farSingles = farSingles || word[0] >= kSetLimit;
    } else {
      Set(pairs, Pair(word[0], word[1]));
    }
    longest = std::max(longest, len);
    return true;
  }

  // Where the readings of the longest word at the start of [s, s + avail)
  // start + 1, and its length; 0 when none. `pair`: whether the first two
  // characters passed the pair filter.
  std::uint32_t Longest(const char32_t* s, std::size_t avail, bool pair,
                        std::size_t& length) const {
    std::uint32_t best = 0;
    std::uint64_t h = Step(kStart, s[0]);
    if (IsSingle(s[0])) {
      const std::uint64_t slot = slots[Slot(Mix(h))];
      if ((slot & kValueMask) != 0) {
        best = static_cast<std::uint32_t>(slot & kValueMask);
        length = 1;
      }
    }
    if (!pair) return best;
    const std::size_t last = std::min(avail, longest);
    for (std::size_t len = 2; len <= last; ++len) {
      h = Step(h, s[len - 1]);
      const std::uint64_t slot = slots[Slot(Mix(h))];
      if (slot == 0) break;
      if ((slot & kValueMask) != 0) {
        best = static_cast<std::uint32_t>(slot & kValueMask);
        length = len;
      }
      if (!(slot & kMore)) break;
    }
    return best;
  }
};

UserWords::UserWords(const DBList& table)
    : impl_(std::make_unique<Impl>(table)) {}

UserWords::~UserWords() = default;

void UserWords::Prepare(std::size_t keys, std::size_t chars) {
  impl_->Reserve(keys);
  impl_->readings.reserve(impl_->readings.size() + chars);
  // A character and its reading, met again and again: a list of 10,000
  // words holds some 3,000 pairs.
  impl_->MemoReserve(std::min<std::size_t>(chars / 8, 4096));
  if (groupFlags_.empty() && impl_->table.Serial() == CarriedTable().Serial()) {
    const std::span<const std::uint8_t> carried = CarriedChooser().GroupFlags();
    groupFlags_.assign(carried.begin(), carried.end());
  }
}

void UserWords::AddOne(std::u32string_view word, const UserReadings& readings) {
  if (!impl_->Add(word, readings) || word.size() < 2 || groupFlags_.empty())
    return;
  const std::uint32_t id = impl_->table.GroupIdOf(word[0]);
  if (id < groupFlags_.size()) groupFlags_[id] |= choice::kStartsUserFlag;
}

void UserWords::Publish() {
  size_ = impl_->words;
  pairs_ = impl_->pairs.data();
  singles_ = impl_->singles.empty() ? nullptr : impl_->singles.data();
  farSingles_ = impl_->farSingles;
}

void UserWords::Add(std::span<const UserWord> words) {
  std::size_t keys = 0, chars = 0;
  for (const UserWord& w : words) {
    keys += w.word.size() > 1 ? w.word.size() - 1 : 1;
    chars += w.word.size();
  }
  Prepare(keys, chars);
  for (const UserWord& w : words) AddOne(w.word, w.readings);
  Publish();
}

UserWordList UserWords::Read(std::string_view bytes) {
  UserWordList list;
  if (bytes.size() <= kUserWordsMaxBytes) {
    // Room for a word of three characters a line, two keys (as a name
    // takes); the table grows past that. Memory a start touches costs
    // more than the instructions.
    const std::size_t lines = LinesOf(bytes);
    Prepare(2 * lines, 4 * lines);
  }
  ParseInto(bytes, impl_->table, list,
            [&](std::u32string_view word, const UserReadings& readings) {
              AddOne(word, readings);
            });
  impl_->Fit();
  Publish();
  return list;
}

// Out of the pass's loop, which it would crowd: words start at few places.
void UserWordsPass::Match(std::size_t i, bool pair) {
  if (i >= n_) return;  // an empty list, or past `out`
  const UserWords::Impl& m = *words_.impl_;
  std::size_t length = 0;
  const std::uint32_t e = m.Longest(s_ + i, n_ - i, pair, length);
  if (e == 0) return;
  const UserWords::Impl::Reading* const r = m.readings.data() + (e - 1);
  for (std::size_t k = 0; k < length; ++k) {
    // Longer wins; of two as long, the one that started first.
    std::uint8_t& covered = cover_[(i + k) % 32];
    if (i + k < reach_ && covered >= length) continue;
    covered = static_cast<std::uint8_t>(length);
    out_[i + k] = {UserWords::Impl::IndexIn(r[k]), ChoiceSource::kEvidence, 0,
                   UserWords::Impl::OwnIn(r[k])};
  }
  reach_ = std::max(reach_, i + length);
}

void UserWords::Apply(std::span<const char32_t> cps,
                      std::span<ReadingChoice> out) const {
  const std::size_t n = std::min(cps.size(), out.size());
  if (impl_->words == 0 || n == 0) return;
  UserWordsPass pass(*this, cps, out);
  for (std::size_t i = 0; i < n; ++i) pass.At(i);
}

}  // namespace lanterwick
