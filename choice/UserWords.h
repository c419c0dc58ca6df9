// The user's own word list: readings the user settled once, used before
// anything the carried data or the model says.
//
// A list is UTF-8 text, one entry a line:
//
//   # names
//   曾国藩	zēng guó fān
//   单田芳	shan4 tian2 fang1
//
// the word, a TAB (or spaces), then one reading per character, separated by
// spaces: tone marks or tone numbers (5 or 0 for the neutral tone), v for ü.
// A reading the character table lacks is allowed when it is a syllable with
// a tone. "#" starts a comment; blank lines are skipped. A line that does
// not parse is reported and skipped; the rest of the list stands.
//
//   UserWordList list = ParseUserWords(bytes);
//   for (const UserWordProblem& p : list.problems)
//     std::fprintf(stderr, "%s\n", FormatProblem("words.txt", p).c_str());
//   UserWords words(CarriedTable());
//   words.Add(list.words);
//   // in the ranked and best modes: ChooseOptions::userWords = &words
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "choice/ReadingChooser.h"

namespace lanterwick {

// A word may be no longer than the context the chooser looks at, so that
// cutting a long line into windows never cuts one off.
inline constexpr std::size_t kMaxUserWordLength = ReadingChooser::kContext;

// The readings of a word: syllable ids (choice/Syllables.h), one per
// character, held in place so that reading a long list costs no allocation
// per entry.
class UserReadings {
 public:
  UserReadings() = default;
  UserReadings(std::initializer_list<std::uint16_t> ids) {
    for (std::uint16_t id : ids) push_back(id);
  }
  // Past kMaxUserWordLength readings, more are not kept.
  void push_back(std::uint16_t id) {
    if (size_ < ids_.size()) ids_[size_++] = id;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint16_t operator[](std::size_t i) const { return ids_[i]; }
  const std::uint16_t* begin() const { return ids_.data(); }
  const std::uint16_t* end() const { return ids_.data() + size_; }
  bool operator==(const UserReadings& o) const {
    return std::equal(begin(), end(), o.begin(), o.end());
  }

 private:
  std::array<std::uint16_t, kMaxUserWordLength> ids_{};
  std::uint8_t size_ = 0;
};

struct UserWord {
  std::u32string word;
  UserReadings readings;
  bool operator==(const UserWord&) const = default;
};

enum class UserWordFault : std::uint8_t {
  kNotUtf8,         // the line is not valid UTF-8
  kNoReadings,      // a word without readings
  kReadingCount,    // not one reading per character
  kNotPinyin,       // `text` is not a pinyin syllable
  kNoTone,          // `text` has no tone, and the table lacks it without one
  kTwoTones,        // `text` has more than one tone
  kNotHan,          // a word of one character that is not a Chinese character
  kTooLong,         // more than UserWords::kMaxLength characters
  kBadCharacter,    // a control character or U+FFFD in the word
  kTooLarge,        // the list is over kUserWordsMaxBytes (line 0)
  kTooManyProblems  // past kMaxProblems: `count` more lines skipped (line 0)
};

struct UserWordProblem {
  std::size_t line = 0;  // from 1; 0 for the list as a whole
  UserWordFault fault = UserWordFault::kNotUtf8;
  std::string text;  // the reading or word at fault, UTF-8
  std::size_t characters = 0, readings = 0;  // kReadingCount
  std::size_t count = 0;                     // kTooManyProblems
};

struct UserWordList {
  std::vector<UserWord> words;  // in list order; a later entry wins
  std::vector<UserWordProblem> problems;
  std::size_t skipped = 0;  // lines skipped, all of them
};

// A list longer than this is refused whole, as a file given by mistake
// (10,000 entries take about 300 KB).
inline constexpr std::size_t kUserWordsMaxBytes = std::size_t{16} << 20;

// Reads a list. Bare syllables (no mark, no number) are taken for the
// neutral tone where `table` lists them so for the character (的 de), and
// are a fault elsewhere: a forgotten tone is likelier than a neutral one.
// After kMaxProblems problems one kTooManyProblems sums up the rest.
inline constexpr std::size_t kMaxProblems = 100;
UserWordList ParseUserWords(std::string_view bytes,
                            const DBList& table = CarriedTable());

// English text for a problem: "FILE:LINE: reason" ("FILE: reason" for the
// list as a whole).
std::string DescribeUserWordFault(const UserWordProblem& problem);
std::string FormatProblem(std::string_view file,
                          const UserWordProblem& problem);

// The readings of `word` as a list writes them: tone marks, blank-separated;
// a neutral tone bare where `table` has it so for the character (的 de),
// else with its number (好 hao5), so that the line reads back as it was.
std::string FormatUserReadings(const UserWord& word,
                               const DBList& table = CarriedTable());
// One line of a list for `word`, without its line break: the word, a TAB,
// the readings.
std::string FormatUserWord(const UserWord& word,
                           const DBList& table = CarriedTable());

// Changes to a list, put in on top of its text as it is now: each edit
// replaces the lines that give its word (the first keeps its place, the
// others go), or adds a line at the end; an edit without readings removes
// the word's lines. Comments, blank lines and lines that do not parse stay
// as they are, and so do the line breaks (CR LF or LF).
struct UserWordEdit {
  std::u32string word;
  UserReadings readings;  // empty: remove the word
};
std::string ApplyUserWordEdits(std::string_view text,
                               std::span<const UserWordEdit> edits);

// The words of one or more lists, looked up along a line. Built for one
// table (the one whose group ids Apply is given).
class UserWords {
 public:
  explicit UserWords(const DBList& table);
  ~UserWords();
  UserWords(const UserWords&) = delete;
  UserWords& operator=(const UserWords&) = delete;

  static constexpr std::size_t kMaxLength = kMaxUserWordLength;

  // Adds words; one already there takes the new readings. Words longer than
  // kMaxLength, or without one reading per character, are left out.
  void Add(std::span<const UserWord> words);
  // ParseUserWords(bytes, table) and Add in one pass, without the words'
  // vector in between: a list read at every start. The result holds the
  // problems and skipped lines; its words stay empty.
  UserWordList Read(std::string_view bytes);

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

  // For every character some word covers, sets out[i] to that word's
  // reading as evidence: the table's index where the table lists it, else
  // the syllable in ReadingChoice::own. Where words overlap, the longest
  // wins, then the one that starts first.
  void Apply(std::span<const char32_t> cps, std::span<ReadingChoice> out) const;

  // Per group id of the carried table, for a list built over it: the
  // carried chooser's flags with choice::kStartsUserFlag where a word of two
  // or more characters may start, so that the chooser passes every other
  // place by on the one test it makes there anyway. Empty for another table.
  std::span<const std::uint8_t> GroupFlags() const { return groupFlags_; }

 private:
  // A pair of characters starting a word of two or more sets a bit of a
  // filter, from each character's own product, so that a pass along a text
  // multiplies each character once.
  static constexpr unsigned kPairBits = 18;
  static constexpr char32_t kSetLimit = 0x40000;  // beyond: every start probes
  static std::uint32_t Product(char32_t c) {
    return static_cast<std::uint32_t>(c) * 0x9E3779B1u;
  }
  static std::uint32_t PairOf(std::uint32_t a, std::uint32_t b) {
    return (((a << 13) | (a >> 19)) ^ b) >> (32 - kPairBits);
  }
  static bool Test(const std::uint64_t* set, std::uint32_t bit) {
    return set[bit / 64] >> (bit % 64) & 1;
  }

  void Prepare(std::size_t keys, std::size_t chars);
  void AddOne(std::u32string_view word, const UserReadings& readings);
  void Publish();

  struct Impl;
  friend class UserWordsPass;
  std::unique_ptr<Impl> impl_;
  std::vector<std::uint8_t> groupFlags_;
  // Of impl_, for a pass to start without a call.
  std::size_t size_ = 0;
  const std::uint64_t* pairs_ = nullptr;
  const std::uint64_t* singles_ = nullptr;  // null without words of one
  bool farSingles_ = false;
};

// UserWords::Apply a place at a time, for a pass of the caller's own along the
// line (the chooser's), so that the line is walked once: At(i) for every i from
// 0 up, each before out[i] is read. Most places cost one bit test.
class UserWordsPass {
 public:
  UserWordsPass(const UserWords& words, std::span<const char32_t> cps,
                std::span<ReadingChoice> out)
      : words_(words),
        filter_{words.pairs_, words.singles_, words.farSingles_},
        s_(cps.data()),
        n_(words.Empty() ? 0 : std::min(cps.size(), out.size())),
        out_(out.data()) {}

  // The test before Match, copied into the caller's registers: stores to
  // `out` may alias anything the pass would read through `this`.
  struct Filter {
    const std::uint64_t* pairs;
    const std::uint64_t* singles;  // null without words of one character
    bool far;
    bool Pair(char32_t a, char32_t b) const {
      return UserWords::Test(pairs, UserWords::PairOf(UserWords::Product(a),
                                                      UserWords::Product(b)));
    }
    bool Single(char32_t c) const {
      return c < UserWords::kSetLimit
                 ? singles != nullptr && UserWords::Test(singles, c)
                 : far;
    }
  };
  Filter filter() const { return filter_; }
  // Whether the list has words of one character, which every place may
  // start.
  bool Singles() const { return filter_.singles != nullptr || filter_.far; }

  // At place i, where `pair`: i + 1 < n and filter().Pair(cps[i], cps[i + 1]);
  // called when that or filter().Single(cps[i]) holds.
  void Match(std::size_t i, bool pair);
  // The pass itself: At(i) for every i from 0 up, each before out[i] is read.
  void At(std::size_t i) {
    const bool pair = i + 1 < n_ && filter_.Pair(s_[i], s_[i + 1]);
    if (pair || filter_.Single(s_[i])) [[unlikely]]
      Match(i, pair);
  }

 private:
  const UserWords& words_;
  Filter filter_;
  const char32_t* s_;
  std::size_t n_;
  ReadingChoice* out_;
  // cover_[k % 32]: the length of the word that set place k, for the
  // places before reach_, the end of the furthest word so far (every such
  // place from the current one on was set by a word that began at most
  // kMaxLength places back, so the ring does not wrap onto them).
  static_assert(UserWords::kMaxLength <= 32);
  std::array<std::uint8_t, 32> cover_{};
  std::size_t reach_ = 0;
};

}  // namespace lanterwick
