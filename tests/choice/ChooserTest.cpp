#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "choice/ReadingChooser.h"
#include "choice/Syllables.h"
#include "choice/UserWords.h"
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

// Reading `index` of cp in the carried table, as UTF-8.
std::string ReadingOf(char32_t cp, unsigned index) {
  return Utf16ToUtf8(CarriedTable().ReadingsOf(cp)[index]);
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

// The chosen readings as spoken: a light syllable without its mark, 一
// and 不 in their changed tone.
std::string Spoken(std::u32string_view cps, const ChooseOptions& options) {
  static const std::u16string_view kMarked = u"āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜ";
  static const std::u16string_view kBase = u"aaaaeeeeiiiioooouuuuüüüü";
  const std::vector<ReadingChoice> out = ChooseLine(cps, options);
  std::string s;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (CarriedTable().GroupIdOf(cps[i]) == 0) continue;
    std::u16string_view group = CarriedTable().GroupOf(cps[i]);
    group = group.substr(1, group.size() - 2);
    for (unsigned k = out[i].index; k > 0; --k)
      group.remove_prefix(group.find(u',') + 1);
    std::u16string r(out[i].own != 0 ? MarkedSyllable(out[i].own)
                                     : group.substr(0, group.find(u',')));
    if (out[i].tone == 5) {
      for (char16_t& c : r)
        if (kMarked.find(c) != kMarked.npos) c = kBase[kMarked.find(c)];
    } else if (out[i].tone == 2) {
      r = cps[i] == U'一' ? u"yí" : u"bú";
    } else if (out[i].tone == 4) {
      r = u"yì";
    }
    if (!s.empty()) s += ' ';
    s += Utf16ToUtf8(r);
  }
  return s;
}

struct PhraseCase {
  std::u32string_view line;
  std::string_view best;
};

void ExpectSpoken(std::span<const PhraseCase> cases,
                  const ChooseOptions& options) {
  for (const PhraseCase& c : cases) {
    EXPECT_EQ(Spoken(c.line, options), c.best)
        << Utf16ToUtf8(std::u16string(c.line.begin(), c.line.end()));
  }
}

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
      {U"朝阳升起来了。", "zhāo yáng shēng qǐ lái le"},
      {U"早晨的朝阳照进来，他住在朝阳区。",
       "zǎo chén de zhāo yáng zhào jìn lái tā zhù zài cháo yáng qū"},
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
      // Where the context outweighs the word data.
      {U"两只狗，那只猴子；这只是开始。",
       "liǎng zhī gǒu nà zhī hóu zǐ zhè zhǐ shì kāi shǐ"},
      {U"一切都会好的，成都很美。", "yī qiè dōu huì hǎo de chéng dū hěn měi"},
      {U"他摔倒了，请倒水。", "tā shuāi dǎo le qǐng dào shuǐ"},
      {U"你在干什么？衣服干了。", "nǐ zài gàn shén me yī fú gān le"},
      {U"为人民服务。", "wèi rén mín fú wù"},
      // A surname starting a name; not 解决, nor 曾 before 任.
      {U"解缙是才子。单雄信，解决问题。曾任校长。",
       "xiè jìn shì cái zǐ shàn xióng xìn jiě jué wèn tí céng rèn xiào zhǎng"},
      // After a title: a name (特使解振华); not a word (单独, 解释).
      {U"特使解振华表示，院长单霁翔说，部长单独会见，主席解释说。",
       "tè shǐ xiè zhèn huá biǎo shì yuàn zhǎng shàn jì xiáng shuō bù zhǎng "
       "dān dú huì jiàn zhǔ xí jiě shì shuō"},
      // 曾 starts a name before a given name's character; not 曾建议.
      {U"曾志伟演了电影。曾建议他休息。",
       "zēng zhì wěi yǎn le diàn yǐng céng jiàn yì tā xiū xī"},
      // Before a title, after 叫, after 老 ending a clause; not 任 before
      // a post, a surname inside a word, nor a given name's last character.
      {U"我的同事叫单晓明，导师是查教授，我碰见了老解。",
       "wǒ de tóng shì jiào shàn xiǎo míng dǎo shī shì zhā jiào shòu wǒ pèng "
       "jiàn le lǎo xiè"},
      {U"他任校长多年，简单老师说，黄佩华先生，小区。",
       "tā rèn xiào zhǎng duō nián jiǎn dān lǎo shī shuō huáng pèi huá xiān "
       "shēng xiǎo qū"},
      {U"他开心地笑，着急地问。", "tā kāi xīn de xiào zháo jí de wèn"},
      {U"你得早点睡，他起得早。", "nǐ děi zǎo diǎn shuì tā qǐ de zǎo"},
  };
  for (const PhraseCase& c : cases) {
    EXPECT_EQ(Best(c.line), c.best)
        << Utf16ToUtf8(std::u16string(c.line.begin(), c.line.end()));
  }
}

// Light syllables as the standard dictionary writes them, and 一 and 不 as
// spoken, with both options on.
TEST(ChooserTest, LightTonesAndToneChangeInEverydayPhrases) {
  const PhraseCase cases[] = {
      // Listed words; optionally light ones keep their tones.
      {U"朋友们来了。", "péng you men lái le"},
      {U"他不答理我，做个记号，老字号，老祖宗养活了我们。",
       "tā bù dā li wǒ zuò gè jì hao lǎo zì hao lǎo zǔ zong yǎng huo le wǒ "
       "men"},
      {U"外边很冷，我舍不得走，女婿有困难。",
       "wài bian hěn lěng wǒ shě bu de zǒu nǚ xu yǒu kùn nan"},
      {U"我知道我们的关系。", "wǒ zhī dào wǒ men de guān xì"},
      {U"这个地方的东西很便宜。", "zhè ge dì fang de dōng xi hěn pián yi"},
      // Light in one meaning only: the context decides.
      {U"中央和地方，东西两边。", "zhōng yāng hé dì fāng dōng xī liǎng biān"},
      {U"他太大意了，这篇文章的大意。",
       "tā tài dà yi le zhè piān wén zhāng de dà yì"},
      {U"真难为你了，曾经沧海难为水。",
       "zhēn nán wei nǐ le céng jīng cāng hǎi nán wéi shuǐ"},
      // Inside a longer word: at its edge yes, inside it no, and a listed
      // full word wins.
      {U"好朋友不好意思，脚踏实地的大学生。",
       "hǎo péng you bù hǎo yì si jiǎo tà shí dì de dà xué shēng"},
      // Suffixes, and where 子 and 头 are no suffix.
      {U"孩子们的桌子和石头。", "hái zi men de zhuō zi hé shí tou"},
      {U"一个男子在码头，三头牛。", "yí gè nán zǐ zài mǎ tóu sān tóu niú"},
      {U"他去过葡萄牙，爱吃葡萄，书生意气。",
       "tā qù guo pú táo yá ài chī pú tao shū shēng yì qì"},
      // Particles.
      {U"我去过北京，你呢？好吧。", "wǒ qù guo běi jīng nǐ ne hǎo ba"},
      {U"他穿过马路。", "tā chuān guò mǎ lù"},
      {U"哆啦A梦来啦。", "duō lā mèng lái la"},
      // Doubled kinship nouns and one-syllable verbs; not across words,
      // nor 等等 after a list.
      {U"妈妈让我想想。", "mā ma ràng wǒ xiǎng xiang"},
      {U"你等等我，苹果、香蕉等等。",
       "nǐ děng deng wǒ píng guǒ xiāng jiāo děng děng"},
      {U"他在大学学习。", "tā zài dà xué xué xí"},
      // 一 and 不.
      {U"看一看，看不见，是不是，差不多。",
       "kàn yi kàn kàn bu jiàn shì bu shì chà bu duō"},
      {U"一点五，十一，一百零一，第一，一楼，一号。",
       "yī diǎn wǔ shí yī yì bǎi líng yī dì yī yī lóu yī hào"},
      {U"大一号的鞋。", "dà yí hào de xié"},  // a size, not the first
      // 一 first: 一把手, 一流, 一路车, 在一班, 市一中; not 一路平安, 一流氓.
      {U"一把手，一流的大学，坐一路公交车，我在一班，市一中。",
       "yī bǎ shǒu yī liú de dà xué zuò yī lù gōng jiāo chē wǒ zài yī bān shì "
       "yī zhōng"},
      {U"一路平安，一流氓。他想了一想，这样做不见得好。",
       "yí lù píng ān yì liú máng tā xiǎng le yi xiǎng zhè yàng zuò bú jiàn de "
       "hǎo"},
      // Both 一 of the saying count alike; 得 "well" alone.
      {U"一分钱一分货，始终如一。得，又白跑一趟。",
       "yì fēn qián yì fēn huò shǐ zhōng rú yī dé yòu bái pǎo yí tàng"},
      {U"我不去，一个人，一起走。", "wǒ bú qù yí gè rén yì qǐ zǒu"},
      {U"我们统一一下，一一说明。", "wǒ men tǒng yī yí xià yī yī shuō míng"},
      // Corrections to the word data, and place names.
      {U"你查查差不多的照片。", "nǐ chá cha chà bu duō de zhào piàn"},
      {U"他敷衍了事，这里一片空白，还了得！",
       "tā fū yǎn liǎo shì zhè lǐ yí piàn kòng bái hái liǎo de"},
      // Only in the set phrases: the same characters across two words keep
      // the reading of their own.
      {U"这件衣服掉色了。", "zhè jiàn yī fu diào shǎi le"},
      {U"他草草了事，出了事故，他证明了自己，简单明了。",
       "tā cǎo cǎo liǎo shì chū le shì gù tā zhèng míng le zì jǐ jiǎn dān "
       "míng liǎo"},
      {U"年轻有为，他没有为自己辩护，工人为我们修路。",
       "nián qīng yǒu wéi tā méi yǒu wèi zì jǐ biàn hù gōng rén wèi wǒ men "
       "xiū lù"},
      {U"复制粘贴，增长率很高，衣服很称身。",
       "fù zhì zhān tiē zēng zhǎng lǜ hěn gāo yī fu hěn chèn shēn"},
      {U"丽水、蚌埠、番禺和台州。", "lí shuǐ bèng bù pān yú hé tāi zhōu"},
      // A listed name's reading the table lacks; the same characters in
      // another word keep the table's.
      {U"六安到畹町，扫清六合。", "lù ān dào wǎn dīng sǎo qīng liù hé"},
  };
  ExpectSpoken(cases, {true, true});
}

// Context decisions on everyday phrases, as spoken (both options on); each
// row holds a case the rule settles and one it must leave alone.
TEST(ChooserTest, ContextDecidesEverydayPolyphones) {
  const PhraseCase cases[] = {
      // 地 de after a two-character adverb, not where 地 starts a word.
      {U"大家完全地同意，成功地区。",
       "dà jiā wán quán de tóng yì chéng gōng dì qū"},
      {U"他悄悄地走了，突然地停下。",
       "tā qiāo qiāo de zǒu le tū rán de tíng xià"},
      // Also ending a clause; 特地 is a word, 具体地点 a place.
      {U"特别地，相对地，他特地来，具体地点。",
       "tè bié de xiāng duì de tā tè dì lái jù tǐ dì diǎn"},
      // 得 děi: must, before a verb or at the start of a clause.
      {U"你得小心，明天得早起。", "nǐ děi xiǎo xīn míng tiān děi zǎo qǐ"},
      {U"这事得问他，得赶快走。", "zhè shì děi wèn tā děi gǎn kuài zǒu"},
      {U"这件事得慢慢来，他走得慢慢的。",
       "zhè jiàn shì děi màn màn lái tā zǒu de màn màn de"},
      {U"吃得完吗？他得了冠军。", "chī de wán ma tā dé le guàn jūn"},
      // 盛 ladled, 扇 fanned; 子 light after a noun before how it is.
      {U"她的嗓子哑了，扇了扇风，盛一碗饭，盛大的晚会。",
       "tā de sǎng zi yǎ le shān le shān fēng chéng yì wǎn fàn shèng dà de "
       "wǎn huì"},
      // Words said twice over: the first A as the second, no light B.
      {U"他说得清清楚楚，踏踏实实，爷爷奶奶。",
       "tā shuō de qīng qīng chǔ chǔ tā tā shí shí yé ye nǎi nai"},
      // 地 de before a verb, not after 的; 俩一样 yí; 难 nàn; 好 hǎo
      // ending a clause, not 爱好.
      {U"实事求是地看问题，他的地看起来很肥。",
       "shí shì qiú shì de kàn wèn tí tā de dì kàn qǐ lái hěn féi"},
      {U"我们俩一样高，他们遭了难，他学习好，他的爱好。",
       "wǒ men liǎ yí yàng gāo tā men zāo le nàn tā xué xí hǎo tā de ài hào"},
      // 得 děi before 少 and a verb at a clause's start, and before 慢慢
      // and a verb; 量 liáng, 中 zhòng, 调 tiáo, 还 huán ending a clause,
      // 落 luò coming down; 把手 bǎ shǒu before 机, not 门把手.
      {U"血压高，得少吃盐，这病得慢慢调养。",
       "xuè yā gāo děi shǎo chī yán zhè bìng děi màn màn tiáo yǎng"},
      {U"护士量了体温，电脑中了病毒，把手机调成静音，门把手。",
       "hù shi liáng le tǐ wēn diàn nǎo zhòng le bìng dú bǎ shǒu jī tiáo "
       "chéng jìng yīn mén bǎ shou"},
      {U"书该还了。叶子一片片落下来，他打起了呼噜。",
       "shū gāi huán le yè zi yí piàn piàn luò xià lái tā dǎ qǐ le hū lu"},
      // 得 děi before 处理; 着 zhe in 空着手, zháo in 着什么急; 落 là left
      // behind in a 把 clause; 地 de after an idiom, before 提醒.
      {U"我们得处理，他空着手来，你着什么急，把作业落在家里，屡次三番地提醒。",
       "wǒ men děi chǔ lǐ tā kōng zhe shǒu lái nǐ zháo shén me jí bǎ zuò yè "
       "là zài jiā lǐ lǚ cì sān fān de tí xǐng"},
      // 还 given back in a 把 clause, 得 děi before 多 and a verb, 着
      // zháo in 着了凉; 不 light in 来不了, not in 好得不得了.
      {U"你先把书还了再借新的，你得多穿点衣服。",
       "nǐ xiān bǎ shū huán le zài jiè xīn de nǐ děi duō chuān diǎn yī fu"},
      {U"他着了凉，是来不了，好得不得了。",
       "tā zháo le liáng shì lái bu liǎo hǎo de bù dé liǎo"},
      // 倒入 poured, 量了一下 measured, 过亿 passed (去过三次 stays light),
      // 地 de before 来.
      {U"再倒入少许油，他量了一下体温，播放量已经过亿了，我去过三次。",
       "zài dào rù shǎo xǔ yóu tā liáng le yí xià tǐ wēn bō fàng liàng yǐ "
       "jīng guò yì le wǒ qù guo sān cì"},
      {U"他几次三番地来找我，大家兴高采烈地出发，各地出现。",
       "tā jǐ cì sān fān de lái zhǎo wǒ dà jiā xìng gāo cǎi liè de chū fā gè "
       "dì chū xiàn"},
      // 着 zhe before 手指 and 手机, not in 着手 (set about).
      {U"他数着手指，拿着手机，我们着手准备。",
       "tā shǔ zhe shǒu zhǐ ná zhe shǒu jī wǒ men zhuó shǒu zhǔn bèi"},
      // 只只 after 一, 铺 spread (床铺 stays pù); 不 light before 暖.
      {U"一只只蝴蝶，像铺了一层银子，床铺上，穿不暖。",
       "yì zhī zhī hú dié xiàng pū le yì céng yín zi chuáng pù shàng chuān bu "
       "nuǎn"},
      // 得 de before 手心 (not 得手), 干 gàn for ten years.
      {U"他紧张得手心出汗，在公司干了十年，敌人得手了。",
       "tā jǐn zhāng de shǒu xīn chū hàn zài gōng sī gàn le shí nián dí rén dé "
       "shǒu le"},
      // 嚼 chewed, 塞 stuffed; not 咀嚼, 堵塞.
      {U"肉嚼不动，咀嚼，把书塞进书包，交通堵塞。",
       "ròu jiáo bu dòng jǔ jué bǎ shū sāi jìn shū bāo jiāo tōng dǔ sè"},
      // 子 after a noun stem, 一下子; 调 in 声音调小.
      {U"他用勺子喝汤，屋里一下子黑了，把声音调小。",
       "tā yòng sháo zi hē tāng wū lǐ yí xià zi hēi le bǎ shēng yīn tiáo "
       "xiǎo"},
      // 胡子 light, but not in a name; 天哪 na; 打算盘 (an abacus).
      {U"天哪，他的胡子白了，胡子昂，他会打算盘。",
       "tiān na tā de hú zi bái le hú zǐ áng tā huì dǎ suàn pan"},
      // 空 free time, 的 after a noun in 目, 长 grew.
      {U"周末有空的话来玩，车上有空的座位。",
       "zhōu mò yǒu kòng de huà lái wán chē shàng yǒu kōng de zuò wèi"},
      {U"这个项目的目的，孩子越长越像，村子前面。",
       "zhè ge xiàng mù de mù dì hái zi yuè zhǎng yuè xiàng cūn zi qián miàn"},
      // 数 counted, 累 tired, 落 fell; 不 light before a complement.
      {U"你再数一遍，我有点累。", "nǐ zài shǔ yí biàn wǒ yǒu diǎn lèi"},
      {U"树叶都落了，我挑不动。", "shù yè dōu luò le wǒ tiāo bu dòng"},
      // 为 wèi before what it brings (赢得, 点赞), not after 目的; 累得
      // lèi; 地 de before 响 and 流, and after 不觉.
      {U"他为球队赢得了一分，目的为帮助他们赢得比赛，累得满头大汗。",
       "tā wèi qiú duì yíng dé le yì fēn mù dì wéi bāng zhù tā men yíng dé "
       "bǐ sài lèi de mǎn tóu dà hàn"},
      {U"钟表滴答滴答地响，眼泪不知不觉地流了下来。",
       "zhōng biǎo dī dā dī dā de xiǎng yǎn lèi bù zhī bù jué de liú le xià "
       "lái"},
      // 倒 dào on the contrary after a person, not 倒在地上; 卷得 juǎn.
      {U"你倒说说看，他倒在地上，袖子卷得高高的。",
       "nǐ dào shuō shuo kàn tā dǎo zài dì shàng xiù zi juǎn de gāo gāo de"},
      // 不了 after a longer verb, not 不了解; 长高 grew; 拍着手 zhe; 地 de
      // before 盯.
      {U"软件卸载不了，我不了解他，他又长高了，拍着手，一眨不眨地盯着。",
       "ruǎn jiàn xiè zài bu liǎo wǒ bù liǎo jiě tā tā yòu zhǎng gāo le pāi "
       "zhe shǒu yì zhǎ bù zhǎ de dīng zhe"},
      // 喝 hē to drink, not in 喝彩; 吧 after 借书; 教教 doubled, not in
      // 千教万教教人; 扎 zā tied; 答不出来 light.
      {U"每天都喝一杯牛奶，喝彩，我们去借书吧。",
       "měi tiān dōu hē yì bēi niú nǎi hè cǎi wǒ men qù jiè shū ba"},
      {U"你教教我，千教万教教人求真，头发扎成马尾，我答不出来。",
       "nǐ jiāo jiao wǒ qiān jiào wàn jiāo jiāo rén qiú zhēn tóu fa zā chéng "
       "mǎ wěi wǒ dá bu chū lái"},
      // 缝 fèng a crack, 磨 mò ground, 涨 zhàng flushed, 处 chǔ get along.
      {U"墙上有一道缝，把豆子磨成粉，脸涨得通红，我们很处得来。",
       "qiáng shàng yǒu yí dào fèng bǎ dòu zi mò chéng fěn liǎn zhàng de tōng "
       "hóng wǒ men hěn chǔ de lái"},
      // 儿 said with the word before (erhua) light, never ér: the table
      // has no bare r; but 儿子, 女儿.
      {U"你在哪儿？等一会儿，这儿子，他女儿。",
       "nǐ zài nǎ er děng yí huì er zhè ér zi tā nǚ ér"},
      // 血 xiě alone in speech, xuè in words.
      {U"他流了很多血，满身是血，血液。",
       "tā liú le hěn duō xiě mǎn shēn shì xiě xuè yè"},
      // 数 shǔ counted, across 人数 and 钱数, not in 人数得到; 得过 de can,
      // not 得过 dé won; 干 gàn to do after 先 and in 说干就干.
      {U"他帮人数钱，数钱数得很快，数得过来，人数得到控制，他得过冠军。",
       "tā bāng rén shǔ qián shǔ qián shǔ de hěn kuài shǔ de guò lái rén shù "
       "dé dào kòng zhì tā dé guò guàn jūn"},
      {U"先干了再说，说干就干，衣服干了。",
       "xiān gàn le zài shuō shuō gàn jiù gàn yī fu gān le"},
      // 得 dé gained at a clause's start, where a verb would make it děi.
      {U"会心不在远，得趣不在多。得赶快走。",
       "huì xīn bú zài yuǎn dé qù bú zài duō děi gǎn kuài zǒu"},
      // 撒 sǎ scattered, not 撒谎.
      {U"撒上少量的糖，他撒谎。", "sǎ shàng shǎo liàng de táng tā sā huǎng"},
      // 过上好日子 lived, but 去过上海 done before.
      {U"让父母过上好日子，我去过上海。",
       "ràng fù mǔ guò shàng hǎo rì zi wǒ qù guo shàng hǎi"},
      {U"密码忘了，登不上去，翻不过去。",
       "mì mǎ wàng le dēng bu shàng qù fān bu guò qù"},
      // 为 wèi for someone's sake; wéi as, and inside 成为.
      {U"为大家服务，成为朋友。", "wèi dà jiā fú wù chéng wéi péng you"},
      {U"他在为生活奔忙。", "tā zài wèi shēng huó bēn máng"},
      {U"我们为受灾群众捐款，以他为榜样努力工作。",
       "wǒ men wèi shòu zāi qún zhòng juān kuǎn yǐ tā wéi bǎng yàng nǔ lì gōng "
       "zuò"},
      {U"为国争光，他被选为代表。",
       "wèi guó zhēng guāng tā bèi xuǎn wéi dài biǎo"},
      // 着 zháo after 不 or 得, not in 不着边际.
      {U"我睡不着，找得着吗？", "wǒ shuì bu zháo zhǎo de zháo ma"},
      {U"说话不着边际。", "shuō huà bù zhuó biān jì"},
      // 觉 jiào as a sleep.
      {U"睡了一觉，睡个好觉，觉得很好。",
       "shuì le yí jiào shuì gè hǎo jiào jué de hěn hǎo"},
      // 了 liǎo: can, after V得; not 得了 "got".
      {U"你走得了吗？不得了！", "nǐ zǒu de liǎo ma bù dé liǎo"},
      // 弄 lòng, a lane, after its number in an address; nòng elsewhere.
      {U"住在武康路40弄，别弄坏了。",
       "zhù zài wǔ kāng lù lòng bié nòng huài le"},
      // 挑 tiāo to carry or pick; tiǎo to stir up.
      {U"他挑水，你挑几个，他们挑战。",
       "tā tiāo shuǐ nǐ tiāo jǐ gè tā men tiǎo zhàn"},
      // 卷 juǎn a roll; juàn a volume.
      {U"一卷纸，三卷本，卷入纠纷。",
       "yì juǎn zhǐ sān juàn běn juǎn rù jiū fēn"},
      // 倒 dào to pour; 谁 shéi; 咋 zǎ.
      {U"请倒杯茶，谁来了？咋办？", "qǐng dào bēi chá shéi lái le zǎ bàn"},
      {U"他攒了一些钱，人头攒动。", "tā zǎn le yì xiē qián rén tóu cuán dòng"},
      // 过 after its verb, also when the data joins them.
      {U"我看过那本书。", "wǒ kàn guo nà běn shū"},
      // 不 between a verb and its complement; 宝宝 doubled.
      {U"宝宝想不通，行不通，离不开。",
       "bǎo bao xiǎng bu tōng xíng bu tōng lí bu kāi"},
      {U"我觉得不够，确保不去，回不去。",
       "wǒ jué de bú gòu què bǎo bú qù huí bu qù"},
      {U"某一部分不清楚。", "mǒu yí bù fen bù qīng chu"},
      // 得 de before a complement; 差 chà short of; 累 lèi after 得.
      {U"他跑得比我快，说得通。", "tā pǎo de bǐ wǒ kuài shuō de tōng"},
      {U"差三分十点，相差三倍。", "chà sān fēn shí diǎn xiāng chā sān bèi"},
      {U"他觉得累，累计三次。", "tā jué de lèi lěi jì sān cì"},
      // 还 huán to give back; 薄 báo thin; 调 tiáo adjusted.
      {U"下周还你，他还在，书要按时还。",
       "xià zhōu huán nǐ tā hái zài shū yào àn shí huán"},
      {U"这本书很薄，基础薄弱。", "zhè běn shū hěn báo jī chǔ bó ruò"},
      {U"音量调得太大。", "yīn liàng tiáo de tài dà"},
      // 教 jiāo teach; 种 zhòng to plant; 倒 dào to pour.
      {U"妈妈教我做饭，重视教育。", "mā ma jiāo wǒ zuò fàn zhòng shì jiào yù"},
      {U"刘老师教语文，他一教就会，在教室里。",
       "liú lǎo shī jiāo yǔ wén tā yì jiāo jiù huì zài jiào shì lǐ"},
      {U"爷爷在种菜，这种菜。", "yé ye zài zhòng cài zhè zhǒng cài"},
      {U"倒两杯水。", "dào liǎng bēi shuǐ"},
      // Adjusted, not moved; blunt, not rushing.
      {U"请你调一下音量，他调走了。",
       "qǐng nǐ tiáo yí xià yīn liàng tā diào zǒu le"},
      {U"他说话很冲，冲上去了。", "tā shuō huà hěn chòng chōng shàng qù le"},
      // Counted, rolled, carried, given back.
      {U"请你数一数，他卷起袖子，背着书包，明天还我书。",
       "qǐng nǐ shǔ yi shǔ tā juǎn qǐ xiù zi bēi zhe shū bāo míng tiān huán "
       "wǒ shū"},
      {U"他背着手，这卷纸，我还没看书。",
       "tā bèi zhe shǒu zhè juǎn zhǐ wǒ hái méi kàn shū"},
      // Poured in a 把 clause; made to fall after the verb that felled it.
      {U"请把垃圾倒掉，把茶倒进杯里，别把花瓶碰倒了。",
       "qǐng bǎ lā jī dào diào bǎ chá dào jìn bēi lǐ bié bǎ huā píng pèng dǎo "
       "le"},
      // 得 de as a complement starts; děi before 自己.
      {U"你做得对，紧张得睡不着，彼得来了。",
       "nǐ zuò de duì jǐn zhāng de shuì bu zháo bǐ dé lái le"},
      {U"你得自己拿主意，画得怎么样？",
       "nǐ děi zì jǐ ná zhǔ yi huà de zěn me yàng"},
      // 背 bēi carried; 要是 light as "if".
      {U"他把书包背在身后，背后有人。",
       "tā bǎ shū bāo bēi zài shēn hòu bèi hòu yǒu rén"},
      {U"你要是有空就来。", "nǐ yào shi yǒu kòng jiù lái"},
      // 量 liáng to measure; 干 gàn for a lifetime's work.
      {U"他量了量体温，质量很好。",
       "tā liáng le liáng tǐ wēn zhì liàng hěn hǎo"},
      {U"他干了一辈子农活。", "tā gàn le yí bèi zi nóng huó"},
      {U"那时候有好几种解法。", "nà shí hou yǒu hǎo jǐ zhǒng jiě fǎ"},
      // 地 de after a repeated step; the second 一 changes as the first.
      {U"一步一步地走，一次又一次地试。",
       "yí bù yí bù de zǒu yí cì yòu yí cì de shì"},
      // 干 gàn, 长 zhǎng, 教 jiāo before 了.
      {U"别再干了，衣服干了。", "bié zài gàn le yī fu gān le"},
      {U"长了不少见识，教了三十年。",
       "zhǎng le bù shǎo jiàn shi jiāo le sān shí nián"},
      {U"去看看爷爷，说说笑笑，很有道理。",
       "qù kàn kan yé ye shuō shuō xiào xiào hěn yǒu dào li"},
      // 为 wèi after a noun too; not after 成.
      {U"医院为病人服务，他成为病人。",
       "yī yuàn wèi bìng rén fú wù tā chéng wéi bìng rén"},
      {U"他为这件事操心。", "tā wèi zhè jiàn shì cāo xīn"},
      // 觉 jiào, 场 cháng, 中 zhòng, 行 háng, 曾 zēng.
      {U"他睡大觉，下了一场雪，一场比赛。",
       "tā shuì dà jiào xià le yì cháng xuě yì chǎng bǐ sài"},
      {U"他中了头彩。", "tā zhòng le tóu cǎi"},
      {U"这一行很难，两行字，一行人。",
       "zhè yì háng hěn nán liǎng háng zì yì xíng rén"},
      {U"曾先生曾经来过。", "zēng xiān sheng céng jīng lái guo"},
      // Light: 过 before 了 after its verb, not 过了桥; 子 before another
      // character, not before 女; a doubled verb before 吧.
      {U"他吃过了，过了桥。", "tā chī guo le guò le qiáo"},
      {U"我的鼻子疼，他有子女。", "wǒ de bí zi téng tā yǒu zǐ nǚ"},
      {U"我们走走吧，我听不清楚。", "wǒ men zǒu zou ba wǒ tīng bu qīng chu"},
      {U"你改改，我们散散步，快来哇，吃饭喽。",
       "nǐ gǎi gai wǒ men sàn san bù kuài lái wa chī fàn lou"},
      {U"他兴冲冲地走了。", "tā xìng chōng chōng de zǒu le"},
      // 一 in sums and dates keeps yī; changes in 参加一个, 一日三餐, 一早.
      {U"二加一等于三，参加一个会。",
       "èr jiā yī děng yú sān cān jiā yí gè huì"},
      {U"五月一日，一日三餐，三年级一班，今天一早。",
       "wǔ yuè yī rì yí rì sān cān sān nián jí yī bān jīn tiān yì zǎo"},
      // 地 de before more verbs after an idiom or adverb, but dì after 块.
      {U"他总是处心积虑地算计别人，电源被安全地关闭，这块地用来种菜。",
       "tā zǒng shì chǔ xīn jī lǜ de suàn ji bié rén diàn yuán bèi ān quán de "
       "guān bì zhè kuài dì yòng lái zhòng cài"},
      // 一 before 两 counts (one or two), but 十一两 is a number.
      {U"见过一两次，十一两，一是一。",
       "jiàn guo yì liǎng cì shí yī liǎng yī shì yī"},
      // 得 děi must after 估计 and before 开, not 打得开.
      {U"估计得等半天，白天都得开灯，打得开。",
       "gū jì děi děng bàn tiān bái tiān dōu děi kāi dēng dǎ de kāi"},
      // 着 zháo after 别 and 捡 (harm, luck); 累不累 tired.
      {U"千万别摔着，捡着钱了？她累不累？",
       "qiān wàn bié shuāi zháo jiǎn zháo qián le tā lèi bu lèi"},
      // 倒 dào poured, and though (倒还).
      {U"倒一点儿油，水全倒在了桌上，骑车倒还行。",
       "dào yì diǎn er yóu shuǐ quán dào zài le zhuō shàng qí chē dào hái "
       "xíng"},
      // 背 bēi carried.
      {U"把他背回屋里，他背着一个大背包。",
       "bǎ tā bēi huí wū lǐ tā bēi zhe yí gè dà bēi bāo"},
      // 干 gān dry, idly; gàn to do.
      {U"容易干，别干站着，干点儿活儿。",
       "róng yì gān bié gān zhàn zhe gàn diǎn er huó er"},
      // 长 zhǎng healed, 量 liáng measured, 数 shǔ counted among.
      {U"伤口还没长好，量一次血压，数他最小。",
       "shāng kǒu hái méi zhǎng hǎo liáng yí cì xuè yā shǔ tā zuì xiǎo"},
      // 系 jì tied (not 中文系上课), 脏 zāng dirty, 剥 bāo peeled, 折 shé lost.
      {U"把围裙系上，中文系上课，弄脏了，剥掉皮，生意折了本。",
       "bǎ wéi qun jì shàng zhōng wén xì shàng kè nòng zāng le bāo diào pí "
       "shēng yi shé le běn"},
      // Verbs of handling things: 扎 zā, 扇 shān, 磨 mò, 撒 sǎ; 冲着 chòng;
      // 空儿 kòng.
      {U"扎着两个小辫子，蒲扇扇个不停，磨豆浆，撒一点儿葱花，冲着他的面子，趁着"
       U"空儿。",
       "zā zhe liǎng gè xiǎo biàn zi pú shàn shān gè bù tíng mò dòu jiāng sǎ "
       "yì diǎn er cōng huā chòng zhe tā de miàn zi chèn zhe kòng er"},
      // 薄薄 báo báo; 地 de after AABB and 不住, across 地盘; 将 jiāng will.
      {U"薄薄的一层纸，弯弯曲曲地盘在山间，止不住地流，部门将依法追究。",
       "báo báo de yì céng zhǐ wān wān qū qū de pán zài shān jiān zhǐ bu zhù "
       "de liú bù mén jiāng yī fǎ zhuī jiū"},
      // 当 dàng worth, proper; dāng just as.
      {U"这笔买卖不值当，他有正当理由，正当他要走。",
       "zhè bǐ mǎi mai bù zhí dàng tā yǒu zhèng dàng lǐ yóu zhèng dāng tā yào "
       "zǒu"},
      // 不 light before more complements, not in 不贵不贵; 一 yí in 小了一号,
      // yī in 说一不二.
      {U"洗不干净，切不动，解不开，不贵不贵，小了一号，说一不二。",
       "xǐ bu gān jìng qiē bu dòng jiě bu kāi bú guì bú guì xiǎo le yí hào "
       "shuō yī bú èr"},
      // Light words; 大方 and 地道 by meaning.
      {U"他很会奉承人，抽屉卡住了，名气很大，有时候，他为人很大方，地道的北京话"
       U"，挖地道。",
       "tā hěn huì fèng cheng rén chōu ti kǎ zhù le míng qi hěn dà yǒu shí hou "
       "tā wéi rén hěn dà fang dì dao de běi jīng huà wā dì dào"},
      // 子 light after a noun in a longer word of the data (肚子饿) and after
      // more stems; full in 孙子兵法, 孢子, 石子.
      {U"我肚子饿了，桃子熟了，席子，孙子兵法，孢子，石子。",
       "wǒ dù zi è le táo zi shú le xí zi sūn zǐ bīng fǎ bāo zǐ shí zǐ"},
      // 儿 said with 座, 心眼, 末; not in 眼儿媚.
      {U"订个座儿，留了个心眼儿，剁成末儿，眼儿媚。",
       "dìng gè zuò er liú le gè xīn yǎn er duò chéng mò er yǎn ér mèi"},
      // Corrections to the word data.
      {U"满头大汗，好面子，朝九晚五，通过率，组织学生，很有志气，好学生，便宜行"
       U"事。",
       "mǎn tóu dà hàn hào miàn zi zhāo jiǔ wǎn wǔ tōng guò lǜ zǔ zhī xué "
       "sheng hěn yǒu zhì qi hǎo xué sheng biàn yí xíng shì"},
      // 身上 and 勾当 by meaning; 骨气 keeps its tone.
      {U"游子身上衣，同勾当三班院，干这种勾当，他骨气很硬。",
       "yóu zǐ shēn shàng yī tóng gōu dàng sān bān yuàn gàn zhè zhǒng gòu dang "
       "tā gǔ qì hěn yìng"},

      // 地 de after 意思 and a measure said over (一针一线, 一盏接一盏); dì in
      // the sign 小心地滑.
      {U"不好意思地低下头，一针一线地缝，路灯一盏接一盏地亮了，小心地滑。",
       "bù hǎo yì si de dī xià tóu yì zhēn yí xiàn de féng lù dēng yì zhǎn jiē "
       "yì zhǎn de liàng le xiǎo xīn dì huá"},
      // 没 méi before 收到, mò in 没收.
      {U"我根本没收到，没收了他的手机。",
       "wǒ gēn běn méi shōu dào mò shōu le tā de shǒu jī"},
      // 着 zhe before 火 after 围, not 着火.
      {U"我们围着火堆唱歌，房子着火了。",
       "wǒ men wéi zhe huǒ duī chàng gē fáng zi zháo huǒ le"},
      // 结 jiē bears fruit.
      {U"树上结满了枣子。", "shù shàng jiē mǎn le zǎo zi"},
      // 过 light after 涨 and in 走过很多, not in 走过来.
      {U"领导没给我们涨过工资，他走过很多地方，走过来。",
       "lǐng dǎo méi gěi wǒ men zhǎng guo gōng zī tā zǒu guo hěn duō dì fang "
       "zǒu guò lái"},
      // 不 light before more complements, not in 我不会.
      {U"新东西学不会了，钱是赚不完的，一眼望不到边，我不会。",
       "xīn dōng xi xué bu huì le qián shì zhuàn bu wán de yì yǎn wàng bu dào "
       "biān wǒ bú huì"},
      // 子 light after more stems; 调 tiáo adjusted to 静音, diào posted.
      {U"玉镯子，村子，手机调至静音，他调至北京工作。",
       "yù zhuó zi cūn zi shǒu jī tiáo zhì jìng yīn tā diào zhì běi jīng gōng "
       "zuò"},
      // Light 筋道 and 噼里啪啦; full 汤头, 过头, 亮堂堂, 宝贝, 老公 (husband).
      {U"面很筋道，噼里啪啦，汤头很浓，怕睡过头，亮堂堂的，宝贝，老公。",
       "miàn hěn jīn dao pī li pā lā tāng tóu hěn nóng pà shuì guò tóu liàng "
       "táng táng de bǎo bèi lǎo gōng"},
      // Corrections to the word data.
      {U"新冠疫苗接种点，弹幕，重置密码，差评，防止粘锅，华为公司。",
       "xīn guān yì miáo jiē zhòng diǎn dàn mù chóng zhì mì mǎ chà píng fáng "
       "zhǐ zhān guō huá wéi gōng sī"},
      // 不 light in an A-not-A question after a word of the data (还要).
      {U"还要不要等一等？", "hái yào bu yào děng yi děng"},

      // A kinship noun doubled after 的, which the data joins to 哥 (的哥, a
      // cab driver); light 哼哼 and 想头.
      {U"我们的哥哥来了，他是的哥，他哼哼了两声，这事没想头了。",
       "wǒ men de gē ge lái le tā shì dī gē tā hēng heng le liǎng shēng zhè "
       "shì méi xiǎng tou le"},
      // 累 lèi tired before 了, where the model hears 积累; not 积累了.
      {U"我真的累了，积累了经验。", "wǒ zhēn de lèi le jī lěi le jīng yàn"},
      // 得 děi before 从 and 多长; 长 zhǎng gained.
      {U"这件事我们得从长计议，你可得多长个心眼，吃一堑，长一智。",
       "zhè jiàn shì wǒ men děi cóng cháng jì yì nǐ kě děi duō zhǎng gè xīn "
       "yǎn chī yí qiàn zhǎng yí zhì"},
      // 卷 juǎn competing hard.
      {U"你这也太卷了，内卷太严重了。",
       "nǐ zhè yě tài juǎn le nèi juǎn tài yán zhòng le"},
      // 地 de after ABAB; 鼻子塞 sāi.
      {U"整夜整夜地睡不着，鼻子塞得厉害。",
       "zhěng yè zhěng yè de shuì bu zháo bí zi sāi de lì hai"},
      // 过 guò too before an adjective, light after 去.
      {U"水温不宜过高，我去过大连。",
       "shuǐ wēn bù yí guò gāo wǒ qù guo dà lián"},
      // AABB keeps the second pair full for verbs, not for kinship nouns.
      {U"小白兔蹦蹦跳跳，说说笑笑，爸爸妈妈，叔叔伯伯，公公婆婆。",
       "xiǎo bái tù bèng bèng tiào tiào shuō shuō xiào xiào bà ba mā ma shū "
       "shu bó bo gōng gong pó po"},
      // 调 tiáo adjusted in a rate or price, diào posted.
      {U"汇率中间价今天上调了一百多个基点，他上调到省里。",
       "huì lǜ zhōng jiān jià jīn tiān shàng tiáo le yì bǎi duō gè jī diǎn tā "
       "shàng diào dào shěng lǐ"},
      // Sayings corrected in the word data.
      {U"八竿子打不着，一个巴掌拍不响，虎毒不食子，宁为鸡头。",
       "bā gān zi dǎ bu zháo yí gè bā zhang pāi bu xiǎng hǔ dú bù shí zǐ nìng "
       "wéi jī tóu"},

      // 看 kān minding a child, kàn visiting one.
      {U"我帮你看孩子，周末去看孩子。",
       "wǒ bāng nǐ kān hái zi zhōu mò qù kàn hái zi"},
      // 将 jiāng will before 从, not 大将; 调 tiáo raised to an amount.
      {U"工资标准将从七月一日起上调至每月两千四百元，大将在前线指挥。",
       "gōng zī biāo zhǔn jiāng cóng qī yuè yī rì qǐ shàng tiáo zhì měi yuè "
       "liǎng qiān sì bǎi yuán dà jiàng zài qián xiàn zhǐ huī"},
      // 当 dàng that very day; 把 after 出门, not 门把.
      {U"寄存物品请于当日取回，出门把帽子戴上，门把坏了。",
       "jì cún wù pǐn qǐng yú dàng rì qǔ huí chū mén bǎ mào zi dài shàng mén "
       "bà huài le"},
      // 一 yī in 地下一层; 外婆家 full; corrections 糖色, 不粘.
      {U"本商场地下一层为停车场，外婆家在乡下，炒糖色，不粘锅。",
       "běn shāng chǎng dì xià yī céng wéi tíng chē chǎng wài pó jiā zài xiāng "
       "xia chǎo táng shǎi bù zhān guō"},

      // 为 wèi in order to, starting a clause, and before 当地; wéi in
      // 大有可为.
      {U"为缓解交通压力，可为当地增加税收，大有可为。",
       "wèi huǎn jiě jiāo tōng yā lì kě wèi dāng dì zēng jiā shuì shōu dà yǒu "
       "kě wéi"},
      // 重庆 chóng wherever the data cuts; 着 zhe before 数以.
      {U"重庆很热，吸引着数以百万计的游客。",
       "chóng qìng hěn rè xī yǐn zhe shù yǐ bǎi wàn jì de yóu kè"},
      // 看 kān minding; 浇浇 light; 过 light after 拖.
      {U"你帮我看一下孩子，给花浇浇水，地板刚拖过。",
       "nǐ bāng wǒ kān yí xià hái zi gěi huā jiāo jiao shuǐ dì bǎn gāng tuō "
       "guo"},
      // 得 děi before 加, 有人, 精; de after 开心, not 心得.
      {U"我今天得加个班，出门得有人陪着，都得精打细算，开心得想哭，学习心得。",
       "wǒ jīn tiān děi jiā gè bān chū mén děi yǒu rén péi zhe dōu děi jīng dǎ "
       "xì suàn kāi xīn de xiǎng kū xué xí xīn dé"},
      // 呢 ne ending a clause after 花, not 花呢 (tweed).
      {U"你爸在阳台种花呢，这是花呢大衣。",
       "nǐ bà zài yáng tái zhòng huā ne zhè shì huā ní dà yī"},
      // 调 tiáo ending a clause and before an amount; 不 light in 喘不过.
      {U"甜度可以调，油价每吨上调一百五十元，喘不过气。",
       "tián dù kě yǐ tiáo yóu jià měi dūn shàng tiáo yì bǎi wǔ shí yuán chuǎn "
       "bu guò qì"},
      // 一 yì after a price (三块五一斤), yī in a number (三点五一, 五一).
      {U"三块五一斤，三点五一，五一劳动节。",
       "sān kuài wǔ yì jīn sān diǎn wǔ yī wǔ yī láo dòng jié"},

      // 过 guò in 坐过站 and passing through, light after 没穿.
      {U"我坐过站了，几年没穿过的衣服，要穿过的水域。",
       "wǒ zuò guò zhàn le jǐ nián méi chuān guo de yī fu yào chuān guò de "
       "shuǐ yù"},
      // 一 yì after a price (二十八一碗), yī in a number or a name (五一,
      // 二十一).
      {U"牛肉面二十八一碗，十五一个，五一劳动节，二十一个人。",
       "niú ròu miàn èr shí bā yì wǎn shí wǔ yí gè wǔ yī láo dòng jié èr shí "
       "yī gè rén"},
      // 一 yí in 七点一刻, yī in a score and a decimal.
      {U"电影七点一刻开始，双方战成一比一，三点五一。",
       "diàn yǐng qī diǎn yí kè kāi shǐ shuāng fāng zhàn chéng yī bǐ yī sān "
       "diǎn wǔ yī"},
      // 得 děi after 周末, de after a verb.
      {U"窗户上全是灰，周末得好好擦一擦，写得好好的。",
       "chuāng hu shàng quán shì huī zhōu mò děi hǎo hǎo cā yi cā xiě de hǎo "
       "hǎo de"},
      // 干 gàn done after 什么, gān dry; 没 mò covered.
      {U"什么都没干，衣服还没干，水没过米。",
       "shén me dōu méi gàn yī fu hái méi gān shuǐ mò guò mǐ"},

      // 待 dāi to stay, not 待人; 和 huó kneaded, hè a poem answered, not 和好.
      {U"周末在家待了两天，不喜欢待着，待人热情。",
       "zhōu mò zài jiā dāi le liǎng tiān bù xǐ huan dāi zhe dài rén rè qíng"},
      {U"面要和得软一点，把和好的面擀开，两人和好了，我来和一首。",
       "miàn yào huó de ruǎn yì diǎn bǎ huó hǎo de miàn gǎn kāi liǎng rén hé "
       "hǎo le wǒ lái hè yì shǒu"},
      // 干 gān dry, 冲 chòng blunt; not 他干的, 冲过去.
      {U"吃点儿干的，是他干的，说话有点儿冲，冲过去。",
       "chī diǎn er gān de shì tā gàn de shuō huà yǒu diǎn er chòng chōng guò "
       "qù"},
      // 划 huá cut, not 划线.
      {U"鱼身上划几刀，手被划破了，划一条线。",
       "yú shēn shang huá jǐ dāo shǒu bèi huá pò le huà yì tiáo xiàn"},
      // 着 zháo caught fire, zhe before 眼 after a verb, not 着眼于.
      {U"火已经着了，火没着，闭着眼，着眼于未来。",
       "huǒ yǐ jīng zháo le huǒ méi zháo bì zhe yǎn zhuó yǎn yú wèi lái"},
      // 结 jiē bears fruit, not 结果.
      {U"树结了果子，结果很好。", "shù jiē le guǒ zi jié guǒ hěn hǎo"},
      // 把 and 说 across the data's 刀把 and 游说.
      {U"他用刀把苹果削了，刀把坏了。导游说，他去游说。",
       "tā yòng dāo bǎ píng guǒ xiāo le dāo bà huài le dǎo yóu shuō tā qù yóu "
       "shuì"},
      {U"您拨打的电话，我们打的去。", "nín bō dǎ de diàn huà wǒ men dǎ dī qù"},
      // 还 hái also before 给 someone and a verb; huán repaid.
      {U"你还给他打电话了？把书还给他，把钱都还上了，他还上学。",
       "nǐ hái gěi tā dǎ diàn huà le bǎ shū huán gěi tā bǎ qián dōu huán shàng "
       "le tā hái shàng xué"},
      // 一行 a party, 排长队 a long queue, 中 zhòng hit or won.
      {U"我们一行五人，排长队，排长来了，投中了，彩票中了。",
       "wǒ men yì xíng wǔ rén pái cháng duì pái zhǎng lái le tóu zhòng le cǎi "
       "piào zhòng le"},
      // 得 děi must, de before 出乎.
      {U"今晚得早点睡，也得重视，音质好得出乎意料，得出结论。",
       "jīn wǎn děi zǎo diǎn shuì yě děi zhòng shì yīn zhì hǎo de chū hū yì "
       "liào dé chū jié lùn"},
      // 教 jiāo before 大家, not in 请教.
      {U"教大家一个办法，请教大家。",
       "jiāo dà jiā yí gè bàn fǎ qǐng jiào dà jiā"},
      // 地 after 有序, 累 after 怕, 糊 burnt, 发 hair, 种 before a crop.
      {U"紧张有序地进行，不怕累，容易糊，理个发，田里种麦子，这种花。",
       "jǐn zhāng yǒu xù de jìn xíng bú pà lèi róng yì hú lǐ gè fà tián lǐ "
       "zhòng mài zi zhè zhǒng huā"},
      // 量 liáng before 一下, not in 商量.
      {U"量一下体温，商量一下。", "liáng yí xià tǐ wēn shāng liang yí xià"},
      // 背 bēi carried, before 得动 and 不动.
      {U"背得动吗？背不动，背得滚瓜烂熟。",
       "bēi de dòng ma bēi bu dòng bèi de gǔn guā làn shú"},
      // 不 A-not-A only after a lone A: not 现在不在 or 但是不是.
      {U"他现在不在，你在不在？但是不是每个人都去。",
       "tā xiàn zài bú zài nǐ zài bu zài dàn shì bú shì měi gè rén dōu qù"},
      // 不 light before 来 after 谈 and before 进去; 同一 and 一单元; 数不清楚.
      {U"谈不来，车倒不进去，同一件衣服，一单元，数不清楚。",
       "tán bu lái chē dào bu jìn qù tóng yí jiàn yī fu yī dān yuán shǔ bu "
       "qīng chu"},
      // 儿 said with the word before it; not 孩儿们.
      {U"小玩意儿，老头儿，馅儿，小孩儿，饭馆儿，孩儿们。",
       "xiǎo wán yì er lǎo tóu er xiàn er xiǎo hái er fàn guǎn er hái ér men"},
      // 解 xiè after 同学; 包头 and 大头 keep 头's tone.
      {U"这是我的同学解小东。呼和浩特和包头，大家叫他大头，石头。",
       "zhè shì wǒ de tóng xué xiè xiǎo dōng hū hé hào tè hé bāo tóu dà jiā "
       "jiào tā dà tóu shí tou"},
      // 盛 chéng ladled, 扇 shān fanned, 倒 dào poured.
      {U"炒熟盛出来，拿扇子扇一扇，又倒了一杯茶。",
       "chǎo shú chéng chū lái ná shàn zi shān yi shān yòu dào le yì bēi chá"},

  };
  ExpectSpoken(cases, {true, true});
}

// The corrections to the word data, each in a phrase: the word data or
// the model reads these otherwise.
TEST(ChooserTest, CorrectedWordsReadAsTheDictionaryHasThem) {
  const PhraseCase cases[] = {
      {U"秘书长和委员长，检察长、审计长、区长、乡长。",
       "mì shū zhǎng hé wěi yuán zhǎng jiǎn chá zhǎng shěn jì zhǎng qū zhǎng "
       "xiāng zhǎng"},
      {U"他仔细看了看，天气变得很冷。",
       "tā zǐ xì kàn le kàn tiān qì biàn de hěn lěng"},
      {U"关系密切，与此同时，什么样的知识分子？",
       "guān xì mì qiè yǔ cǐ tóng shí shén me yàng de zhī shi fèn zǐ"},
      {U"你怎地不说？他猛地站住。", "nǐ zěn de bù shuō tā měng de zhàn zhù"},
      {U"他们大都来了，大都市，元大都。",
       "tā men dà dōu lái le dà dū shì yuán dà dū"},
      {U"夺得冠军，着实不易，隐藏起来。",
       "duó dé guàn jūn zhuó shí bú yì yǐn cáng qǐ lái"},
      {U"我差点忘了，成绩较差。", "wǒ chà diǎn wàng le chéng jì jiào chà"},
      {U"花散发香气，看了恶心，流血了。",
       "huā sàn fā xiāng qì kàn le ě xin liú xuè le"},
      {U"为着孩子，他卷入了不得了的事。",
       "wèi zhe hái zi tā juǎn rù le bù dé liǎo de shì"},
      {U"咖哩饭和芍药花。", "gā lí fàn hé sháo yao huā"},
      // 着眼睛 after a verb is no 着眼 (to focus on).
      {U"他睁着眼睛说瞎话，他终于得偿所愿。",
       "tā zhēng zhe yǎn jing shuō xiā huà tā zhōng yú dé cháng suǒ yuàn"},
      {U"他强忍着眼泪，戴着眼镜，着眼于未来。",
       "tā qiáng rěn zhe yǎn lèi dài zhe yǎn jìng zhuó yǎn yú wèi lái"},
      {U"珍珠有嚼劲。", "zhēn zhū yǒu jiáo jìn"},
      {U"他一点也不大方，可以便宜行事，阳光晃眼。",
       "tā yì diǎn yě bú dà fang kě yǐ biàn yí xíng shì yáng guāng huǎng "
       "yǎn"},
      // 中间 before 隔 is no 间隔; 转 zhuàn turning round.
      {U"我们中间隔着一条河，风车转个不停，机器转得很快。",
       "wǒ men zhōng jiān gé zhe yì tiáo hé fēng chē zhuàn gè bù tíng jī qì "
       "zhuàn de hěn kuài"},
  };
  ExpectSpoken(cases, {true, true});
}

// Without the options no syllable is light and 一, 不 keep their tones;
// the listed words still decide readings (差 chà).
TEST(ChooserTest, LightTonesAreAnOption) {
  const std::u32string line = U"朋友们看不见差不多的孩子，看一看妈妈。";
  for (const ChooseOptions& options :
       {ChooseOptions{}, ChooseOptions{true, false}}) {
    const std::vector<ReadingChoice> out = ChooseLine(line, options);
    for (std::size_t i = 0; i < line.size(); ++i) {
      EXPECT_NE(out[i].tone, 5) << i;
      if (!options.toneChange) {
        EXPECT_EQ(out[i].tone, 0) << i;
      }
    }
  }
  EXPECT_EQ(Spoken(line, {}),
            "péng yǒu men kàn bù jiàn chà bù duō de hái zǐ kàn yī kàn mā mā");
  // Light tones without the tone change leave 一 and 不 alone.
  EXPECT_EQ(Spoken(U"看不见朋友", {false, true}), "kàn bù jiàn péng you");
}

void ExpectSameChoices(std::span<const ReadingChoice> out,
                       std::span<const ReadingChoice> want) {
  ASSERT_EQ(out.size(), want.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].index, want[i].index) << i;
    EXPECT_EQ(out[i].source, want[i].source) << i;
    EXPECT_EQ(out[i].own, want[i].own) << i;
    EXPECT_EQ(out[i].tone, want[i].tone) << i;
  }
}

// A chooser over a table loaded at run time works out what the build lays
// out for the carried one (readings, polyphones, which characters it must
// visit): the same table must give the same choices, own words and light
// syllables included.
TEST(ChooserTest, ARunTimeTableChoosesAsTheCarriedOne) {
  DBList loaded;
  loaded.SetText(CarriedTableUtf16());
  const ReadingChooser chooser(loaded);
  const std::u32string_view kLines[] = {
      U"我的好朋友们在六安买了差不多三斤包子吗？",
      U"东西两边的人家，看不见孩子，看一看妈妈。",
      U"银行行长说得好，一个人不是不知道。",
  };
  for (const std::u32string_view line : kLines) {
    for (const ChooseOptions& options :
         {ChooseOptions{}, ChooseOptions{true, true},
          ChooseOptions{false, true}}) {
      std::vector<ReadingChoice> out(line.size());
      chooser.Choose(line, IdsOf(loaded, line), out, options);
      ExpectSameChoices(out, ChooseLine(line, options));
    }
  }
}

// Over the carried table the user's words are looked for only where the
// list's flags say one may start; over another table at every place. Both
// must find the same words.
TEST(ChooserTest, UserWordsAreFoundOverARunTimeTableAsOverTheCarriedOne) {
  DBList loaded;
  loaded.SetText(CarriedTableUtf16());
  const ReadingChooser chooser(loaded);
  const std::string list =
      "银行\tyín xíng\n曾国藩\tzēng guó fān\nT恤\ttī xù\n好朋友\thào péng "
      "yǒu\n";
  UserWords carriedWords(CarriedTable());
  carriedWords.Add(ParseUserWords(list).words);
  UserWords loadedWords(loaded);
  loadedWords.Add(ParseUserWords(list, loaded).words);
  ASSERT_FALSE(carriedWords.GroupFlags().empty());
  ASSERT_TRUE(loadedWords.GroupFlags().empty());
  const std::u32string line =
      U"曾国藩去银行买T恤，银行行长是我的好朋友。aT恤曾国";
  for (const bool lightTone : {false, true}) {
    ChooseOptions withCarried;
    withCarried.lightTone = lightTone;
    withCarried.userWords = &carriedWords;
    ChooseOptions withLoaded = withCarried;
    withLoaded.userWords = &loadedWords;
    const std::vector<ReadingChoice> carried = ChooseLine(line, withCarried);
    std::vector<ReadingChoice> out(line.size());
    chooser.Choose(line, IdsOf(loaded, line), out, withLoaded);
    ExpectSameChoices(out, carried);
    // 银行 as the list reads it: xíng, the table's second reading.
    EXPECT_EQ(carried[5].source, ChoiceSource::kEvidence);
    EXPECT_EQ(CarriedTable().ReadingsOf(line[5])[carried[5].index], u"xíng");
  }
}

TEST(ChooserTest, ChoiceIsAlwaysOneOfTheCharactersOwnReadings) {
  const std::u32string line = U"和中行长了得地的着还重朝乐便觉";
  const std::vector<ReadingChoice> out = ChooseLine(line);
  for (std::size_t i = 0; i < line.size(); ++i) {
    EXPECT_LT(out[i].index, CarriedTable().ReadingsOf(line[i]).Count()) << i;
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
  // counts) says so, one with few counts (晕: 19) or a close second (扇 shàn
  // 19, shān 15) does not.
  const struct {
    std::u32string alone;
    ChoiceSource source;
  } defaults[] = {
      {U"晕", ChoiceSource::kFallback},
      {U"扇", ChoiceSource::kFallback},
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
      U"能统一全国的，第一次他长得很高。朋友们的东西在这个地方，孩子们看不见"
      U"码头的石头，妈妈说你等等我，大学学习差不多，看一看丽水的大学生。";
  const std::vector<std::uint32_t> ids = IdsOf(CarriedTable(), line);
  const ChooseOptions toneChange{true, true};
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
      U"子",
      U"孩子",
      U"爸爸",
      U"看不",
      U"东西",
      U"吗",
      std::u32string(40, U'看'),
  };
  for (const std::u32string& line : lines) {
    for (int o = 0; o < 4; ++o) {
      const std::vector<ReadingChoice> out =
          ChooseLine(line, {(o & 1) != 0, (o & 2) != 0});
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
  CarriedChooser().Choose(yi, bad, toned, {true, true});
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

// RuleIndex and SettledIndex answer as Choose follows: the cross-validation
// of the training reads them, so a rule that stops firing there, or fires at
// the wrong place, shows here. SettledIndex: what holds over any word (a
// surname starting a name, the overriding rules); RuleIndex: the rules
// followed where no word gives a reading.
TEST(ChooserTest, RuleAndSettledIndexSayWhatChooseFollows) {
  const struct {
    bool settled;  // SettledIndex, else RuleIndex
    std::u32string_view line;
    std::size_t at;
    std::string_view reading;  // empty: nothing fires
  } cases[] = {
      {false, U"他姓曾。", 2, "zēng"},    {false, U"你得去。", 1, "děi"},
      {false, U"跑得很快。", 1, "de"},    {false, U"慢慢地走。", 2, "de"},
      {false, U"曾经来过。", 0, ""},      {false, U"行长。", 0, ""},
      {false, U"你得去。", 0, ""},        {false, U"姓", 5, ""},
      {true, U"朴成勇来了。", 0, "piáo"}, {true, U"武康路40弄。", 5, "lòng"},
      {true, U"一切都会好。", 2, "dōu"},  {true, U"成都会展。", 1, ""},
      {true, U"别弄坏了。", 1, ""},       {true, U"朴素。", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(std::u16string(c.line.begin(), c.line.end())));
    const int k = c.settled ? CarriedChooser().SettledIndex(c.line, c.at)
                            : CarriedChooser().RuleIndex(c.line, c.at);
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
