#include "choice/UserWords.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "choice/Syllables.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

bool IsHan(char32_t cp) {
  return cp == 0x3007 || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0x20000 && cp <= 0x323AF);
}

// Between the word and its readings, and between readings: TAB, space, and
// the ideographic space a Chinese keyboard types.
bool IsBlank(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == 0x3000; }

bool IsBadInWord(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFD ||
         cp == 0xFEFF;
}

std::u32string ToCodePoints(std::u16string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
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

// Whether the table lists `reading` among the readings of `cp`.
bool TableLists(const DBList& table, char32_t cp, std::u16string_view reading) {
  std::u16string_view group = table.GroupOf(cp);
  if (group.size() < 2) return false;
  group = group.substr(1, group.size() - 2);
  while (true) {
    const std::size_t comma = group.find(u',');
    if (group.substr(0, comma) == reading) return true;
    if (comma == group.npos) return false;
    group.remove_prefix(comma + 1);
  }
}

// The index of `reading` in the readings of the group `id`, or -1.
int TableIndex(const DBList& table, std::uint32_t id,
               std::u16string_view reading) {
  const std::vector<std::uint32_t>& start = table.GroupStart();
  if (id + 1 >= start.size() || start[id + 1] - start[id] < 2) return -1;
  std::u16string_view group(table.GroupText().data() + start[id] + 1,
                            start[id + 1] - start[id] - 2);
  for (int k = 0;; ++k) {
    const std::size_t comma = group.find(u',');
    if (group.substr(0, comma) == reading) return k;
    if (comma == group.npos) return -1;
    group.remove_prefix(comma + 1);
  }
}

// Splits at blanks.
std::vector<std::u16string_view> Fields(std::u16string_view line) {
  std::vector<std::u16string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t from = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > from) fields.push_back(line.substr(from, i - from));
  }
  return fields;
}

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
  std::u16string units;
  if (content.empty() || !Utf8ToUtf16(content, units)) return {};
  const std::vector<std::u16string_view> fields = Fields(units);
  return fields.empty() ? std::u32string() : ToCodePoints(fields[0]);
}

}  // namespace

UserWordList ParseUserWords(std::string_view bytes, const DBList& table) {
  UserWordList list;
  if (bytes.size() > kUserWordsMaxBytes) {
    list.problems.push_back({0, UserWordFault::kTooLarge, {}, 0, 0, 0});
    return list;
  }
  auto problem = [&](std::size_t line, UserWordFault fault,
                     std::u16string_view text = {}) -> UserWordProblem* {
    ++list.skipped;
    if (list.problems.size() >= kMaxProblems) return nullptr;
    list.problems.push_back({line, fault, Utf16ToUtf8(text), 0, 0, 0});
    return &list.problems.back();
  };
  std::u16string units;
  ForEachLine(bytes, [&](std::string_view raw, std::size_t number, bool) {
    const std::string_view line = Content(raw);
    if (line.empty()) return;
    units.clear();
    if (!Utf8ToUtf16(line, units)) {
      problem(number, UserWordFault::kNotUtf8);
      return;
    }
    const std::vector<std::u16string_view> fields = Fields(units);
    if (fields.empty()) return;
    UserWord entry;
    entry.word = ToCodePoints(fields[0]);
    const std::size_t count = fields.size() - 1;
    if (std::any_of(entry.word.begin(), entry.word.end(), IsBadInWord)) {
      problem(number, UserWordFault::kBadCharacter, fields[0]);
      return;
    }
    if (entry.word.size() == 1 && !IsHan(entry.word[0])) {
      problem(number, UserWordFault::kNotHan, fields[0]);
      return;
    }
    if (entry.word.size() > UserWords::kMaxLength) {
      problem(number, UserWordFault::kTooLong, fields[0]);
      return;
    }
    if (count == 0) {
      problem(number, UserWordFault::kNoReadings, fields[0]);
      return;
    }
    if (count != entry.word.size()) {
      if (UserWordProblem* p =
              problem(number, UserWordFault::kReadingCount, fields[0])) {
        p->characters = entry.word.size();
        p->readings = count;
      }
      return;
    }
    entry.readings.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::u16string_view text = fields[k + 1];
      const ParsedSyllable s = ParseSyllable(text);
      if (s.fault != SyllableFault::kNone) {
        problem(number,
                s.fault == SyllableFault::kTwoTones ? UserWordFault::kTwoTones
                                                    : UserWordFault::kNotPinyin,
                text);
        return;
      }
      if (!s.toneGiven &&
          !TableLists(table, entry.word[k], MarkedSyllable(s.id))) {
        problem(number, UserWordFault::kNoTone, text);
        return;
      }
      entry.readings.push_back(s.id);
    }
    list.words.push_back(std::move(entry));
  });
  if (list.skipped > list.problems.size()) {
    list.problems.push_back({0,
                             UserWordFault::kTooManyProblems,
                             {},
                             0,
                             0,
                             list.skipped - list.problems.size()});
  }
  return list;
}

std::string DescribeUserWordFault(const UserWordProblem& p) {
  switch (p.fault) {
    case UserWordFault::kNotUtf8:
      return "not valid UTF-8";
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

std::string FormatUserWord(const UserWord& word) {
  std::string s = Utf8Of(word.word);
  s += '\t';
  for (std::size_t k = 0; k < word.readings.size(); ++k) {
    if (k > 0) s += ' ';
    AppendUtf8(MarkedSyllable(word.readings[k]), s);
  }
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

// The matcher. Words are found by a 64-bit hash of their characters in an
// open-addressed table that also holds every prefix of two or more
// characters, so that a probe along the text stops at the first prefix no
// word has. Two bit sets answer most positions before any probe: the
// characters that are words of their own, and (hashed) the pairs that start
// a longer word.
struct UserWords::Impl {
  struct Entry {
    std::uint32_t charsAt;  // into chars and readings
    std::uint8_t length;
  };
  struct Reading {
    std::uint8_t index;  // in the table's group
    std::uint16_t own;   // or, when the table lacks it, the syllable
  };
  static constexpr unsigned kPairBits = 18;
  static constexpr char32_t kSingleLimit = 0x40000;

  const DBList& table;
  std::vector<Entry> entries;
  std::vector<char32_t> chars;
  std::vector<Reading> readings;
  std::vector<std::uint64_t> keys;    // 0: empty slot
  std::vector<std::uint32_t> values;  // entry + 1; 0: a prefix only
  std::size_t used = 0;
  std::vector<std::uint64_t> singles;
  std::vector<std::uint64_t> pairs;
  std::size_t longest = 0;

  explicit Impl(const DBList& t) : table(t) {}

  static std::uint64_t Step(std::uint64_t h, char32_t c) {
    return (h ^ c) * 0x100000001B3ull;
  }
  static constexpr std::uint64_t kStart = 0xCBF29CE484222325ull;
  static std::uint64_t Key(std::uint64_t h) { return h == 0 ? 1 : h; }
  std::size_t Home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) &
           (keys.size() - 1);
  }
  static std::uint32_t Pair(char32_t a, char32_t b) {
    return ((a * 0x9E3779B1u) ^ (b * 0x85EBCA77u)) >> (32 - kPairBits);
  }

  // The slot of `key`, or the empty slot where it would go.
  std::size_t Slot(std::uint64_t key) const {
    const std::size_t mask = keys.size() - 1;
    std::size_t j = Home(key);
    while (keys[j] != 0 && keys[j] != key) j = (j + 1) & mask;
    return j;
  }

  void Grow() {
    std::vector<std::uint64_t> oldKeys(
        std::max<std::size_t>(64, keys.size() * 2));
    std::vector<std::uint32_t> oldValues(oldKeys.size());
    oldKeys.swap(keys);
    oldValues.swap(values);
    for (std::size_t j = 0; j < oldKeys.size(); ++j) {
      if (oldKeys[j] == 0) continue;
      const std::size_t s = Slot(oldKeys[j]);
      keys[s] = oldKeys[j];
      values[s] = oldValues[j];
    }
  }

  // The slot for `key`, made when missing (as a prefix only).
  std::size_t Insert(std::uint64_t key) {
    if (2 * (used + 1) > keys.size()) Grow();
    const std::size_t s = Slot(key);
    if (keys[s] == 0) {
      keys[s] = key;
      values[s] = 0;
      ++used;
    }
    return s;
  }

  bool Same(std::uint32_t value, const char32_t* s, std::size_t len) const {
    const Entry& e = entries[value - 1];
    return e.length == len && std::equal(s, s + len, chars.begin() + e.charsAt);
  }

  void Add(const UserWord& w) {
    const std::size_t len = w.word.size();
    if (len == 0 || len > kMaxLength || w.readings.size() != len) return;
    std::uint64_t h = kStart;
    for (std::size_t k = 0; k + 1 < len; ++k) {
      h = Step(h, w.word[k]);
      if (k >= 1) Insert(Key(h));
    }
    h = Step(h, w.word[len - 1]);
    const std::size_t s = Insert(Key(h));
    std::uint32_t at;
    if (values[s] != 0 && Same(values[s], w.word.data(), len)) {
      at = entries[values[s] - 1].charsAt;  // a word again: new readings
    } else {
      // A new word (a hash shared with another word is as good as never).
      at = static_cast<std::uint32_t>(chars.size());
      chars.insert(chars.end(), w.word.begin(), w.word.end());
      readings.resize(chars.size());
      entries.push_back({at, static_cast<std::uint8_t>(len)});
      values[s] = static_cast<std::uint32_t>(entries.size());
    }
    for (std::size_t k = 0; k < len; ++k) {
      const int index = TableIndex(table, table.GroupIdOf(w.word[k]),
                                   MarkedSyllable(w.readings[k]));
      readings[at + k] = index >= 0
                             ? Reading{static_cast<std::uint8_t>(index), 0}
                             : Reading{0, w.readings[k]};
    }
    if (len == 1) {
      if (singles.empty()) singles.assign(kSingleLimit / 64, 0);
      if (w.word[0] < kSingleLimit)
        singles[w.word[0] / 64] |= std::uint64_t{1} << (w.word[0] % 64);
    } else {
      if (pairs.empty()) pairs.assign((std::size_t{1} << kPairBits) / 64, 0);
      const std::uint32_t p = Pair(w.word[0], w.word[1]);
      pairs[p / 64] |= std::uint64_t{1} << (p % 64);
    }
    longest = std::max(longest, len);
  }

  // The entry + 1 of the longest word at the start of [s, s + avail), and
  // its length; 0 when none.
  std::uint32_t Longest(const char32_t* s, std::size_t avail,
                        std::size_t& length) const {
    std::uint32_t best = 0;
    const char32_t c0 = s[0];
    if (!singles.empty() && c0 < kSingleLimit &&
        (singles[c0 / 64] >> (c0 % 64) & 1)) {
      const std::size_t slot = Slot(Key(Step(kStart, c0)));
      if (keys[slot] != 0 && values[slot] != 0) {
        best = values[slot];
        length = 1;
      }
    }
    if (avail < 2 || pairs.empty()) return best;
    const std::uint32_t p = Pair(c0, s[1]);
    if (!(pairs[p / 64] >> (p % 64) & 1)) return best;
    std::uint64_t h = Step(kStart, c0);
    const std::size_t last = std::min(avail, longest);
    for (std::size_t len = 2; len <= last; ++len) {
      h = Step(h, s[len - 1]);
      const std::size_t slot = Slot(Key(h));
      if (keys[slot] == 0) break;
      if (values[slot] != 0 && Same(values[slot], s, len)) {
        best = values[slot];
        length = len;
      }
    }
    return best;
  }
};

UserWords::UserWords(const DBList& table)
    : impl_(std::make_unique<Impl>(table)) {}

UserWords::~UserWords() = default;

void UserWords::Add(std::span<const UserWord> words) {
  for (const UserWord& w : words) impl_->Add(w);
}

std::size_t UserWords::Size() const { return impl_->entries.size(); }

void UserWords::Apply(std::span<const char32_t> cps,
                      std::span<ReadingChoice> out) const {
  const Impl& m = *impl_;
  const std::size_t n = std::min(cps.size(), out.size());
  if (m.entries.empty() || n == 0) return;
  // Length of the word that set each character so far; made on the first
  // match, as most windows have none.
  std::vector<std::uint8_t> cover;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t length = 0;
    const std::uint32_t e = m.Longest(cps.data() + i, n - i, length);
    if (e == 0) continue;
    if (cover.empty()) cover.assign(n, 0);
    const Impl::Entry& entry = m.entries[e - 1];
    for (std::size_t k = 0; k < length; ++k) {
      // Longer wins; of two as long, the one that started first.
      if (cover[i + k] >= length) continue;
      cover[i + k] = static_cast<std::uint8_t>(length);
      const Impl::Reading r = m.readings[entry.charsAt + k];
      out[i + k] = {r.index, ChoiceSource::kEvidence, 0, r.own};
    }
  }
}

}  // namespace lanterwick
