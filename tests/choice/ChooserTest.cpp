#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choice/ReadingChooser.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

std::vector<std::uint32_t> IdsOf(const DBList& table, std::u32string_view cps) {
  std::vector<std::uint32_t> ids;
  for (char32_t cp : cps) ids.push_back(table.GroupIdOf(cp));
  return ids;
}

std::vector<ReadingChoice> ChooseLine(std::u32string_view cps,
                                      const ChooseOptions& options = {}) {
  const std::vector<std::uint32_t> ids = IdsOf(CarriedTable(), cps);
  std::vector<ReadingChoice> out(cps.size(), {99, ChoiceSource::kEvidence, 99});
  CarriedChooser().Choose(cps, ids, out, options);
  return out;
}

// Reading `index` of the group of cp in the carried table, as UTF-8.
std::string ReadingOf(char32_t cp, unsigned index) {
  std::u16string_view group = CarriedTable().GroupOf(cp);
  group = group.substr(1, group.size() - 2);
  for (; index > 0; --index) group.remove_prefix(group.find(u',') + 1);
  return Utf16ToUtf8(group.substr(0, group.find(u',')));
}

// The chosen readings of the Han characters of a line, blank-separated.
std::string Best(std::u32string_view cps, const ChooseOptions& options = {}) {
  const std::vector<ReadingChoice> out = ChooseLine(cps, options);
  std::string s;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (CarriedTable().GroupIdOf(cps[i]) == 0) continue;
    if (!s.empty()) s += ' ';
    s += ReadingOf(cps[i], out[i].index);
  }
  return s;
}

struct PhraseCase {
  std::u32string_view line;
  std::string_view best;
};

TEST(ChooserTest, EverydayPhrases) {
  const PhraseCase cases[] = {
      {U"我去银行取钱。", "wǒ qù yín háng qǔ qián"},
      {U"他在路上行走。", "tā zài lù shàng xíng zǒu"},
      {U"行长走进银行。", "háng zhǎng zǒu jìn yín háng"},
      {U"孩子长大了。", "hái zǐ zhǎng dà le"},
      {U"这件事很重要。", "zhè jiàn shì hěn zhòng yào"},
      {U"我住在重庆。", "wǒ zhù zài chóng qìng"},
      {U"重新开始，重量很重。", "chóng xīn kāi shǐ zhòng liàng hěn zhòng"},
      {U"你还是来吧。", "nǐ hái shì lái ba"},
      {U"我明天还钱给你。", "wǒ míng tiān huán qián gěi nǐ"},
      {U"我觉得很好。", "wǒ jué de hěn hǎo"},
      {U"我要睡觉了。", "wǒ yào shuì jiào le"},
      {U"他的确很忙。", "tā dí què hěn máng"},
      {U"目的地到了。", "mù dì dì dào le"},
      {U"我了解这件事。", "wǒ liǎo jiě zhè jiàn shì"},
      {U"好了，我们走吧。", "hǎo le wǒ men zǒu ba"},
      {U"这个地方很美。", "zhè gè dì fāng hěn měi"},
      {U"他慢慢地走过来。", "tā màn màn de zǒu guò lái"},
      {U"这件衣服很便宜。", "zhè jiàn yī fú hěn pián yí"},
      {U"这里交通很方便。", "zhè lǐ jiāo tōng hěn fāng biàn"},
      {U"我喜欢音乐。", "wǒ xǐ huān yīn yuè"},
      {U"祝你生日快乐。", "zhù nǐ shēng rì kuài lè"},
      {U"朝阳升起来了。", "cháo yáng shēng qǐ lái le"},
      {U"唐朝是一个强大的朝代。", "táng cháo shì yī gè qiáng dà de cháo dài"},
      {U"他看着我笑了。", "tā kàn zhe wǒ xiào le"},
      {U"我睡着了。", "wǒ shuì zháo le"},
      // Where grammar decides.
      {U"他长得很高。", "tā zhǎng de hěn gāo"},
      {U"长城很长。", "cháng chéng hěn cháng"},
      {U"他跑得很快。", "tā pǎo de hěn kuài"},
      {U"他们得去上班。", "tā men děi qù shàng bān"},
      {U"明天还得上班。", "míng tiān hái děi shàng bān"},
      {U"你得好好学习，他做得好好的。",
       "nǐ děi hǎo hǎo xué xí tā zuò de hǎo hǎo de"},
      {U"你得多喝水，这个好得多。", "nǐ děi duō hē shuǐ zhè gè hǎo de duō"},
      {U"他觉得很累，累死了。", "tā jué de hěn lèi lèi sǐ le"},
      {U"士兵又累又饿，累计三年。", "shì bīng yòu lèi yòu è lěi jì sān nián"},
      {U"成绩很差，质量变差了。", "chéng jì hěn chà zhì liàng biàn chà le"},
      {U"他姓曾，曾经是老师。", "tā xìng zēng céng jīng shì lǎo shī"},
      {U"他大声地喊，认真地写，这块土地很大。",
       "tā dà shēng de hǎn rèn zhēn de xiě zhè kuài tǔ dì hěn dà"},
      {U"他藏在门后，西藏很美。", "tā cáng zài mén hòu xī zàng hěn měi"},
      {U"这个得分很高。", "zhè gè dé fēn hěn gāo"},
      {U"我受不了了。", "wǒ shòu bù liǎo le"},
      {U"他还了钱就走了。", "tā huán le qián jiù zǒu le"},
      {U"你还好吗？", "nǐ hái hǎo ma"},
      {U"我为你感到高兴。", "wǒ wèi nǐ gǎn dào gāo xìng"},
      {U"他被认为是英雄。", "tā bèi rèn wéi shì yīng xióng"},
      {U"他数了数钱。", "tā shǔ le shǔ qián"},
      {U"数学很难。", "shù xué hěn nán"},
      {U"他会说英语，会计很忙。", "tā huì shuō yīng yǔ kuài jì hěn máng"},
      {U"他爱好音乐。", "tā ài hào yīn yuè"},
      {U"这种花很好看，他在种花。",
       "zhè zhǒng huā hěn hǎo kàn tā zài zhòng huā"},
      {U"他发现了头发。", "tā fā xiàn le tóu fà"},
      {U"着急也没用。", "zháo jí yě méi yòng"},
      {U"我们要重视这个问题。", "wǒ men yào zhòng shì zhè gè wèn tí"},
  };
  for (const PhraseCase& c : cases) {
    EXPECT_EQ(Best(c.line), c.best)
        << Utf16ToUtf8(std::u16string(c.line.begin(), c.line.end()));
  }
}

TEST(ChooserTest, ChoiceIsAlwaysOneOfTheCharactersOwnReadings) {
  const std::u32string line = U"和中行长了得地的着还重朝乐便觉";
  const std::vector<ReadingChoice> out = ChooseLine(line);
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::u16string_view group = CarriedTable().GroupOf(line[i]);
    const auto readings =
        static_cast<std::size_t>(std::count(group.begin(), group.end(), u',')) +
        1;
    EXPECT_LT(out[i].index, readings) << i;
    EXPECT_EQ(out[i].tone, 0) << i;
  }
}

TEST(ChooserTest, SourceSaysWhatDecided) {
  const std::u32string line = U"我去银行。A";
  const std::vector<ReadingChoice> out = ChooseLine(line);
  EXPECT_EQ(out[0].source, ChoiceSource::kSingle);    // 我: one reading
  EXPECT_EQ(out[3].source, ChoiceSource::kEvidence);  // 行 in 银行
  EXPECT_EQ(out[4].source, ChoiceSource::kSingle);    // 。: no row
  EXPECT_EQ(out[5].source, ChoiceSource::kSingle);    // A: no row
  for (const ReadingChoice& c : out) {
    if (c.source == ChoiceSource::kSingle) {
      EXPECT_EQ(c.index, 0);
    }
  }
  // A polyphone on its own, with nothing around it to go by, takes its
  // default reading; a default taken nearly always (的 de in kHanyuPinlu's
  // counts) says so, one with few counts (卡: 28) does not.
  const struct {
    std::u32string alone;
    ChoiceSource source;
  } defaults[] = {
      {U"卡", ChoiceSource::kFallback},
      {U"的", ChoiceSource::kUsual},
      {U"和", ChoiceSource::kUsual},
  };
  for (const auto& d : defaults)
    EXPECT_EQ(ChooseLine(d.alone)[0].source, d.source)
        << static_cast<unsigned>(d.alone[0]);
}

TEST(ChooserTest, WindowsCutAnywhereGiveTheSameChoices) {
  const std::u32string line =
      U"行长说银行的重要性不言而喻，他长大以后还是觉得这个地方重新开始"
      U"比较好。我们一起去长城，了解朝代的变迁，他慢慢地走着，便宜的音乐"
      U"让人快乐；重庆的朝阳还没有升起来，他还了钱就睡着了。一个人不是一天"
      U"能统一全国的，第一次他长得很高。";
  const std::vector<std::uint32_t> ids = IdsOf(CarriedTable(), line);
  const ChooseOptions toneChange{true};
  const std::vector<ReadingChoice> whole = ChooseLine(line, toneChange);
  constexpr std::size_t k = ReadingChooser::kContext;
  for (std::size_t width : {2 * k + 1, 2 * k + 7, 3 * k}) {
    // Windows overlap by k on either side of the part each one owns.
    const std::size_t step = width - 2 * k;
    for (std::size_t first = 1; first <= step; first += 4) {
      std::vector<ReadingChoice> cut(line.size());
      for (std::size_t own = 0; own < line.size();) {
        const std::size_t ownEnd =
            std::min(line.size(), own == 0 ? first : own + step);
        const std::size_t b = own < k ? 0 : own - k;
        const std::size_t e = std::min(line.size(), ownEnd + k);
        std::vector<ReadingChoice> out(e - b);
        CarriedChooser().Choose(std::u32string_view(line).substr(b, e - b),
                                std::span(ids).subspan(b, e - b), out,
                                toneChange);
        for (; own < ownEnd; ++own) cut[own] = out[own - b];
      }
      for (std::size_t i = 0; i < line.size(); ++i) {
        EXPECT_EQ(cut[i].index, whole[i].index)
            << width << " " << first << " " << i;
        EXPECT_EQ(cut[i].source, whole[i].source)
            << width << " " << first << " " << i;
        EXPECT_EQ(cut[i].tone, whole[i].tone)
            << width << " " << first << " " << i;
      }
    }
  }
}

TEST(ChooserTest, BadInputNeverCrashes) {
  const std::u32string lines[] = {
      U"",
      std::u32string(1, char32_t{0xD800}) + U"行" + char32_t{0xDC00},
      U"\U00020000行\U0002A6DF长",
      U"abc 行 123 长 Ωλ العربية 한국어 行",
      std::u32string(3, char32_t{0x110000}) + U"银行" + char32_t{0xFFFFFFFF},
      std::u32string(300, U'行'),
      U"了",
      U"一",
      U"不",
  };
  for (const std::u32string& line : lines) {
    for (bool toneChange : {false, true}) {
      const std::vector<ReadingChoice> out = ChooseLine(line, {toneChange});
      ASSERT_EQ(out.size(), line.size());
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (CarriedTable().GroupIdOf(line[i]) == 0) {
          EXPECT_EQ(out[i].index, 0);
          EXPECT_EQ(out[i].source, ChoiceSource::kSingle);
        }
      }
    }
  }
  // Ids past the table, and spans of different sizes: only the common
  // length is filled, nothing is read or written past it.
  const std::u32string cps = U"银行行";
  const std::vector<std::uint32_t> ids = {CarriedTable().GroupIdOf(U'银'),
                                          0xFFFFFFFF};
  std::vector<ReadingChoice> out(3, {7, ChoiceSource::kEvidence, 7});
  CarriedChooser().Choose(cps, ids, out);
  EXPECT_EQ(out[1].source, ChoiceSource::kSingle);
  EXPECT_EQ(out[2].index, 7);
  // Regression: with the tone change on, an id past the table for 一 or
  // 不 was read as a group.
  const std::u32string yi = U"一个不是";
  const std::vector<std::uint32_t> bad(4, 0xFFFFFFFF);
  std::vector<ReadingChoice> toned(4);
  CarriedChooser().Choose(yi, bad, toned, {true});
  for (const ReadingChoice& c : toned) EXPECT_EQ(c.tone, 0);
}

TEST(ChooserTest, ToneChangeOfYiAndBuIsAnOption) {
  struct Case {
    std::u32string_view line;
    std::size_t at;
    std::uint8_t tone;  // with the option on
  };
  const Case cases[] = {
      {U"一个人", 0, 2},                     // before a fourth tone: yí
      {U"一天", 0, 4},                       // before a first tone: yì
      {U"一起去", 0, 4},                     // before a third tone
      {U"一年", 0, 4},                       // before a second tone
      {U"不是", 0, 2},                       // 不 before a fourth tone: bú
      {U"不好", 0, 0},                       // 不 before other tones stays
      {U"第一次", 1, 0},                     // ordinal
      {U"一月", 0, 0},                       // month
      {U"十一日", 1, 0},                     // number
      {U"一九八四", 0, 0},                   // digits
      {U"统一全国", 1, 0},                   // ends a word
      {U"唯一的", 1, 0},   {U"一。", 0, 0},  // nothing after it
      {U"说不", 1, 0},
  };
  for (const Case& c : cases) {
    const std::string name =
        Utf16ToUtf8(std::u16string(c.line.begin(), c.line.end()));
    EXPECT_EQ(ChooseLine(c.line, {true})[c.at].tone, c.tone) << name;
    EXPECT_EQ(ChooseLine(c.line)[c.at].tone, 0) << name;
  }
}

// RuleIndex answers as Choose follows: the cross-validation of the training
// reads it, so a rule that stops firing there, or fires at the wrong place,
// shows here.
TEST(ChooserTest, RuleIndexSaysWhatTheRulesGive) {
  const struct {
    std::u32string_view line;
    std::size_t at;
    std::string_view reading;  // empty: no rule fires
  } cases[] = {
      {U"他姓曾。", 2, "zēng"}, {U"你得去。", 1, "děi"},
      {U"跑得很快。", 1, "de"}, {U"慢慢地走。", 2, "de"},
      {U"曾经来过。", 0, ""},   {U"行长。", 0, ""},
      {U"你得去。", 0, ""},     {U"姓", 5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const int k = CarriedChooser().RuleIndex(c.line, c.at);
    if (c.reading.empty()) {
      EXPECT_EQ(k, -1);
    } else {
      ASSERT_GE(k, 0);
      EXPECT_EQ(ReadingOf(c.line[c.at], static_cast<unsigned>(k)), c.reading);
      EXPECT_EQ(ChooseLine(c.line)[c.at].index, k);
    }
  }
}

}  // namespace
}  // namespace lanterwick
