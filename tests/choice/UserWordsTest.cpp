#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "choice/Syllables.h"
#include "choice/UserWords.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

std::string Marked(std::uint16_t id) { return Utf16ToUtf8(MarkedSyllable(id)); }

std::u16string U16(std::string_view s) {
  std::u16string out;
  Utf8ToUtf16(s, out);
  return out;
}

// Every reading the table holds is a syllable the parser knows, and writing
// it back gives the table's own spelling: the user's readings and the
// table's compare as text.
TEST(SyllableTest, TableReadingsRoundTrip) {
  std::set<std::u16string> seen;
  for (std::uint32_t id = 1; id < CarriedTable().GroupCount(); ++id)
    for (const std::u16string_view r : CarriedTable().Readings(id))
      seen.emplace(r);
  ASSERT_GT(seen.size(), 1000u);
  for (const std::u16string& reading : seen) {
    const ParsedSyllable s = ParseSyllable(reading);
    ASSERT_EQ(s.fault, SyllableFault::kNone) << Utf16ToUtf8(reading);
    EXPECT_EQ(MarkedSyllable(s.id), reading) << Utf16ToUtf8(reading);
    EXPECT_EQ(s.toneGiven, SyllableTone(s.id) != 5) << Utf16ToUtf8(reading);
  }
}

TEST(SyllableTest, SpellingsUsersType) {
  struct Case {
    std::string_view typed;
    std::string_view marked;  // "" for a fault
    SyllableFault fault = SyllableFault::kNone;
  };
  const Case cases[] = {
      {"zeng1", "zēng"},
      {"Zēng", "zēng"},
      {"ZENG4", "zèng"},
      {"lv4", "lǜ"},
      {"lü4", "lǜ"},
      {"lu\u0308e4", "lüè"},  // u with a combining diaeresis
      {"nue4", "nüè"},
      {"lve4", "lüè"},
      {"ju3", "jǔ"},
      {"jü3", "jǔ"},
      {"xiu1", "xiū"},
      {"gou3", "gǒu"},
      {"gŏu", "gǒu"},  // a breve for the caron
      {"m2", "ḿ"},
      {"m4", "m\u0300"},
      {"ng3", "ňg"},
      {"hm5", "hm"},
      {"ê1", "ê\u0304"},
      {"er2", "ér"},
      {"de5", "de"},
      {"de0", "de"},
      {"de", "de"},
      {"zhx1", "", SyllableFault::kNotPinyin},
      {"zhong6", "", SyllableFault::kNotPinyin},
      {"zhōng2", "", SyllableFault::kTwoTones},
      {"zh1ong", "", SyllableFault::kNotPinyin},
      {"", "", SyllableFault::kNotPinyin},
      {"zhuangzhuang1", "", SyllableFault::kNotPinyin},
      {"中", "", SyllableFault::kNotPinyin},
  };
  for (const Case& c : cases) {
    const ParsedSyllable s = ParseSyllable(U16(c.typed));
    EXPECT_EQ(s.fault, c.fault) << c.typed;
    EXPECT_EQ(Marked(s.id), c.marked) << c.typed;
  }
  EXPECT_FALSE(ParseSyllable(u"de").toneGiven);
  EXPECT_TRUE(ParseSyllable(u"de5").toneGiven);
}

TEST(UserWordListTest, GoodLinesStandAndBadOnesAreReported) {
  const std::string text =
      "\xEF\xBB\xBF# names\n"                         // 1 comment, after a BOM
      "曾国藩\tzēng guó fān\n"                        // 2
      "\n"                                            // 3
      "单田芳  shan4 tian2 fang1  # storyteller\r\n"  // 4 spaces, CR LF
      "行\txīng\n"                            // 5 a reading the table lacks
      "的确\tde2 que4\n"                      // 6
      "银行\tyin2\n"                          // 7 too few readings
      "银行\tyin2 hang2 hang2\n"              // 8 too many
      "A\ta1\n"                               // 9 one character, not Han
      "曾国藩\tzeng guo fan\n"                // 10 no tones
      "长\tzhx3\n"                            // 11 not a syllable
      "长\tzhǎng3\n"                          // 12 two tones
      "长\n"                                  // 13 no readings
      "\xB3\xA4\tchang2\n"                    // 14 GB18030, not UTF-8
      "一二三四五六七八九十一二三四五六七\t"  // 15 17 characters
      "yi1 er4 san1 si4 wu3 liu4 qi1 ba1 jiu3 shi2 yi1 er4 san1 si4 wu3 "
      "liu4 qi1\n"
      "的\tde\n"            // 16 neutral as the table has it
      "　好　\u3000hao3\n"  // 17 ideographic spaces
      "A股\ta1 gu3";        // 18 no final break
  const UserWordList list = ParseUserWords(text);
  struct Want {
    std::size_t line;
    UserWordFault fault;
    std::string_view text;
  };
  const Want problems[] = {
      {7, UserWordFault::kReadingCount, "银行"},
      {8, UserWordFault::kReadingCount, "银行"},
      {9, UserWordFault::kNotHan, "A"},
      {10, UserWordFault::kNoTone, "zeng"},
      {11, UserWordFault::kNotPinyin, "zhx3"},
      {12, UserWordFault::kTwoTones, "zhǎng3"},
      {13, UserWordFault::kNoReadings, "长"},
      {14, UserWordFault::kNotUtf8, ""},
      {15, UserWordFault::kTooLong, "一二三四五六七八九十一二三四五六七"},
  };
  ASSERT_EQ(list.problems.size(), std::size(problems));
  for (std::size_t k = 0; k < std::size(problems); ++k) {
    EXPECT_EQ(list.problems[k].line, problems[k].line) << k;
    EXPECT_EQ(list.problems[k].fault, problems[k].fault) << k;
    EXPECT_EQ(list.problems[k].text, problems[k].text) << k;
  }
  EXPECT_EQ(list.skipped, std::size(problems));
  std::vector<std::string> words;
  for (const UserWord& w : list.words) words.push_back(FormatUserWord(w));
  EXPECT_EQ(words,
            (std::vector<std::string>{
                "曾国藩\tzēng guó fān", "单田芳\tshàn tián fāng", "行\txīng",
                "的确\tdé què", "的\tde", "好\thǎo", "A股\tā gǔ"}));
  // Read straight into the matcher, as the command line does: the same
  // problems, and the same words (曾国藩 given twice is one).
  UserWords read(CarriedTable());
  const UserWordList direct = read.Read(text);
  EXPECT_TRUE(direct.words.empty());
  ASSERT_EQ(direct.problems.size(), list.problems.size());
  for (std::size_t k = 0; k < list.problems.size(); ++k) {
    EXPECT_EQ(direct.problems[k].line, list.problems[k].line) << k;
    EXPECT_EQ(direct.problems[k].fault, list.problems[k].fault) << k;
  }
  EXPECT_EQ(direct.skipped, list.skipped);
  EXPECT_EQ(read.Size(), 7u);
}

// Lines are checked for UTF-8 while they are split: every malformed form
// is refused, in the word and in a reading, and every valid one read.
TEST(UserWordListTest, EveryMalformedUtf8FormIsRefused) {
  const struct {
    std::string_view bad;
    std::string_view what;
  } forms[] = {
      {"\xC0\x80", "overlong two bytes"},
      {"\xC1\xBF", "overlong two bytes"},
      {"\xE0\x80\x80", "overlong three bytes"},
      {"\xED\xA0\x80", "a surrogate"},
      {"\xF0\x80\x80\x80", "overlong four bytes"},
      {"\xF4\x90\x80\x80", "past U+10FFFF"},
      {"\x80", "a lone continuation byte"},
      {"\xE4\xB8", "cut short"},
      {"\xC4", "cut short"},
      {"\xE4\x41\x80", "a lead without its continuation"},
  };
  for (const auto& f : forms) {
    for (const std::string& line :
         {"银" + std::string(f.bad) + "\tyin2 hang2",
          "银行\tyi" + std::string(f.bad) + "n2 hang2",
          "银行\tyin2 hang2" + std::string(f.bad)}) {
      const UserWordList list = ParseUserWords(line);
      ASSERT_EQ(list.problems.size(), 1u) << f.what;
      EXPECT_EQ(list.problems[0].fault, UserWordFault::kNotUtf8) << f.what;
      EXPECT_TRUE(list.words.empty()) << f.what;
    }
  }
  // Two, three and four bytes, and the edges of the three-byte leads.
  const UserWordList good = ParseUserWords(
      "\xF0\xA0\x80\x80\tqiū\n"            // U+20000
      "\xE4\xB8\x80\xEE\x80\x80\tyī yī\n"  // 一 and U+E000
      "\xE0\xA0\x80\tyī\n");               // U+0800, one character: not Han
  ASSERT_EQ(good.words.size(), 2u);
  EXPECT_EQ(good.words[0].word, U"\U00020000");
  EXPECT_EQ(good.words[1].word, U"\u4E00\uE000");
  ASSERT_EQ(good.problems.size(), 1u);
  EXPECT_EQ(good.problems[0].fault, UserWordFault::kNotHan);
  EXPECT_EQ(good.problems[0].text, "\xE0\xA0\x80");
}

// A neutral tone the table does not write for the character keeps its
// number when written out: bare, the line would be refused as toneless.
TEST(UserWordListTest, WrittenEntriesReadBackAsTheyWere) {
  const UserWordList list =
      ParseUserWords("好\thao5\n的\tde5\n好的\thǎo de\n东西\tdong1 xi0\n");
  ASSERT_TRUE(list.problems.empty());
  std::vector<std::string> lines;
  for (const UserWord& w : list.words) {
    lines.push_back(FormatUserWord(w));
    const UserWordList again = ParseUserWords(lines.back());
    ASSERT_EQ(again.words.size(), 1u) << lines.back();
    EXPECT_EQ(again.words[0], w) << lines.back();
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"好\thao5", "的\tde", "好的\thǎo de",
                                      "东西\tdōng xi5"}));
}

TEST(UserWordListTest, MessagesNameFileAndLine) {
  const UserWordList list = ParseUserWords("银行\tyin2\n\n行\tx1\n");
  ASSERT_EQ(list.problems.size(), 2u);
  EXPECT_EQ(FormatProblem("w.txt", list.problems[0]),
            "w.txt:1: '银行' has 2 characters but 1 reading (one reading per "
            "character)");
  EXPECT_EQ(FormatProblem("w.txt", list.problems[1]),
            "w.txt:3: 'x1' is not a pinyin syllable");
}

TEST(UserWordListTest, OversizedListIsRefusedWhole) {
  const std::string text =
      "中\tzhong1\n" + std::string(kUserWordsMaxBytes, '\n');
  const UserWordList list = ParseUserWords(text);
  EXPECT_TRUE(list.words.empty());
  ASSERT_EQ(list.problems.size(), 1u);
  EXPECT_EQ(list.problems[0].fault, UserWordFault::kTooLarge);
  EXPECT_EQ(FormatProblem("big.txt", list.problems[0]),
            "big.txt: larger than 16 MB, not a word list; not read");
}

// A list in the wrong encoding fails on every line: the report stays short
// and the count stays right.
TEST(UserWordListTest, ManyBadLinesAreSummed) {
  std::string text;
  for (int k = 0; k < 150; ++k) text += "\xD6\xD0\tzhong1\n";
  text += "中\tzhong1\n";
  const UserWordList list = ParseUserWords(text);
  EXPECT_EQ(list.words.size(), 1u);
  EXPECT_EQ(list.skipped, 150u);
  ASSERT_EQ(list.problems.size(), kMaxProblems + 1);
  EXPECT_EQ(FormatProblem("gbk.txt", list.problems.back()),
            "gbk.txt: 50 more bad lines skipped");
}

UserWordEdit Edit(std::u32string word, std::string_view readings) {
  UserWordEdit e{std::move(word), {}};
  if (readings.empty()) return e;
  std::u16string units;
  Utf8ToUtf16(readings, units);
  std::size_t from = 0;
  while (from <= units.size()) {
    std::size_t to = units.find(u' ', from);
    if (to == units.npos) to = units.size();
    e.readings.push_back(ParseSyllable(units.substr(from, to - from)).id);
    from = to + 1;
  }
  return e;
}

TEST(UserWordEditTest, EditsGoInOnTopOfTheFileAsItIs) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::vector<UserWordEdit> edits;
    std::string_view want;
  };
  const Case cases[] = {
      {"replaced in place, comments and bad lines kept",
       "# mine\n银行\tyin2 xing2\n坏行\n曾国藩\tzēng guó fān\n",
       {Edit(U"银行", "yin2 hang2")},
       "# mine\n银行\tyín háng\n坏行\n曾国藩\tzēng guó fān\n"},
      {"a word given twice keeps its first place",
       "银行\tyin2 xing2\n的\tde\n银行\tyín héng\n",
       {Edit(U"银行", "yin2 hang2")},
       "银行\tyín háng\n的\tde\n"},
      {"removed",
       "的\tde\n银行\tyin2 xing2\n",
       {Edit(U"的", "")},
       "银行\tyin2 xing2\n"},
      {"added at the end with the file's CR LF",
       "的\tde\r\n",
       {Edit(U"行", "xing1")},
       "的\tde\r\n行\txīng\r\n"},
      {"added after a last line without a break",
       "的\tde",
       {Edit(U"行", "xing1")},
       "的\tde\n行\txīng\n"},
      {"replaced last line keeps having no break",
       "# x\r\n的\tde",
       {Edit(U"的", "di4")},
       "# x\r\n的\tdì"},
      {"the last edit of a word wins",
       "",
       {Edit(U"行", "xing1"), Edit(U"的", "de5"), Edit(U"行", "hang2")},
       "行\tháng\n的\tde\n"},
      {"added and removed again",
       "的\tde\n",
       {Edit(U"行", "xing1"), Edit(U"行", "")},
       "的\tde\n"},
      {"a byte order mark stays",
       "\xEF\xBB\xBF",
       {Edit(U"行", "xing1")},
       "\xEF\xBB\xBF行\txīng\n"},
      {"a word too long for an entry is not taken for its first characters",
       "一二三四五六七八九十一二三四五六七\tyi1\n",
       {Edit(U"一二三四五六七八九十一二三四五六",
             "yi1 er4 san1 si4 wu3 liu4 "
             "qi1 ba1 jiu3 shi2 yi1 er4 "
             "san1 si4 wu3 liu4")},
       "一二三四五六七八九十一二三四五六七\tyi1\n"
       "一二三四五六七八九十一二三四五六\tyī èr sān sì wǔ liù qī bā jiǔ shí "
       "yī èr sān sì wǔ liù\n"},
      {"a line that did not parse is replaced by its word's edit",
       "曾国藩\tzeng guo fan\n",
       {Edit(U"曾国藩", "zeng1 guo2 fan1")},
       "曾国藩\tzēng guó fān\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplyUserWordEdits(c.text, c.edits), c.want) << c.name;
}

std::vector<std::uint32_t> IdsOf(std::u32string_view cps) {
  std::vector<std::uint32_t> ids;
  for (char32_t cp : cps) ids.push_back(CarriedTable().GroupIdOf(cp));
  return ids;
}

// The chosen readings of a line, blank-separated, as the table or the user
// writes them.
std::string Best(std::u32string_view cps, const UserWords* words,
                 bool toneChange = false) {
  const std::vector<std::uint32_t> ids = IdsOf(cps);
  std::vector<ReadingChoice> out(cps.size());
  ChooseOptions options;
  options.userWords = words;
  options.toneChange = toneChange;
  CarriedChooser().Choose(cps, ids, out, options);
  std::string s;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (ids[i] == 0 && out[i].own == 0) continue;
    std::u16string_view reading;
    if (out[i].own != 0) {
      reading = MarkedSyllable(out[i].own);
    } else {
      reading = CarriedTable().ReadingsOf(cps[i])[out[i].index];
    }
    if (!s.empty()) s += ' ';
    s += Utf16ToUtf8(reading);
    if (out[i].tone != 0) {
      s += '/';
      s += static_cast<char>('0' + out[i].tone);
    }
  }
  return s;
}

TEST(UserWordsTest, UserWordsWinOverTheCarriedDataAndTheModel) {
  // Parsed and then added (the window), or read straight in (the command
  // line).
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "read" : "parsed, then added");
    const std::string_view list =
        "银行\tyín xíng\n"  // against the word data
        "曾国藩\tzēng guó fān\n"
        "单\tshàn\n"  // one character, everywhere
        "朴\tpiao2\n"
        "行\txīng\n"  // the table lacks it
        "乐\tlào\n"   // and this
        "重庆\tchóng qìng\n";
    UserWords words(CarriedTable());
    if (read)
      words.Read(list);
    else
      words.Add(ParseUserWords(list).words);
    struct Case {
      std::u32string_view line;
      std::string_view withWords, without;
    };
    const Case cases[] = {
        {U"我去银行。", "wǒ qù yín xíng", "wǒ qù yín háng"},
        {U"曾国藩说", "zēng guó fān shuō", ""},
        {U"单位的单子", "shàn wèi de shàn zǐ", ""},
        {U"朴素", "piáo sù", ""},
        {U"行走", "xīng zǒu", "xíng zǒu"},
        {U"快乐", "kuài lào", "kuài lè"},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(Best(c.line, &words), c.withWords)
          << Utf16ToUtf8(std::u16string(c.line.begin(), c.line.end()));
      if (!c.without.empty()) {
        EXPECT_EQ(Best(c.line, nullptr), c.without);
      }
    }
    EXPECT_EQ(words.Size(), 7u);
  }
}

TEST(UserWordsTest, LongestWordWinsThenTheFirst) {
  // Found along the chooser's own pass, or (with a word of one character,
  // which any place may start) in one of their own: the same either way.
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "with a word of one character" : "without");
    UserWords words(CarriedTable());
    words.Add(ParseUserWords(std::string(single ? "长\tcháng\n" : "") +
                             "长大\tzhǎng dà\n"
                             "长大成人\tcháng dài chéng rén\n"  // longest
                             "大成\tdǎ chěng\n"
                             "成人\tchèng rēn\n")
                  .words);
    // 长大成人 covers all four; 大成 and 成人, though later, are shorter.
    EXPECT_EQ(Best(U"长大成人", &words), "cháng dài chéng rén");
    // 长大 beats 长; 大成 and 成人 tie over 成, and 大成 starts first.
    EXPECT_EQ(Best(U"长大成", &words), "zhǎng dà chěng");
    EXPECT_EQ(Best(U"大成人", &words), "dǎ chěng rēn");
    // A word may end the line, and start right after another.
    EXPECT_EQ(Best(U"长大长大", &words), "zhǎng dà zhǎng dà");
    EXPECT_EQ(Best(U"长", &words), single ? "cháng" : Best(U"长", nullptr));
    // A later list's reading replaces an earlier one's for the same word,
    // however it is read.
    words.Add(ParseUserWords("长大\tcháng dà\n").words);
    EXPECT_EQ(Best(U"长大成", &words), "cháng dà chěng");
    words.Read("长大\tzhǎng dà\n");
    EXPECT_EQ(Best(U"长大成", &words), "zhǎng dà chěng");
    EXPECT_EQ(words.Size(), single ? 5u : 4u);
  }
}

TEST(UserWordsTest, WordsAreFoundWhateverTheirFirstCharacter) {
  // First characters far apart (Latin, punctuation, a supplementary plane),
  // from two lists: a test along the line that passes places by must not
  // pass these by.
  UserWords words(CarriedTable());
  words.Add(ParseUserWords("行走\tháng zǒu\n").words);
  words.Add(ParseUserWords("T恤\ttī xù\n"
                           "𠮷野\tjī yè\n"
                           "，行\tdòu xīng\n")
                .words);
  struct Case {
    std::u32string_view line;
    std::string want;
  };
  const Case cases[] = {
      {U"行走", "háng zǒu"},           // the first list's
      {U"aT恤b", "tī xù"},             // Latin, amid Latin
      {U"买𠮷野家", "mǎi jī yè jiā"},  // beyond the BMP
      {U"走，行", "zǒu dòu xīng"},     // punctuation
      {U"行", Best(U"行", nullptr)},   // a first character ending the line
  };
  for (const Case& c : cases)
    EXPECT_EQ(Best(c.line, &words), c.want) << "case " << &c - cases;
}

TEST(UserWordsTest, ToneChangeAppliesOnTop) {
  UserWords words(CarriedTable());
  words.Add(ParseUserWords("行\txìng\n").words);
  // 不 before the user's fourth tone (which the table lacks) is bú.
  EXPECT_EQ(Best(U"不行", &words, true), "bù/2 xìng");
  EXPECT_EQ(Best(U"一行", &words, true), "yī/2 xìng");
}

}  // namespace
}  // namespace lanterwick
