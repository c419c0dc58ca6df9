#include "choice/ReadingChooser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "choice/ChoiceHash.h"
#include "choice/OwnWords.h"
#include "choice/Syllables.h"
#include "choice/UserWords.h"
#include "pinyin/Tones.h"

namespace lanterwick {
namespace {

// The carried data, laid out by the build from choice/data/.
#include "ChoiceData.inc"

// What the word a polyphone sits in says about its reading, besides an index.
constexpr unsigned kNoReading = 0xF;  // one character, or no word data
constexpr unsigned kInWord = 0xE;     // a longer word that does not say

// Candidate features shared by all characters; see gen_choice.py.
enum Global { kGWord, kGDefault, kGFirst, kGDefaultInWord };

constexpr char32_t kEdge = 0x110000;  // beyond the line

bool IsHan(char32_t cp) {
  return (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF);
}

using choice::FeatureHash;
using choice::FindSlot;
using choice::kWordHashStart;
using choice::WordHashStep;

// Entry + 1 of the word whose hash is h, 0 when there is none. Words are
// known by their hash alone.
std::uint32_t FindWord(std::uint64_t h) {
  return FindSlot<kWordSlotBits>(kWordSlots, h);
}

// Weights of one feature, one per reading, or an empty span.
std::span<const std::int16_t> Weights(std::uint64_t key) {
  const std::uint32_t e = FindSlot<kFeatureSlotBits>(kFeatureSlots, key);
  if (e == 0) return {};
  return {kWeights + kFeatureStart[e - 1], kWeights + kFeatureStart[e]};
}

bool MayStartWord(char32_t a, char32_t b) {
  const std::uint32_t h = choice::PairSlot(a, b);
  return (kPairSet[h >> 6] >> (h & 63)) & 1;
}

bool In(std::u16string_view set, char32_t cp) {
  return cp <= 0xFFFF && cp != 0 &&
         set.find(static_cast<char16_t>(cp)) != std::u16string_view::npos;
}

// Whether a, b are one of the two-character words `pairs` lists back to
// back (u"语文数学").
bool PairIn(std::u16string_view pairs, char32_t a, char32_t b) {
  for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
    if (a == pairs[k] && b == pairs[k + 1]) return true;
  return false;
}

// Whether one of `any` is among the up to six Han characters just before
// p, in the same run of Han text (把 in 把垃圾倒掉, 以 in 以他为榜样).
bool ShortlyAfter(std::span<const char32_t> cps, std::size_t p,
                  std::u16string_view any) {
  for (std::size_t k = 1; k <= 6 && k <= p && IsHan(cps[p - k]); ++k)
    if (In(any, cps[p - k])) return true;
  return false;
}

// Whether one of `any` is among the up to six Han characters just after p
// (包 in 背着一个大背包).
bool ShortlyBefore(std::span<const char32_t> cps, std::size_t p,
                   std::u16string_view any) {
  for (std::size_t k = 1; k <= 6 && p + k < cps.size() && IsHan(cps[p + k]);
       ++k)
    if (In(any, cps[p + k])) return true;
  return false;
}

constexpr std::u16string_view kDegree = u"很太更最挺真越较好极特蛮";

// A word light in one meaning only (东西 dōng xi, a thing): whether its
// context calls for its other, full reading (东西 dōng xī, east and west).
bool OtherMeaning(std::u16string_view word, std::span<const char32_t> cps,
                  std::size_t at) {
  const std::size_t end = at + word.size();
  const char32_t prev = at > 0 ? cps[at - 1] : 0;
  const char32_t prev2 = at > 1 ? cps[at - 2] : 0;
  const char32_t next = end < cps.size() ? cps[end] : 0;
  const bool degree = In(kDegree, prev) || prev == U'不';
  if (word == u"东西")  // 东西两边, 东西长五公里, 东西方向, 东西南北
    return In(u"南北两向方部长宽走横贯各双之间侧城欧文", next);
  if (word == u"地方")  // 地方政府, 中央和地方
    return In(u"政性法财税官病戏志保党军武立级特", next) || prev == U'央' ||
           (In(u"和与及同", prev) && prev2 == U'央');
  if (word == u"多少")  // 多少有点, 多少会
    return In(u"有会带还也能受些懂知", next);
  if (word == u"大方") return prev == U'笑' || next == U'之';
  if (word == u"身上") return next == U'衣';  // 游子身上衣
  // 同勾当三班院: an old office, to manage.
  if (word == u"勾当") return In(u"同管提及", prev) || In(u"公三官", next);
  if (word == u"难为") return next == U'水';  // 曾经沧海难为水
  if (word == u"人家")                        // 几户人家, 穷人家
    return In(u"户几百千万穷富庄农", prev) || next == U'户';
  if (word == u"兄弟") return !In(u"小老", prev);
  if (word == u"把手")  // 把手机放下, 把手伸出来; not 门把手
    return !In(u"门车刀锅壶杯柜箱椅", prev) &&
           In(u"机表指套续里心掌臂脚术腕工势背伸举放洗", next);
  if (word == u"大意")  // 太大意了 (careless); 文章的大意 (gist)
    return !(degree || In(u"粗别可疏马过", prev) || next == U'了');
  if (word == u"实在")  // 很实在, 实在人 (honest); 实在太好 (really)
    return !(In(kDegree, prev) || next == U'人');
  // 地道战, 挖地道: a tunnel; 一口地道的北京话, 很地道: authentic.
  if (word == u"地道")
    return !degree && (In(u"战里口内中下", next) || In(u"挖修钻进条", prev));
  if (word == u"精神" || word == u"自在") return !degree;
  if (word == u"温和") return true;
  return false;
}

bool IsNumeral(char32_t cp) {
  return In(u"〇零一二两三四五六七八九十百千万亿", cp);
}

// Where grammar decides and the labelled sentences (mostly encyclopaedia
// text) say little: the reading a rule gives a polyphone that no word
// covers, or an empty view.
std::u16string_view Rule(std::span<const char32_t> cps, std::size_t p) {
  const char32_t c = cps[p];
  const char32_t prev = p > 0 ? cps[p - 1] : 0;
  const char32_t prev2 = p > 1 ? cps[p - 2] : 0;
  const char32_t next = p + 1 < cps.size() ? cps[p + 1] : 0;
  const char32_t next2 = p + 2 < cps.size() ? cps[p + 2] : 0;
  switch (c) {
    case U'得': {
      // 得，又白跑一趟: "well", a word of its own.
      if (!IsHan(prev) && In(u"，！。", next)) return u"dé";
      // ，得之若惊, 得失, 得益于, 得其所: gained, at a clause's start too.
      if (!IsHan(prev) && In(u"失之善信趣其所益利", next)) return u"dé";
      constexpr std::u16string_view kSubject =
          u"我你他她您们咱就还也都总只必又可倒并该事";
      constexpr std::u16string_view kVerb =
          u"去走把先再赶给做说跟和花靠等上回看写想学买找用吃喝问请让交留"
          u"注准马完自穿休练读睡带处开从长加精";
      // 明天得早起, 每天得: a day, then "must".
      const bool subject =
          In(kSubject, prev) || (prev == U'天' && In(u"明今后每", prev2)) ||
          (prev == U'晚' && In(u"今明每", prev2)) ||
          // 估计得等半天
          PairIn(u"估计恐怕看来大概也许可能周末以后下次", prev2, prev);
      // 你得好好学习, 你得多喝水, 你得小心, 你得快点: "must", although
      // 好, 多, 小 and 快 follow as in 做得好, 好得多, 快得很.
      const char32_t next3 = p + 3 < cps.size() ? cps[p + 3] : 0;
      // 这个病得慢慢调养: "must" whatever comes before, as a verb follows.
      if (next == U'慢' && next2 == U'慢' &&
          (In(kVerb, next3) || In(u"来调适养恢", next3)))
        return u"děi";
      // 出门得有人陪着: "must".
      if (next == U'有' && next2 == U'人' && IsHan(prev)) return u"děi";
      // 也得重视, 得注意: "must" before a verb of two characters.
      if ((subject || !IsHan(prev)) &&
          PairIn(u"重视注意考虑小心准备", next, next2))
        return u"děi";
      // ，得少吃盐: at the start of a clause too.
      if ((subject || !IsHan(prev)) && In(u"多少", next) && In(kVerb, next2))
        return u"děi";
      if (subject && ((next == U'好' && next2 == U'好') ||
                      (next == U'慢' && next2 == U'慢') ||
                      (In(u"早快", next) && In(u"点起些", next2)) ||
                      (next == U'小' && next2 == U'心'))) {
        return u"děi";
      }
      if (In(u"很更太非十挺真越好多不满够快慢早晚清高低大小远近少乱直飞",
             next)) {
        return u"de";
      }
      if (subject && In(kVerb, next)) return u"děi";
      // 吃得完, 听得懂, 搬得动, 记得住: a complement follows.
      if (In(u"安焉何岂", prev)) break;  // 安得: how could
      // 数得过来, 信得过, 打得过: can (not 得过奖).
      if (In(u"完懂动住见厉又通比", next) ||
          (next == U'过' && In(u"数比信打说跑斗赢对靠算", prev)) ||
          (next == U'了' && In(u"受办走吃喝做去来干用管少跑搬拿", prev)) ||
          (next == U'着' && In(u"找睡摸够用犯数靠", prev)))
        return u"de";
      // 得赶快走: "must" at the start of a clause.
      if (!IsHan(prev) && In(kVerb, next)) return u"děi";
      // 说得对, 写得特别好, 紧张得睡不着: after a verb or an adjective, as a
      // complement starts; not 彼得格勒, 得释.
      if (IsHan(prev) && !subject &&
          In(u"对错有特相挺那这像跟也都还浑满整直连发头眼心两干睡哭笑喘跳叫怎"
             u"想",
             next))
        return u"de";
      break;
    }
    case U'差':
      // 很差, 变差; 差五分八点, 差一点: short of.
      if (In(kDegree, prev) || prev == U'变' || IsNumeral(next)) return u"chà";
      break;
    case U'累':
      // 有点累, 有点儿累: tired.
      // 累得满头大汗: tired; not 积累得.
      if (In(kDegree, prev) || In(u"又不得点儿怕", prev) ||
          In(u"了死坏着", next) ||
          // 累不累
          (next == U'不' && next2 == U'累') ||
          (prev == U'不' && prev2 == U'累') ||
          (next == U'得' && !In(u"积连牵拖日", prev))) {
        return u"lèi";
      }
      break;
    case U'长':
      if (In(kDegree, prev)) return u"cháng";
      if (In(u"得大出满胖成高壮", next)) return u"zhǎng";
      // 吃一堑长一智, 多长个心眼: gained.
      if ((next == U'一' && next2 == U'智') ||
          (next == U'个' && next2 == U'心'))
        return u"zhǎng";
      // 伤口还没长好: healed.
      if (next == U'好' && (prev == U'没' || ShortlyAfter(cps, p, u"伤")))
        return u"zhǎng";
      // 长了不少见识, 长了很多: grew.
      if (next == U'了' && p + 2 < cps.size() && In(u"不很", cps[p + 2]))
        return u"zhǎng";
      break;
    case U'地':
      // 慢慢地, 突然地; 大声地, 努力地, 认真地, 不停地, 高兴地 ...
      if (prev != 0 &&
          (prev == prev2 || In(u"然声力真断停般样情意兴序烈静", prev)))
        return u"de";
      break;
    case U'藏':
      // 藏在门后, 藏着, 藏起来: hidden, not Tibet or a treasury.
      if (In(u"在着了起进到入于", next)) return u"cáng";
      break;
    case U'了':
      if (prev == U'不' && next != U'了' && next != U'之') return u"liǎo";
      // 走得了, 吃得了: can; not 他得了冠军.
      if (prev == U'得' && In(u"受办走吃喝做去来干用管少跑搬拿", prev2))
        return u"liǎo";
      break;
    case U'还': {
      // 明天还你, 还他吧: give back; not 还你的 … (still).
      if (In(u"你我他她您", next) &&
          (!IsHan(next2) || In(u"钱吧了书本笔车伞", next2)))
        return u"huán";
      // 书要按时还。: ending a clause, it gives back; "still" needs a verb.
      if (IsHan(prev) && !IsHan(next) && next < 0x20000) return u"huán";
      if (In(u"钱债款账", next) ||
          (In(u"了清完", next) && In(u"钱债款账", next2))) {
        return u"huán";
      }
      // 把钱都还上了: repaid; not 还上学.
      if (next == U'上' && !In(u"学班网课", next2) &&
          ShortlyAfter(cps, p, u"钱债款"))
        return u"huán";
      break;
    }
    case U'重':
      if (In(kDegree, prev)) return u"zhòng";
      break;
    case U'为':
      if (In(u"你我他她它您", next)) return u"wèi";
      break;
    case U'背':
      // 背在身后, 背在肩上: carried.
      if (next == U'在' && In(u"身肩背", next2)) return u"bēi";
      // 背着书包, 背起孩子, 背书包: carried (not 背书, 背着手).
      if ((In(u"着起上", next) && In(u"书孩行枪筐篓袋娃柴箱包背", next2)) ||
          (next == U'书' && next2 == U'包'))
        return u"bēi";
      // 背得动, 背不动: carried.
      if (In(u"得不", next) && In(u"动起", next2)) return u"bēi";
      // 背回屋里, 背着一个大背包: carried.
      if (next == U'回' || (next == U'着' && ShortlyBefore(cps, p, u"包")))
        return u"bēi";
      break;
    case U'薄':
      // 很薄, 太薄: thin.
      if (In(kDegree, prev) || next == U'薄' || prev == U'薄') return u"báo";
      break;
    case U'调':
      // 甜度可以调: adjusted, ending a clause.
      if (In(u"以能再", prev) && !IsHan(next) && next < 0x20000) return u"tiáo";
      // 调得太低, 调至静音: adjusted (not 调至北京).
      if (next == U'得' ||
          (next == U'至' && (next2 == U'最' || ShortlyBefore(cps, p, u"音档"))))
        return u"tiáo";
      // 调一下音量, 调高温度: adjusted (not 调一下班, 调走).
      if ((next == U'一' && next2 == U'下') ||
          In(u"高低大小亮暗快慢准好成", next))
        return u"tiáo";
      break;
    case U'冲':
      // 说话很冲, 味道太冲: blunt, strong.
      // 说话冲得很, 说话有点冲: blunt; 冲着他: facing.
      if (next == U'着') return u"chòng";
      if ((In(kDegree, prev) && !IsHan(next)) ||
          (prev == U'话' && (next == U'得' || !IsHan(next))) ||
          ((prev == U'点' || (prev == U'儿' && prev2 == U'点')) &&
           !IsHan(next)))
        return u"chòng";
      break;
    case U'教':
      // 教我们数学, 教他: teach.
      if (In(u"你我他她您", next) || PairIn(u"大家孩子学生", next, next2))
        return u"jiāo";
      // 教了三十年: taught; not 受教了, 请教了.
      if (next == U'了' && !In(u"受请指领赐求", prev)) return u"jiāo";
      // 一教就会: as soon as taught.
      if (prev == U'一' && next == U'就') return u"jiāo";
      // 教语文, 教英语: to teach a subject.
      if (PairIn(u"语文数学英语物理化学历史地理音乐美术体育生物政治", next,
                 next2))
        return u"jiāo";
      break;
    case U'种':
      // 在种玉米, 要种树: to plant; not 这种, 那种.
      if (In(u"在要去会想爱", prev) && IsHan(next) && !In(u"类子族", next))
        return u"zhòng";
      // 田里种麦子: before a crop, not as a measure word (这种花).
      if (In(u"麦稻菜瓜豆花树粮棉", next) && IsHan(prev) && !IsNumeral(prev) &&
          !In(u"这那哪各某几多同每此该本何品", prev))
        return u"zhòng";
      break;
    case U'挑':
      // 挑水, 挑几个, 挑担子: to carry or pick; not 挑战, 挑拨, 挑起.
      if (!In(u"战拨衅起逗动明灯唆大梁", next) && prev != U'灯') return u"tiāo";
      break;
    case U'血':
      // 流了很多血, 满身是血, 一滴血: alone in speech, xiě (not 血液, 流血,
      // nor 的血 in writing).
      if (In(u"多点身是滴摊口些", prev) && (!IsHan(next) || next == U'了'))
        return u"xiě";
      break;
    case U'撒':
      // 撒上少量的糖, 撒在湖里, 撒满: scattered (not 撒谎, 撒网).
      if (In(u"上在满进入落些点盐种遍葱一", next)) return u"sǎ";
      break;
    case U'缝':
      // 一道缝, 门缝: a crack.
      if ((In(u"道条个", prev) && !IsHan(next)) || In(u"门墙裂", prev))
        return u"fèng";
      break;
    case U'磨':
      // 磨成粉, 磨豆浆, 磨面: ground.
      if (In(u"面浆豆", next) || (next == U'成' && In(u"粉面浆末", next2)))
        return u"mò";
      break;
    case U'涨':
      // 脸涨得通红: flushed.
      if (prev == U'脸' || (next == U'得' && In(u"通满发", next2)) ||
          next == U'红')
        return u"zhàng";
      break;
    case U'处':
      // 处得来, 处不来, 处得很好: get along.
      if (In(u"得不", next) && (next2 == U'来' || next2 == U'很'))
        return u"chǔ";
      break;
    case U'扎':
      // 扎成马尾, 扎辫子, 把头发扎起来: tied.
      if (In(u"成起辫好紧上", next) ||
          (next == U'着' && ShortlyBefore(cps, p, u"辫")) ||
          (ShortlyAfter(cps, p, u"把") && ShortlyAfter(cps, p, u"发")))
        return u"zā";
      break;
    case U'喝':
      // To drink, but for 喝彩, 喝令, 喝道, 大喝一声.
      if (!In(u"彩令道斥问", next) && !In(u"吆大断", prev)) return u"hē";
      break;
    case U'转':
      // 转个不停, 转得很快: turning round.
      if ((next == U'个' && next2 == U'不') ||
          (next == U'得' && In(u"很飞快慢真", next2)))
        return u"zhuàn";
      break;
    case U'待':
      // 待着, 待在家里, 待了两天, 待多久, 待一会儿: to stay; not 待人.
      if (In(u"着在多住不下", next) ||
          (next == U'了' && (IsNumeral(next2) || In(u"几半很好", next2))) ||
          (next == U'一' && In(u"会下天阵", next2)))
        return u"dāi";
      break;
    case U'划':
      // 划破, 划伤, 划几刀: cut; not 划线, 计划.
      if (In(u"破伤", next) || (In(u"几一两", next) && next2 == U'刀') ||
          (next == U'了' && In(u"几一两", next2) && p + 3 < cps.size() &&
           cps[p + 3] == U'刀'))
        return u"huá";
      break;
    case U'糊':
      // 容易糊, 饭糊了: burnt.
      if ((In(u"易会要都别", prev) && !IsHan(next) && next < 0x20000) ||
          (next == U'了' && In(u"锅饭粥菜", prev)))
        return u"hú";
      break;
    case U'看':
      // 帮你看孩子, 在家看孩子: minding (not 去看孩子, a visit).
      if (((next == U'孩' && next2 == U'子') ||
           (next == U'一' && next2 == U'下' && ShortlyBefore(cps, p, u"孩"))) &&
          (ShortlyAfter(cps, p, u"帮替") || prev == U'家'))
        return u"kān";
      break;
    case U'系':
      // 系上, 系围裙, 系鞋带: tied (not 中文系上课).
      if (In(u"围鞋领扣腰", next) ||
          (In(u"上好紧", next) && !In(u"文学理工科院语史化体", prev)))
        return u"jì";
      break;
    case U'剥':
      // 剥掉皮, 剥花生: peeled (not 剥削, 剥夺).
      if (In(u"掉开皮了壳花橘蒜下", next)) return u"bāo";
      break;
    case U'脏':
      // 弄脏了, 脏的, 很脏: dirty (not 心脏).
      if (In(kDegree, prev) || In(u"弄搞", prev) || In(u"的了兮衣水东", next))
        return u"zāng";
      break;
    case U'折':
      // 折了本: lost money.
      if (next == U'了' && next2 == U'本') return u"shé";
      break;
    case U'晃':
      // 阳光晃得睁不开眼: dazzled.
      if (next == U'得' &&
          (ShortlyAfter(cps, p, u"光") || ShortlyBefore(cps, p, u"眼")))
        return u"huǎng";
      break;
    case U'发':
      // 理个发, 剪个发: hair.
      if (prev == U'个' && In(u"理剪", prev2)) return u"fà";
      break;
    case U'量':
      // 量一下体温, 量一次: to measure (商量一下 is a word of its own).
      if (next == U'一' && In(u"下次", next2)) return u"liáng";
      break;
    case U'哪':
      // 天哪！: the particle, light.
      if (prev == U'天' && !IsHan(next) && next < 0x20000) return u"na";
      break;
    case U'数':
      // 数了数, 数一数, 再数一遍: counted.
      // 帮人数钱: counted the money.
      // 数他最小: counted among.
      if (In(u"你我他她", next) && next2 == U'最') return u"shǔ";
      // 数得清, 数钱数得很快: counted (not 人数得到, a word).
      if (In(u"了着过钱", next) || (In(u"了一", prev) && prev2 == U'数') ||
          (next == U'得' && next2 != U'到') ||
          (next == U'一' && In(u"数遍下", next2))) {
        return u"shǔ";
      }
      break;
    default:
      break;
  }
  return {};
}

// Where the context settles a reading whatever the word data says (一切都会
// is not 都会 dūhuì, a city): the reading, or an empty view.
[[gnu::always_inline]] inline std::u16string_view Override(
    std::span<const char32_t> cps, std::size_t p) {
  const char32_t c = cps[p];
  const char32_t prev = p > 0 ? cps[p - 1] : 0;
  const char32_t prev2 = p > 1 ? cps[p - 2] : 0;
  const char32_t next = p + 1 < cps.size() ? cps[p + 1] : 0;
  const char32_t next2 = p + 2 < cps.size() ? cps[p + 2] : 0;
  switch (c) {
    case U'呢':
      // 在种花呢: the particle ending a clause, not 花呢 (tweed).
      if (prev == U'花' && !IsHan(next) && next < 0x20000) return u"ne";
      break;
    case U'没':
      // 水没过米: covered.
      if (next == U'过' && ShortlyAfter(cps, p, u"水")) return u"mò";
      // 没收到: not received, not 没收 (confiscated).
      if (next == U'收' && next2 == U'到') return u"méi";
      break;
    case U'数':
      // 帮人数钱, 钱数得很快: counted, across the words 人数 and 钱数.
      if ((prev == U'人' && next == U'钱') ||
          (next == U'得' && In(u"很清过着真太", next2)))
        return u"shǔ";
      break;
    case U'都':
      // 一切都会好的, 我们都是: "all", not the capital (首都, 成都).
      if (In(u"会是要有在能很不没可也还已就得", next) &&
          !In(u"首成国古京故建定迁大帝陪", prev))
        return u"dōu";
      break;
    case U'只':
      // 两只狗, 那只猴子: a measure word; not 这只是, 那只有.
      if ((IsNumeral(prev) || In(u"这那哪几每半", prev)) && IsHan(next) &&
          !In(u"是有要能好会不需管得", next))
        return u"zhī";
      // 一只只蝴蝶: the measure word said twice.
      if (prev == U'只' && prev2 == U'一') return u"zhī";
      break;
    case U'铺':
      // 像铺了一层银子, 铺着地毯: spread; not 床铺, 店铺.
      if (In(u"了着满上在开好成", next) && !In(u"床店商卧当药饭肉", prev))
        return u"pū";
      break;
    case U'倒':
      // 摔倒, 碰倒, 吹倒: made to fall.
      if (In(u"摔跌打推绊晕病累压扳击撞踢碰吹砍弄扑掀吓", prev)) return u"dǎo";
      // 倒入少许油, 倒出来: poured.
      if (In(u"水茶酒是杯碗壶盆入", next) || (next == U'进' && prev == U'车') ||
          (IsNumeral(next) && In(u"杯碗壶盆", next2)))
        return u"dào";  // 倒水, 倒杯茶, 倒是
      // 倒一点儿油, 水倒在了桌上: poured; 骑车倒还行: though.
      if ((next == U'一' && In(u"点些杯碗", next2)) ||
          (next == U'在' && ShortlyAfter(cps, p, u"水茶酒油")) ||
          In(u"还也挺真", next))
        return u"dào";
      // 又倒了一杯茶: poured.
      if (next == U'了' && IsNumeral(next2) && p + 3 < cps.size() &&
          In(u"杯碗壶盆", cps[p + 3]))
        return u"dào";
      // 把垃圾倒掉, 把茶倒进杯里, 把瓶子倒过来: poured out, turned over.
      if ((In(u"掉进在满入出回给上下到了过", next) || !IsHan(next)) &&
          ShortlyAfter(cps, p, u"把"))
        return u"dào";
      // 你倒说说看, 他倒挺高兴: on the contrary, after a person.
      if (In(u"你我他她您们", prev) && In(u"说挺很不也还蛮想要会", next))
        return u"dào";
      break;
    case U'干':
      // 花都快干死了: dried up; 什么都没干: done.
      if (next == U'死' && ShortlyAfter(cps, p, u"花草")) return u"gān";
      if (prev == U'没' && ShortlyAfter(cps, p, u"么")) return u"gàn";
      // 换一身干的, 吃点儿干的: dry.
      if (next == U'的' && In(u"身件些儿", prev)) return u"gān";
      // 容易干, 别干站着, 干等: dry, idly.
      if ((prev == U'易' && !IsHan(next) && next < 0x20000) ||
          In(u"站等瞪", next))
        return u"gān";
      // 干什么, 干活, 干哪一行, 是他干的: to do.
      // 别再干了, 不干了, 干了一辈子: to do, to go on with.
      // 先干了再说, 说干就干: to do.
      if ((In(u"先再别要想肯敢能会不", prev) && In(u"了吧吗", next)) ||
          (prev == U'就' && prev2 == U'干') ||
          (next == U'了' && (In(u"半几好多", next2) || IsNumeral(next2))) ||
          In(u"活什嘛吗啥哪", next) ||
          (In(u"他她我你谁", prev) && next == U'的'))
        return u"gàn";
      break;
    case U'为': {
      if (next == U'人' && next2 == U'民') return u"wèi";  // 为人民服务
      // 没有为自己辩护, 工人为我们修路: not 有为 or 人为 (promising,
      // man-made) before someone it is done for.
      if (In(u"有人", prev) &&
          (In(u"你我他她它您", next) || PairIn(u"自己大家", next, next2)))
        return u"wèi";
      // 为大家服务, 为国争光: for someone's sake, not "as".
      constexpr std::u16string_view kFor =
          u"大家国家社会群众孩子公司自己别人他人顾客读者乘客老人学生大伙"
          u"祖国子女父母朋友百姓患者病人客户用户集体当地";
      // 为缓解交通压力, 为确保安全: in order to, starting a clause.
      if (!IsHan(prev) &&
          PairIn(u"缓解保障提高促进确保解决满足防止加强推动改善方便减少避免落实"
                 u"应对推进实现丰富",
                 next, next2))
        return u"wèi";
      // 可为当地增加税收: for (but 大有可为).
      if (prev == U'可' && PairIn(u"当地国家社会企业", next, next2))
        return u"wèi";
      // Not inside a word ending in 为 (成为, 作为, 身为).
      if (In(u"成作认以称视选评改分变转列定身行因较更最极尤颇甚大人有无难何名"
             u"誉可广奉拜封沦化敢互乃即皆",
             prev))
        break;
      if (PairIn(kFor, next, next2)) return u"wèi";
      if (!IsHan(prev) && next == U'国') return u"wèi";
      // 为这件事, 为那些人: for the sake of.
      if (In(u"这那此", next) && In(u"件个些种次点", next2)) return u"wèi";
      // 为受灾群众捐款, 为班级争光: what is done for them follows (not
      // 以他为榜样).
      constexpr std::u16string_view kDoneFor =
          u"服务捐款操心担心高兴骄傲鼓掌工作争光效力着想加油祝福祈祷提供"
          u"准备出力奋斗奔波奔忙忙碌发愁烦恼伤心感动自豪付出牺牲操劳"
          u"赢得带来点赞争取献上送上";
      if (ShortlyAfter(cps, p, u"以")) break;
      // 目的为帮助: the aim is to.
      if (PairIn(u"目的宗旨任务原则方针意图用意", prev2, prev)) break;
      for (std::size_t k = p + 2; k + 1 < cps.size() && k <= p + 8; ++k) {
        if (!IsHan(cps[k]) || !IsHan(cps[k + 1])) break;
        if (PairIn(kDoneFor, cps[k], cps[k + 1])) return u"wèi";
      }
      break;
    }
    case U'落':
      // 树叶都落了, 花落了, 一片片落下来: fell.
      if (ShortlyAfter(cps, p, u"叶") || prev == U'花' ||
          (next == U'下' && In(u"来去", next2)))
        return u"luò";
      // 把作业落在家里, 把钥匙落下了: left behind.
      if (ShortlyAfter(cps, p, u"把") && In(u"在家下了", next)) return u"là";
      break;
    case U'空':
      // 趁着空儿: free time.
      if (next == U'儿') return u"kòng";
      // 有空的话, 没空: free time; not 有空气, 没空调.
      if (In(u"有没", prev) &&
          (!IsHan(next) || In(u"的吗了呢吧就再来去和陪", next)) &&
          !(next == U'的' && In(u"人东西地房座位", next2)))
        return u"kòng";
      break;
    case U'的':
      // 我们的哥哥: the particle, not 的哥 (a cab driver).
      if (next == U'哥' && next2 == U'哥') return u"de";
      // 项目的, 题目的: the noun's 的, not 目的 (aim).
      if (prev == U'目' &&
          In(u"项题节科数书条账栏剧面名盲曲纲要细眉耳醒注夺悦瞩", prev2))
        return u"de";
      // 您拨打的电话: the particle, not 打的 (took a taxi).
      if (prev == U'打' && prev2 == U'拨') return u"de";
      break;
    case U'长':
      // 越长越像, 越长越高: grew.
      if (prev == U'越' && next == U'越' && In(u"像高大漂胖壮帅美", next2))
        return u"zhǎng";
      // 排长队: a long queue, not 排长 (a platoon leader).
      if (prev == U'排' && next == U'队') return u"cháng";
      break;
    case U'调':
      // 利率上调, 价格下调: adjusted (not 上调 to a post above).
      if (In(u"上下", prev) &&
          (ShortlyAfter(cps, p, u"价率息费") || In(u"幅个", next) ||
           // 上调至3000元: to an amount.
           (next == U'至' &&
            (!IsHan(next2) || IsNumeral(next2) || next2 == U'每')) ||
           (IsNumeral(next) && In(u"百千万十", next2))))
        return u"tiáo";
      // 把声音调小: adjusted, not 音调 (pitch).
      if (prev == U'音' && prev2 == U'声' && In(u"高低大小", next))
        return u"tiáo";
      break;
    case U'和':
      // 面和好了, 和好的面, 面要和得软: kneaded; not 和好 (reconciled).
      if ((prev == U'面' && In(u"好得匀", next)) ||
          (next == U'好' && next2 == U'的' && p + 3 < cps.size() &&
           cps[p + 3] == U'面') ||
          (next == U'得' && ShortlyAfter(cps, p, u"面") &&
           In(u"软硬稀稠太很", next2)))
        return u"huó";
      // 我来和一首: to answer a poem.
      if (next == U'一' && next2 == U'首') return u"hè";
      break;
    case U'结':
      // 树结了果子, 结果子: to bear fruit; not 结果 (a result).
      if ((prev == U'树' && In(u"了满出", next)) ||
          (prev == U'树' && next == U'的' && next2 == U'果') ||
          (next == U'满' && ShortlyBefore(cps, p, u"果枣桃")) ||
          (next == U'果' && next2 == U'子'))
        return u"jiē";
      break;
    case U'把':
      // 用刀把苹果削了: 把 takes the object, not 刀把 (a handle).
      if (prev == U'刀' && In(u"用拿", prev2) && IsHan(next)) return u"bǎ";
      // 出门把帽子戴上: not 门把 (a handle).
      if (prev == U'门' && prev2 == U'出' && IsHan(next)) return u"bǎ";
      break;
    case U'说':
      // 导游说: the guide said, not 游说 (lobbied).
      if (prev == U'游' && prev2 == U'导') return u"shuō";
      break;
    case U'当':
      // 正当理由, 正当权益: proper; not 正当 (just as) before a time.
      if (prev == U'正' && In(u"理权手防行职收途性利合经要防", next))
        return u"dàng";
      // 请于当日取回, 当日有效: that very day.
      if (next == U'日' && (In(u"于在即", prev) || In(u"有内取到起", next2)))
        return u"dàng";
      // 不值当: worth it.
      if (prev == U'值' && prev2 == U'不' && !IsHan(next)) return u"dàng";
      break;
    case U'重':
      if (next == U'庆') return u"chóng";  // 重庆, wherever the data cuts
      break;
    case U'累':
      // 真的累了: tired, where the model would hear 积累 (not 积累了).
      if (next == U'了' && !In(u"积连牵拖日", prev)) return u"lèi";
      break;
    case U'将':
      // 部门将依法追究, 标准将从七月起: will (not 大将, 老将 before a verb).
      if (In(u"依从在会被对把", next) &&
          !In(u"大上中少名猛武良主副老女干虎勇爱小健悍闯战骁", prev))
        return u"jiāng";
      break;
    case U'薄':
      // 薄薄的一层: thin, both halves.
      if (next == U'薄' || prev == U'薄') return u"báo";
      break;
    case U'嚼':
      // 嚼不动, 嚼口香糖: chewed, not 咀嚼.
      if (prev != U'咀' && In(u"不得着了一碎烂口东", next)) return u"jiáo";
      break;
    case U'塞':
      // 塞得满满的, 塞进书包: stuffed; not 堵塞, 边塞.
      if ((In(u"进满住到给了入", next) ||
           (next == U'得' && In(u"满太很紧鼓严好多", next2))) &&
          !In(u"堵阻闭梗栓边要关", prev))
        return u"sāi";
      // 鼻子塞了: stuffed up (鼻塞 is a word of its own).
      if (prev == U'子' && prev2 == U'鼻') return u"sāi";
      break;
    case U'得':
      // 紧张得手心出汗, 冻得手都红了: how, not 得手 (succeeded).
      if (next == U'手' && In(u"心脚都发直也冰", next2) && IsHan(prev))
        return u"de";
      // 开心得想哭: how, not 心得 (what one learned).
      if (prev == U'心' && In(u"开伤担放操小耐细热安甜恶伤痛", prev2) &&
          IsHan(next))
        return u"de";
      // 好得出奇, 好得出乎意料: how, not 得出 (arrived at).
      if (next == U'出' && In(u"乎奇", next2) && IsHan(prev)) return u"de";
      break;
    case U'还':
      // 还给我们做了一顿饭, 还给他打电话: also, not 还给 (gave back).
      if (next == U'给' && In(u"我你他她您", next2)) {
        std::size_t k = p + 3;
        if (k < cps.size() && cps[k] == U'们') ++k;
        if (k < cps.size() && In(u"做打买写讲带准发拿送煮炒倒找", cps[k]))
          return u"hái";
      }
      // 先把书还了, 该还了。: given back.
      if (next == U'了' &&
          (ShortlyAfter(cps, p, u"把") || (IsHan(prev) && !IsHan(next2))))
        return u"huán";
      break;
    case U'难':
      // 遭了难, 逃难, 受难: a disaster.
      if (In(u"遭逃罹", prev) || (prev == U'了' && In(u"遭受", prev2)))
        return u"nàn";
      break;
    case U'好':
      // 学习好, 身体好, ending a clause: good; not 爱好, 喜好.
      if (IsHan(prev) && !IsHan(next) && next < 0x20000 &&
          !In(u"爱嗜喜癖偏所同相交友讨", prev))
        return u"hǎo";
      break;
    case U'盛':
      // 盛饭, 盛得太满, 盛碗汤: ladled out; not 盛大, 茂盛.
      if ((In(u"饭汤粥菜得碗一出", next) ||
           (next == U'满' && next2 == U'了')) &&
          !In(u"丰茂旺强鼎昌兴全繁隆极", prev))
        return u"chéng";
      break;
    case U'扇':
      // 扇了扇风, 扇扇子: to fan.
      if ((In(u"了一", next) && next2 == U'扇') ||
          (next == U'个' && next2 == U'不') ||
          (In(u"了一", prev) && prev2 == U'扇') ||
          (next == U'扇' && next2 == U'子'))
        return u"shān";
      break;
    case U'了':
      // 证明了, 表明了: the verb's 了, not 明了 (clear), which the word data
      // would find there.
      if (prev == U'明' && In(u"证表声查注标阐指讲写说发申辨点", prev2))
        return u"le";
      break;
    case U'朝':
      // 朝九晚五: mornings.
      if (next == U'九' && next2 == U'晚') return u"zhāo";
      // 朝阳 the morning sun (朝阳升起, 早晨的朝阳), not the district or
      // facing the sun (朝阳区, 朝阳的房间).
      if (next == U'阳' && !In(u"区路门县市镇街花产", next2) &&
          (In(u"升照映洒初落", next2) || In(u"轮迎着晨早初", prev) ||
           (prev == U'的' && In(u"晨早", prev2))))
        return u"zhāo";
      break;
    case U'弄':
      // 武康路40弄: a lane in an address (Shanghai), after its number.
      if ((prev >= U'0' && prev <= U'9') || (prev >= U'０' && prev <= U'９'))
        return u"lòng";
      break;
    case U'谁':
      // The standard dictionary's spoken form; shuí is the variant.
      return u"shéi";
    case U'咋':
      // 咋办, 咋了: how; not 咋舌 (zé) nor 咋呼 (zhā), nor 羽咋 (a city).
      if (!In(u"舌呼市其", next) && prev != U'羽') return u"zǎ";
      break;
    case U'攒':
      // 攒钱, 攒了, 攒一点: to save up; not 攒尖, 人头攒动.
      if (In(u"钱了下着够点些一起", next)) return u"zǎn";
      break;
    case U'着':
      // 着了凉, 着了火: caught.
      if (next == U'了' && In(u"凉火急迷魔", next2)) return u"zháo";
      // 火着了, 火已经着了, 火没着: caught fire.
      if ((next == U'了' || (!IsHan(next) && next < 0x20000)) &&
          (prev == U'火' ||
           (In(u"没经已又都就快", prev) && ShortlyAfter(cps, p, u"火"))))
        return u"zháo";
      // 数着手指, 拿着手机, 空着手来, 拍着手: going on, not 着手 (set
      // about).
      // 吸引着数以百万计的: going on, not 着数 (a move).
      if (next == U'数' && next2 == U'以') return u"zhe";
      // 围着火堆, 烤着火: going on, not 着火 (on fire).
      if (next == U'火' && In(u"围烤看守对冒", prev)) return u"zhe";
      // 别摔着, 捡着钱了: reached (harm or luck).
      if ((prev2 == U'别' && IsHan(prev) && !IsHan(next) && next < 0x20000) ||
          (In(u"捡逮", prev) && (In(u"了钱", next) || !IsHan(next))))
        return u"zháo";
      // 闭着眼, 睁着眼: going on, not 着眼 (with a view to).
      if (next == U'眼' && In(u"闭睁眯瞪红含", prev)) return u"zhe";
      if (next == U'手' &&
          ((In(u"指心掌背腕臂里上机套表", next2) && IsHan(prev)) ||
           In(u"空拍挥摇搓握拉牵甩扬招举背叉", prev)))
        return u"zhe";
      // 你着什么急: worried.
      if (next == U'什' && next2 == U'么' && p + 3 < cps.size() &&
          cps[p + 3] == U'急')
        return u"zháo";
      // 睡不着, 找得着, 用不着: reached; not 不着边际, 不着痕迹.
      if (In(u"不得", prev) && IsHan(prev2) &&
          !In(u"边痕落陆手笔眼力想重", next))
        return u"zháo";
      break;
    case U'觉':
      // 睡了一觉, 一觉醒来, 睡个好觉: a sleep.
      if ((prev == U'一' && next != U'悟') ||
          (prev == U'好' && prev2 == U'个') || prev2 == U'睡' ||
          (prev == U'个' && prev2 == U'睡'))
        return u"jiào";
      break;
    case U'量':
      // 量了量, 量一量, 量体温: to measure.
      if ((In(u"了一", next) && next2 == U'量') ||
          (In(u"了一", prev) && prev2 == U'量') || In(u"体身血", next) ||
          (next == U'了' && In(u"体身血", next2)) ||
          (next == U'了' && next2 == U'一' && p + 3 < cps.size() &&
           cps[p + 3] == U'下'))
        return u"liáng";
      break;
    case U'场':
      // 一场大雨, 一场病: a spell of weather or illness.
      if ((IsNumeral(prev) || In(u"这那", prev)) &&
          (In(u"雨雪病", next) || (next == U'大' && In(u"雨雪病", next2))))
        return u"cháng";
      break;
    case U'中':
      // 中了大奖, 中了一枪: hit.
      if (next == U'了' && In(u"大奖头彩一枪弹毒计暑邪病", next2))
        return u"zhòng";
      // 投中了, 考中了, 彩票中了: hit, won.
      if ((In(u"投射猜押考", prev) && In(u"了过的", next)) ||
          (prev == U'票' && next == U'了'))
        return u"zhòng";
      break;
    case U'行':
      // 干哪一行, 这一行; 三行字: a trade, a row.
      if ((prev == U'一' && In(u"哪这那每", prev2)) ||
          (IsNumeral(prev) && next == U'字'))
        return u"háng";
      // 我们一行五人: a party travelling.
      if (prev == U'一' && IsNumeral(next) && next2 == U'人') return u"xíng";
      break;
    case U'曾':
      // 曾老师, 曾先生: the surname before a title.
      if (In(u"老先女同总经医教主阿", next) &&
          In(u"师生士学理经生授任姨", next2))
        return u"zēng";
      break;
    case U'卷':
      // 一卷纸, 这卷胶带: a roll; 三卷本, 四卷 of a book are volumes.
      if ((IsNumeral(prev) || In(u"这那几每", prev)) &&
          In(u"纸胶布线毛铺行绳席被钢铁烟卫地画", next))
        return u"juǎn";
      // 太卷了, 很卷: competing hard.
      if (In(kDegree, prev) && (!IsHan(next) || next == U'了')) return u"juǎn";
      // 卷起袖子, 卷成一团: rolled.
      if (In(u"起成着进走入得", next)) return u"juǎn";
      break;
    case U'地': {
      // 开心地笑, 着急地问: after a two-character adverb.
      constexpr std::u16string_view kAdverbs =
          u"开心快乐着急耐心小心愉快轻松仔细安静激动紧张热情幸福顺利积极"
          u"主动认真努力大声高兴完全彻底逐渐明显迅速飞快缓缓热烈坚决坚定"
          u"勇敢顽强细心用心专心详细简单公开秘密直接正式集中全面深入反复"
          u"充分广泛普遍合理有效稳步逐步相应适当尽量大力极力竭力全力拼命"
          u"亲切温柔冷静平静伤心难过痛苦满意得意惊讶好奇生气愤怒兴奋慌张"
          u"焦急无奈故意特意随意自由自觉自动被动独立单独共同成功勉强礼貌"
          u"骄傲自豪甜蜜耐烦清楚明确准确正确严格严肃郑重慎重默默悄悄偷偷"
          u"静静轻轻紧紧深深狠狠渐渐暗暗特别相对相反具体大胆盲目本能机械"
          u"片面孤立客观主观不觉意思";
      const char32_t prev3 = p > 2 ? cps[p - 3] : 0;
      const char32_t prev4 = p > 3 ? cps[p - 4] : 0;
      // 弯弯曲曲地盘在, 止不住地: the particle, across 地盘 and like.
      if ((IsHan(prev) && prev == prev2 && prev3 == prev4 && IsHan(prev3) &&
           prev != prev3) ||
          (prev == U'住' && prev2 == U'不'))
        return u"de";
      // Not where 地 starts a word of its own (成功地区, 有效地址).
      if (In(u"区址理质方带点图球面位铁震形势毯主产段盘域界标貌名层基壳板道"
             u"价皮狱下",
             next))
        break;
      // 一步一步地, 一次又一次地: a step repeated; 一针一线地, 一盏接一盏地
      // too.
      if (prev != 0 &&
          ((prev == prev3 && prev2 == prev4 && prev != prev2) ||
           (prev2 == U'一' && prev4 == U'一') ||
           (prev == prev4 && In(u"又接", prev3) && prev2 == U'一')))
        return u"de";
      if (PairIn(kAdverbs, prev2, prev)) return u"de";
      // 实事求是地看, 七嘴八舌地讨论: before a verb, unless 地 ends a word
      // for ground (土地, 草地, 一块地, 他的地).
      if (IsHan(prev) &&
          !In(u"土天各本外当草陆山高平田大此该原基营场境腹盆洼湿绿园墓阵工产"
              u"领遍满落就实质特心重福宝属见耕住驻余死险要某两异内坡荒林的块"
              u"片亩这那哪空旷寸扫拖席铺倒着伏触贴盖跪动",
              prev) &&
          In(u"看说讨问答回想听做写读学走跑笑哭叫喊望摇拍抱握拉推站坐躺跳"
             u"追赶吃喝唱玩找告处研完执继改鼓来出提指批帮称赞拒承响流飘飞爬"
             u"盯瞪瞅算接解进参投采抓寻迎展扩适增减放收守关用按",
             next))
        return u"de";
      break;
    }
    default:
      break;
  }
  return {};
}

}  // namespace

ReadingChooser::ReadingChooser(const DBList& table) : table_(table) {
  // The carried table's come with the program.
  if (table.Serial() == CarriedTable().Serial()) {
    readings_ = {kCarriedReadings, kCarriedGroups};
    poly_ = {kCarriedPoly, kCarriedGroups};
    flags_ = {kCarriedFlags, kCarriedGroups};
    return;
  }
  choice::PerGroup(table, {kPolyChar, kPolyCount}, ownReadings_, ownPoly_);
  readings_ = ownReadings_;
  poly_ = ownPoly_;
  std::vector<char32_t> ownFirsts;
  for (const OwnWord& w : CarriedOwnWords().All())
    ownFirsts.push_back(w.word[0]);
  ownFlags_ = choice::GroupFlags(table, ownReadings_, ownFirsts);
  flags_ = ownFlags_;
}

int ReadingChooser::ChosenTone(std::uint32_t id, ReadingChoice choice) const {
  return choice.own != 0 ? SyllableTone(choice.own)
                         : ToneOf(table_.Readings(id)[choice.index]);
}

// Cuts a line into words around a position: the Han characters within
// kSpan of it, by the lowest total cost (highest product of word
// probabilities), ties to the cut found first. The words starting at each
// position are looked up once per line, whichever polyphones need them.
class Segmenter {
 public:
  struct Word {
    std::size_t begin = 0, end = 0;  // in the line
    std::uint32_t entry = 0;         // word table entry + 1, 0 when none
  };

  explicit Segmenter(std::span<const char32_t> cps) : cps_(cps) {
    held_.fill(kNone);
    atHeld_.fill(kNone);
  }

  std::span<const char32_t> Line() const { return cps_; }

  // Remembered for the last kHeld places asked about: the choice, the
  // listed words and the rules ask about the same places.
  Word At(std::size_t p) {
    if (atHeld_[p % kHeld] != p) {
      atHeld_[p % kHeld] = p;
      at_[p % kHeld] = Cut(p);
    }
    return at_[p % kHeld];
  }

 private:
  Word Cut(std::size_t p) {
    std::size_t lo = p, hi = p + 1;
    while (lo > 0 && p - lo < kSpan && IsHan(cps_[lo - 1])) --lo;
    while (hi < cps_.size() && hi - p <= kSpan && IsHan(cps_[hi])) ++hi;
    const std::size_t n = hi - lo;
    constexpr std::int32_t kInf = std::numeric_limits<std::int32_t>::max();
    std::array<std::int32_t, 2 * kSpan + 2> best;
    std::array<std::uint8_t, 2 * kSpan + 2> back{};
    std::array<std::uint32_t, 2 * kSpan + 2> entry{};
    best.fill(kInf);
    best[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::span<const Hit> hits = HitsAt(lo + i);
      for (const Hit& h : hits) {
        const std::size_t j = i + h.len;
        if (j > n) break;
        if (best[i] + h.cost < best[j]) {
          best[j] = best[i] + h.cost;
          back[j] = static_cast<std::uint8_t>(i);
          entry[j] = h.entry;
        }
      }
    }
    for (std::size_t j = n;;) {
      const std::size_t i = back[j];
      if (lo + i <= p && p < lo + j) return {lo + i, lo + j, entry[j]};
      j = i;
    }
  }

  struct Hit {
    std::uint32_t entry;  // + 1; 0 for a character the table lacks
    std::uint16_t cost;
    std::uint8_t len;
  };
  // Positions held, a ring over the line: more than one window's worth.
  static constexpr std::size_t kHeld = 32;
  static_assert(kHeld >= 2 * kSpan + 1);
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The words starting at i, shortest first; the first is always the one
  // character, known to the table or not.
  std::span<const Hit> HitsAt(std::size_t i) {
    Hit* hits = hits_[i % kHeld].data();
    std::uint8_t& count = count_[i % kHeld];
    if (held_[i % kHeld] == i) return {hits, count};
    held_[i % kHeld] = i;
    count = 0;
    const char32_t* s = cps_.data() + i;
    const std::size_t last = std::min(cps_.size() - i, kMaxWord);
    if (s[0] >= kSingleFirst && s[0] - kSingleFirst < std::size(kSingleCost)) {
      // A Han character: its cost by code point, and longer words only when
      // some word starts with this pair.
      hits[count++] = {0, kSingleCost[s[0] - kSingleFirst], 1};
      if (last < 2 || !MayStartWord(s[0], s[1])) return {hits, count};
    }
    std::uint64_t h = kWordHashStart;
    for (std::size_t len = 1; len <= last; ++len) {
      h = WordHashStep(h, s[len - 1]);
      if (len == 1 && count == 1) continue;
      const std::uint32_t e = FindWord(h);
      if (e != 0 && kWordCost[e - 1] != kPrefixOnly) {
        hits[count++] = {e, kWordCost[e - 1], static_cast<std::uint8_t>(len)};
      } else if (len == 1) {
        hits[count++] = {0, kUnknownCost, 1};
      } else if (e == 0) {
        break;
      }
    }
    return {hits, count};
  }

  std::span<const char32_t> cps_;
  std::array<std::size_t, kHeld> atHeld_;
  std::array<Word, kHeld> at_;
  std::array<std::size_t, kHeld> held_;
  std::array<std::uint8_t, kHeld> count_;
  std::array<std::array<Hit, kMaxWord>, kHeld> hits_;
};

namespace {

// The characters LightByRule looks at besides doubled ones, placed by a
// multiplicative hash that sets them apart: one load and one compare tell
// any character, and the list is written once.
constexpr std::u32string_view kLightByRule = U"子头过吗呢吧啊啦嘛呀哦哇喽儿";
struct LightTable {
  std::uint32_t mul = 0;
  std::array<char32_t, 64> slot{};
};
constexpr LightTable kLightTable = [] {
  for (std::uint32_t mul = 0x9E3779B1u;; mul += 2) {
    LightTable t{mul, {}};
    t.slot.fill(~char32_t{0});
    bool apart = true;
    for (const char32_t c : kLightByRule) {
      char32_t& at = t.slot[(c * mul) >> 26];
      apart = apart && at == ~char32_t{0};
      at = c;
    }
    if (apart) return t;
  }
}();

// Nouns said twice over, the second half light (爸爸, 奶奶, 太太).
constexpr std::u16string_view kKinship =
    u"爸妈哥姐弟妹爷奶姥叔伯舅婶姑婆公嫂太宝娘";

bool MayBeLightByRule(char32_t c) {
  return kLightTable.slot[(c * kLightTable.mul) >> 26] == c;
}

// Whether the character at p, after another Han character and covered by
// none of the listed words, is spoken light by rule: the noun suffixes 子
// and 头, the particle 过 after a verb, sentence-final particles, the
// second of a doubled kinship noun or one-syllable verb. A character given
// a case here goes in kLightByRule too: the pass over a line asks only
// about those.
bool LightByRule(Segmenter& words, std::size_t p) {
  const std::span<const char32_t> cps = words.Line();
  const char32_t c = cps[p];
  const char32_t prev = cps[p - 1];
  const char32_t prev2 = p > 1 ? cps[p - 2] : 0;
  const char32_t next = p + 1 < cps.size() ? cps[p + 1] : 0;
  const char32_t next2 = p + 2 < cps.size() ? cps[p + 2] : 0;
  switch (c) {
    case U'儿':
      // 哪儿, 一点儿, 一会儿: the r a word is said with, never ér (the
      // table has no bare r); not 儿子, 女儿, 婴儿.
      // 小孩儿, 女孩儿; not 孩儿 alone (a child, in older texts).
      return (In(u"哪这那点会块玩事活空味边片角个天今明样伴趣劲意头馅馆门面"
                 u"号画字词根底尖皮信准盖印兜圈弯缝调座末",
                 prev) ||
              (prev == U'孩' && In(u"小男女", prev2)) ||
              (prev == U'眼' && prev2 == U'心')) &&
             !In(u"子童女孙科歌媳戏时们", next);
    case U'子':
    case U'头': {
      // 三头牛, 这头猪: a measure word; 第三子, 一子: a son.
      if (IsNumeral(prev) || In(u"这那哪每几半第", prev)) return false;
      // The end of a word (孩子, 小伙子, 石头), or before 们 (孩子们); 子
      // also alone after a word the data lacks (包子).
      const Segmenter::Word w = words.At(p);
      if (w.begin < p) {
        if (w.end == p + 1 || (w.end == p + 2 && next == U'们')) return true;
        // 肚子饿, 鼻子酸: a longer word of the data that goes on past a word
        // of two (the full ones, 分子式, are listed words, decided before).
        // Not 头 (打头风, 空头支票).
        if (c != U'子' || w.begin + 1 != p) return false;
        const std::uint32_t e =
            FindWord(WordHashStep(WordHashStep(kWordHashStart, prev), c));
        return e != 0 && kWordCost[e - 1] != kPrefixOnly;
      }
      // Not 其子, 之子 (a son), nor 子 starting a word the data lacks.
      // Before another character only where a noun ends (嗓子有点疼,
      // 小伙子很能干), not in names and old texts (陈子昂, 感子故意长).
      // After a stem that makes a noun of 子 (勺子, 袜子), whatever follows.
      constexpr std::u16string_view kStems =
          u"勺筷袜被杯盘瓶箱柜桌椅凳鞋帽裤裙刀叉钉锤梳镜篮筐盒袋饺粽肚鼻脖"
          u"嗓辫胖瘦矮疯傻瞎聋骗橘柿梨栗稻麦叶竹棍绳链扣领袖兜毯褥帘柱梯"
          u"蚊猴兔鸽燕狮虫骡蝎虱本扇豆桃肚婶旗轮珠格锥锯斧带豹秃筏杏柚茄"
          u"包笼尺剪钳刷镊席村镯竿";
      return c == U'子' && w.end == p + 1 &&
             (!IsHan(next) || In(kStems, prev) ||
              // 胡子白了; not 胡子昂, a name.
              (prev == U'胡' && In(u"白长短花拉茬", next)) ||
              In(u"很有是都也就在和的了里上下们太真还又不没被把给跟让呢吗吧啊呀"
                 u"疼痛坏破红满边特非越最更挺哑肿痒酸干湿脏饿前后旁",
                 next)) &&
             !In(u"的了是和与及在对给把被其之个位名", prev);
    }
    case U'过': {
      // 去过, 吃过饭, 吃过了, 答应过: done before; not 穿过, 走过来, 经过,
      // 过年, 过了桥, nor 已经过亿 (passed), 过上好日子 (lived).
      if (In(u"来去得半亿万千百", next) ||
          (next == U'上' && In(u"好了幸美富", next2)))
        return false;
      constexpr std::u16string_view kDone =
          u"去来到看听说吃喝做见用住写读学玩买卖想试坐打找借问提开当干"
          u"碰遇尝画唱演考爱犯病受拿涨拖洗扫擦刷换";
      const Segmenter::Word w = words.At(p);
      // 没穿过: worn before, not 穿过 (passed through).
      if (prev == U'穿' && prev2 == U'没') return true;
      // 看过 cut as one word: still the verb and its particle.
      if (next == U'了' && !In(kDone, prev)) return false;
      // 不宜过高: too, before an adjective (not 去过大连).
      if (In(u"高低多少长快早晚重轻", next) && !In(kDone, prev)) return false;
      // 走过很多地方: done before, though 走过 also passes by.
      if (prev == U'走' && In(u"很许几不", next)) return true;
      if (w.begin + 1 == p && w.end == p + 1 && In(kDone, prev)) return true;
      if (w.begin != p || w.end != p + 1) return false;
      if (In(kDone, prev)) return true;
      return words.At(p - 1).begin + 1 < p;  // after a longer word
    }
    case U'吗':
    case U'呢':
    case U'吧':
    case U'啊':
    case U'啦':
    case U'嘛':
    case U'呀':
    case U'哦':
    case U'哇':
    case U'喽': {
      // At the end of a clause, not inside a word (酒吧, 喇嘛), nor a
      // name's sound (彭萨哇, 哆啦A梦).
      if (IsHan(next) || next >= 0x20000) return false;
      if (c == U'哇' && !In(u"好是对快来了走吃行妙", prev)) return false;
      if (c == U'啦' && prev == U'哆') return false;
      const Segmenter::Word w = words.At(p);
      // 借书吧: after a verb and its object, the data's 书吧 (a book bar)
      // is the particle; not 开放式书吧.
      if (c == U'吧' && w.begin + 1 == p && w.end == p + 1 && prev == U'书' &&
          In(u"借看买读还带拿送找念背", prev2))
        return true;
      return w.begin == p && w.end == p + 1;
    }
    default:
      break;
  }
  if (prev != c || prev2 == c) return false;
  // 的哥哥: a kinship noun doubled whatever the data joins the first half
  // to (的哥, a cab driver).
  if (In(u"爸妈哥姐弟妹爷奶姥叔伯舅婶姑婆", c) && next != c &&
      words.At(p - 1).end == p)
    return true;
  // 蹦蹦跳跳: the second pair of AABB keeps its tone; not 好好想想, an
  // adverb before the doubled verb.
  if (p >= 3 && cps[p - 2] == cps[p - 3] && cps[p - 2] != c &&
      !In(u"好慢快多常轻静悄偷默细", cps[p - 2]) && !In(kKinship, c))
    return false;
  // Both halves on their own: not 大学|学习.
  const Segmenter::Word w = words.At(p);
  // The data may join the second half to what follows: a particle (走走吧)
  // or a verb's object (散散步, 聊聊天).
  const bool joined =
      w.begin == p && w.end == p + 2 &&
      (In(u"吧吗呢啊呀嘛啦了", next) || words.At(p - 1).begin + 1 == p);
  if ((w.end > p + 1 && !joined) ||
      (w.begin == p && words.At(p - 1).begin + 1 < p))
    return false;
  // 爸爸, 奶奶, 太太
  if (In(kKinship, c)) return true;
  // 看看, 想想; not 说说笑笑, nor 等等 after a list ("etc.").
  if (!In(u"看想试说走等问听谈聊找尝歇玩坐洗动写读练学查算比猜摸揉敲翻闻浇晾刷"
          u"转逛帮劝抱笑跳跑吹擦拍瞧数讲瞅捏锤晒泡缝补修改散躺扫晃抖推按"
          u"抓搓剪煮炒逗哄陪送唱弹捶挠踢背抄教量称捋练",
          c))
    return false;
  // Not 说说笑笑; but 看看爷爷.
  if (IsHan(next) && next == next2 && !In(kKinship, next)) return false;
  if (c == U'等' && IsHan(prev2) && !In(u"你我他她您请再先稍要们就", prev2))
    return false;
  // 千教万教教人求真: the verb again after a saying, not doubled.
  if (In(u"千万", prev2)) return false;
  return true;
}

constexpr unsigned SurnameBit(char32_t c) {
  return static_cast<std::uint32_t>(c) * 0x9E3779B1u >> 26;
}
constexpr std::uint64_t kSurnameMask = [] {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kSurnameCount; ++i)
    mask |= std::uint64_t{1} << SurnameBit(kSurnameChar[i]);
  return mask;
}();

// Words a full name often follows (同学解小东, 特使解振华), back to back.
constexpr std::u16string_view kBeforeNames =
    u"同学同事朋友老师记者特使主席部长市长省长县长教授总理委员书记院士主任"
    u"局长经理总裁导演演员歌手选手球员教练队长作家专家校长会长社长厂长"
    u"院长馆长所长处长科长司长行长团长主编律师医生代表大使";

// The index of the reading `c` takes as a surname among its first
// `readings`, or -1; most characters are passed by on a bit of a mask.
int SurnameIndex(char32_t c, unsigned readings) {
  if (!((kSurnameMask >> SurnameBit(c)) & 1)) return -1;
  const char32_t* const end = kSurnameChar + kSurnameCount;
  const char32_t* const at = std::lower_bound(kSurnameChar, end, c);
  return at != end && *at == c && kSurnameReading[at - kSurnameChar] < readings
             ? kSurnameReading[at - kSurnameChar]
             : -1;
}

}  // namespace

int ReadingChooser::Ruled(std::span<const char32_t> cps, std::size_t p,
                          std::uint32_t id, unsigned readings) const {
  // After 姓, the reading the character takes as a surname.
  if (p > 0 && cps[p - 1] == U'姓') {
    if (const int k = SurnameIndex(cps[p], readings); k >= 0) return k;
  }
  const std::u16string_view ruled = Rule(cps, p);
  for (unsigned k = 0; !ruled.empty() && k < readings; ++k) {
    if (table_.Readings(id)[k] == ruled) return static_cast<int>(k);
  }
  return -1;
}

// The group id of cps[p] where Choose asks about it (a polyphone of the
// carried data), else 0.
std::uint32_t ReadingChooser::AskedId(std::span<const char32_t> cps,
                                      std::size_t p) const {
  if (p >= cps.size()) return 0;
  const std::uint32_t id = table_.GroupIdOf(cps[p]);
  return id < readings_.size() && readings_[id] > 1 && poly_[id] != kNotPoly
             ? id
             : 0;
}

int ReadingChooser::RuleIndex(std::span<const char32_t> cps,
                              std::size_t p) const {
  const std::uint32_t id = AskedId(cps, p);
  return id == 0 ? -1 : Ruled(cps, p, id, readings_[id]);
}

// What the context settles whatever the word data says: a surname starting
// a name, the overriding rules. The index, or -1.
int ReadingChooser::Settled(Segmenter& words, std::size_t p, std::uint32_t id,
                            unsigned readings) const {
  const std::span<const char32_t> cps = words.Line();
  const char32_t prev = p > 0 ? cps[p - 1] : 0;
  const char32_t next = p + 1 < cps.size() ? cps[p + 1] : 0;
  const char32_t next2 = p + 2 < cps.size() ? cps[p + 2] : 0;
  if (const int surname = SurnameIndex(cps[p], readings); surname >= 0) {
    const auto alone = [&] {
      const Segmenter::Word w = words.At(p);
      return w.begin == p && w.end == p + 1;
    };
    // Before a title, starting the name (查教授, 单老师; not 任校长, served
    // as, nor 黄佩华先生), or after 老 or 小 ending a clause (老解), in a
    // word of its own.
    constexpr std::u16string_view kTitles =
        u"老师教授先生女士同学医生大夫校长局长主任师傅阿姨叔叔大爷老板书记"
        u"处长科长部长院长律师博士小姐太太";
    const bool titled =
        In(u"单曾查解仇区翟朴覃缪盖乐华纪宁薄", cps[p]) &&
        (!IsHan(prev) ||
         In(u"是的和与跟给对向找问请叫位个了在说见到把被让同等", prev)) &&
        PairIn(kTitles, next, next2) &&
        !(cps[p] == U'曾' && In(u"校主局处科部院", next));
    const bool familiar =
        In(u"老小", prev) && In(u"单解查曾仇翟朴覃缪", cps[p]) &&
        (!IsHan(next) || In(u"在是说呢吗吧啊呀和也都就还来去的了", next));
    if ((titled || familiar) && alone()) return surname;
    // Starting a name (解缙, 单雄信), or a name after 叫 (叫曾小贤): first
    // in its clause, a word of its own, two more characters after it, none
    // of them a function word. Only for surnames whose other readings
    // seldom start a clause alone: 曾 (曾任), 任, 查, 宁 and 召 often do.
    // 曾 starts a name before a character seldom said after 曾 "once"
    // (曾志伟, 曾国藩; not 曾建议, 曾明确).
    const bool starts =
        (In(u"解单朴仇区翟", cps[p]) ||
         (cps[p] == U'曾' &&
          In(u"志国伟华宏庆嘉俊秀丽荣宪晓春梓凡繁毅灿", next))) &&
        (p == 0 || !IsHan(prev) ||
         // 我的同学解小东, 特使解振华: after a person's title or tie
         PairIn(kBeforeNames, p > 1 ? cps[p - 2] : 0, prev));
    const bool called = prev == U'叫' && In(u"单曾解仇区翟朴覃缪", cps[p]);
    if ((starts || called) && IsHan(next) && IsHan(next2) &&
        !In(u"在是有经被把对为与和从向给以于也都就还又才将会能可要说到过了着的"
            u"地得一不这那个些",
            next) &&
        alone())
      return surname;
  }
  if (const std::u16string_view set = Override(cps, p); !set.empty()) {
    const ReadingList own = table_.Readings(id);
    for (unsigned k = 0; k < readings; ++k)
      if (own[k] == set) return static_cast<int>(k);
  }
  return -1;
}

int ReadingChooser::SettledIndex(std::span<const char32_t> cps,
                                 std::size_t p) const {
  const std::uint32_t id = AskedId(cps, p);
  if (id == 0) return -1;
  Segmenter words(cps);
  return Settled(words, p, id, readings_[id]);
}

ReadingChoice ReadingChooser::ChooseOne(Segmenter& words, std::size_t p,
                                        std::uint32_t id,
                                        unsigned readings) const {
  const std::span<const char32_t> cps = words.Line();
  const std::uint16_t poly = poly_[id];
  if (poly == kNotPoly) return {0, ChoiceSource::kFallback, 0};
  // Low nibble: the character's default; high: its default inside a word
  // that has no reading listed.
  const unsigned fallback = kPolyDefault[poly] & 0xF;
  const unsigned inWord = kPolyDefault[poly] >> 4;

  if (const int settled = Settled(words, p, id, readings); settled >= 0)
    return {static_cast<std::uint8_t>(settled), ChoiceSource::kEvidence, 0};
  const Segmenter::Word word = words.At(p);
  unsigned said = kNoReading;
  if (word.entry != 0)
    said = (kWordRead[word.entry - 1] >> (4 * (p - word.begin))) & 0xF;
  if (said == kNoReading && word.end - word.begin > 1) said = kInWord;
  if (said < readings) {
    // The word's reading stands when no context can outweigh it.
    const auto global = [&](unsigned k) {
      return (k == fallback ? kGlobalWeights[kGDefault] : 0) +
             (k == 0 ? kGlobalWeights[kGFirst] : 0);
    };
    bool stands = true;
    for (unsigned k = 0; k < readings && stands; ++k) {
      stands = k == said || kGlobalWeights[kGWord] + global(said) - global(k) >
                                kPolyBound[poly];
    }
    if (stands) {
      return {static_cast<std::uint8_t>(said), ChoiceSource::kEvidence, 0};
    }
  }
  if (said == kNoReading) {
    const int ruled = Ruled(cps, p, id, readings);
    if (ruled >= 0)
      return {static_cast<std::uint8_t>(ruled), ChoiceSource::kEvidence, 0};
  }

  if (kPolyBound[poly] == 0) {
    // The shared weights are offsets to a character's own, which this one
    // lacks: alone they may prefer a reading that is neither its word's nor
    // its default (这个 gě). Its word's reading stands, else its default,
    // inside a word the one its words take.
    if (said < readings)
      return {static_cast<std::uint8_t>(said), ChoiceSource::kEvidence, 0};
    const unsigned k = said == kInWord && inWord < readings ? inWord : fallback;
    return {static_cast<std::uint8_t>(k),
            k == fallback && kPolyUsual[poly] != 0 ? ChoiceSource::kUsual
                                                   : ChoiceSource::kFallback,
            0};
  }
  std::array<std::int32_t, 16> score{};
  bool context = said < kInWord;
  const auto at = [&](std::size_t i, int d) -> std::uint32_t {
    const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) + d;
    return k < 0 || k >= static_cast<std::ptrdiff_t>(cps.size())
               ? static_cast<std::uint32_t>(kEdge)
               : static_cast<std::uint32_t>(cps[static_cast<std::size_t>(k)]);
  };
  const auto c = static_cast<std::uint32_t>(cps[p]);
  const std::uint32_t l1 = at(p, -1), r1 = at(p, 1);
  std::array<std::uint64_t, 5> keys;
  std::size_t nkeys = 0;
  keys[nkeys++] = (FeatureHash() << c << 0).Value();
  keys[nkeys++] = (FeatureHash() << c << 1 << l1).Value();
  keys[nkeys++] = (FeatureHash() << c << 2 << r1).Value();
  keys[nkeys++] = (FeatureHash() << c << 5 << l1 << r1).Value();
  if (said < kInWord) {
    keys[nkeys++] = (FeatureHash() << c << 9 << said).Value();
  } else if (said == kInWord) {
    keys[nkeys++] = (FeatureHash() << c << 10).Value();
  }
  for (std::size_t f = 0; f < nkeys; ++f)
    __builtin_prefetch(
        &kFeatureSlots[keys[f] & ((1u << kFeatureSlotBits) - 1)]);
  for (std::size_t f = 0; f < nkeys; ++f) {
    const std::span<const std::int16_t> w = Weights(keys[f]);
    if (w.empty()) continue;
    context = context || f > 0;
    for (std::size_t k = 0; k < w.size() && k < readings; ++k) {
      score[k] += w[k];
    }
  }
  unsigned best = 0;
  for (unsigned k = 0; k < readings; ++k) {
    if (said == k) score[k] += kGlobalWeights[kGWord];
    if (said == kInWord && inWord == k)
      score[k] += kGlobalWeights[kGDefaultInWord];
    if (fallback == k) score[k] += kGlobalWeights[kGDefault];
    if (k == 0) score[k] += kGlobalWeights[kGFirst];
    if (score[k] > score[best]) best = k;
  }
  const ChoiceSource source = context ? ChoiceSource::kEvidence
                              : best == fallback && kPolyUsual[poly] != 0
                                  ? ChoiceSource::kUsual
                                  : ChoiceSource::kFallback;
  return {static_cast<std::uint8_t>(best), source, 0};
}

void ReadingChooser::Choose(std::span<const char32_t> cps,
                            std::span<const std::uint32_t> ids,
                            std::span<ReadingChoice> out) const {
  Choose(cps, ids, out, ChooseOptions{});
}

void ReadingChooser::Choose(std::span<const char32_t> cps,
                            std::span<const std::uint32_t> ids,
                            std::span<ReadingChoice> out,
                            const ChooseOptions& options) const {
  const std::size_t n = std::min({cps.size(), ids.size(), out.size()});
  if (n == 0) return;  // an empty span may have no storage to clear
  Segmenter words(cps.first(n));
  // Most characters have one reading: clear all, then visit the others.
  static_assert(static_cast<int>(ChoiceSource::kSingle) == 0);
  std::memset(static_cast<void*>(out.data()), 0, n * sizeof(ReadingChoice));
  // The user's words come first, and what they settle is not asked again:
  // looked for in the same pass, a place ahead of it.
  if (options.userWords == nullptr || options.userWords->Empty()) {
    OwnWordsAndLightTones<UserPass::kNone>(words, ids.first(n), out.first(n),
                                           options, nullptr, nullptr);
  } else {
    UserWordsPass user(*options.userWords, cps.first(n), out.first(n));
    const std::span<const std::uint8_t> userFlags =
        options.userWords->GroupFlags();
    if (user.Singles()) {
      // Words of one character, rarer, are looked for in a pass of their
      // own.
      for (std::size_t i = 0; i < n; ++i) user.At(i);
      OwnWordsAndLightTones<UserPass::kNone>(words, ids.first(n), out.first(n),
                                             options, nullptr, nullptr);
    } else if (userFlags.size() == flags_.size() &&
               table_.Serial() == CarriedTable().Serial()) {
      OwnWordsAndLightTones<UserPass::kAtStarts>(
          words, ids.first(n), out.first(n), options, &user, userFlags.data());
    } else {
      OwnWordsAndLightTones<UserPass::kEveryPlace>(
          words, ids.first(n), out.first(n), options, &user, nullptr);
    }
  }
  Reduplicated(cps.first(n), ids.first(n), out.first(n));
  if (options.toneChange)
    ChangeTones(words, ids.first(n), out.first(n), options.lightTone);
}

// Common words whose last character may start an A-not-A question, which
// the word data lacks as they hold no polyphone: 现在不在 is "now not in",
// not 在不在.
constexpr std::u16string_view kEndsInA =
    u"现在正在存在实在所在自在好在内在外在但是可是还是就是总是于是若是凡是"
    u"真是老是硬是倒是要是只是只要需要主要重要想要必要首要紧要社会机会开会"
    u"学会约会体会聚会宴会晚会大会都会可能功能性能技能本能才能体能智能正好"
    u"只好最好友好美好良好爱好刚好恰好还好进行执行银行流行步行举行飞行旅行"
    u"运行发行面对相对反对针对绝对核对过去失去回去出去进去上去下去原来本来"
    u"后来从来未来将来出来起来回来进来上来下来过来使用作用费用利用有用应用"
    u"思想理想感想梦想幻想";

// A word said twice over, AABB (踏踏实实, 清清楚楚): the first A reads as
// the second, which its word decided (tā, not tà), and no light word
// reaches across the middle to make the first B light.
void ReadingChooser::Reduplicated(std::span<const char32_t> cps,
                                  std::span<const std::uint32_t> ids,
                                  std::span<ReadingChoice> out) {
  // Doubled characters are rare: looked for in a loop of its own, each
  // character read once.
  const char32_t* const s = cps.data();
  const std::size_t n = cps.size();
  char32_t last = n > 0 ? s[0] : 0;
  for (std::size_t q = 1; q + 2 < n; ++q) {
    const char32_t c = s[q];
    if (c != last) [[likely]] {
      last = c;
      continue;
    }
    const std::size_t p = q - 1;
    if (s[p + 2] != s[p + 3] || s[p] == s[p + 2] || !IsHan(s[p]) ||
        !IsHan(s[p + 2]))
      continue;
    if (ids[p] == ids[p + 1] && out[p + 1].source != ChoiceSource::kSingle) {
      out[p].index = out[p + 1].index;
      out[p].own = out[p + 1].own;
      out[p].source = out[p + 1].source;
    }
    if (out[p + 2].tone == 5 && out[p + 3].tone != 5) out[p + 2].tone = 0;
  }
}

namespace {

// A letter without its tone mark, 0 for a combining tone mark: what
// StyleReadings(..., ToneStyle::kNone) keeps of it.
char16_t Bare(char16_t c) {
  if (c < u'À') return c;  // ASCII: no marks
  if (CombiningMarkTone(c) != 0) return 0;
  for (const ToneMarkedLetter& m : ToneMarkedLetters())
    if (m.letter == c) return m.base;
  return c;
}

// Whether two readings have the same letters, tones aside; no copies.
bool SameLetters(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    char16_t x = 0, y = 0;
    while (i < a.size() && (x = Bare(a[i++])) == 0) {
    }
    while (j < b.size() && (y = Bare(b[j++])) == 0) {
    }
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

// The reading `syllable` names, as a choice among the character's own: the
// reading itself, or with lightTone the one with its letters made light.
// Nothing changes when the character has no such reading (六 lù in 六安).
void ReadingChooser::Take(std::uint32_t id, std::u16string_view syllable,
                          ReadingChoice& choice, bool lightTone) const {
  const unsigned n = readings_[id];
  for (unsigned k = 0; k < n; ++k) {
    if (table_.Readings(id)[k] == syllable) {
      if (n > 1)
        choice = {static_cast<std::uint8_t>(k), ChoiceSource::kEvidence, 0};
      return;
    }
  }
  if (ToneOf(syllable) != 5) {
    // A listed name's reading the table lacks (六安 lù ān), as the user's
    // words may give one.
    const ParsedSyllable own = ParseSyllable(syllable);
    if (own.id != 0 && own.toneGiven)
      choice = {0, ChoiceSource::kEvidence, 0, own.id};
    return;
  }
  if (!lightTone) return;
  for (unsigned k = 0; k < n; ++k) {
    if (SameLetters(table_.Readings(id)[k], syllable)) {
      choice = {static_cast<std::uint8_t>(k),
                n > 1 ? ChoiceSource::kEvidence : choice.source, 5};
      return;
    }
  }
}

// The chosen reading, spoken light: the character's own light reading with
// the same letters where it has one (卜 bo), else the chosen one unmarked.
void ReadingChooser::MakeLight(std::uint32_t id, ReadingChoice& choice) const {
  if (choice.own != 0) {  // the user's, which the table lacks
    if (SyllableTone(choice.own) != 5) choice.tone = 5;
    return;
  }
  const std::u16string_view chosen = table_.Readings(id)[choice.index];
  if (ToneOf(chosen) == 5) return;
  for (unsigned k = 0; k < readings_[id]; ++k) {
    const std::u16string_view r = table_.Readings(id)[k];
    if (ToneOf(r) == 5 && SameLetters(r, chosen)) {
      choice.index = static_cast<std::uint8_t>(k);
      choice.tone = 0;
      return;
    }
  }
  choice.tone = 5;
}

namespace {

constexpr std::size_t kMaxOwn = ReadingChooser::kMaxOwnWord;

// The longest listed word starting at p that the segmentation does not cut
// otherwise (山东|西部); a longer word may hold it at its start or end
// (朋友们, 好朋友, 不好意思) but not inside (脚踏实地).
[[gnu::noinline]] const OwnWord* OwnWordAt(Segmenter& words,
                                           std::span<const OwnWord> starting,
                                           std::size_t p) {
  const std::span<const char32_t> cps = words.Line();
  for (const OwnWord& w : starting) {
    const std::size_t len = w.word.size();
    if (len > kMaxOwn || len > cps.size() - p) continue;
    bool same = true;
    for (std::size_t j = 0; j < len && same; ++j)
      same = cps[p + j] == w.word[j];
    if (!same) continue;
    const Segmenter::Word first = words.At(p);
    const Segmenter::Word last = words.At(p + len - 1);
    if ((first.begin < p && first.end < p + len) ||
        (last.end > p + len && last.begin > p) ||
        (first.begin < p && first.end > p + len))
      continue;
    return &w;  // longest first
  }
  return nullptr;
}

}  // namespace

// Chooses each polyphone's reading in turn; then the project's own words
// (light words, full words, place names, corrections) decide the characters
// they cover: of the words found in the line that the segmentation does not
// cut across, the longest covering a character, the first of equals. With
// lightTone, the characters no listed word covers go through the light-tone
// rules. One pass, so that the segmentation asked about is still held.
template <ReadingChooser::UserPass kUser>
void ReadingChooser::OwnWordsAndLightTones(
    Segmenter& words, std::span<const std::uint32_t> ids,
    std::span<ReadingChoice> out, const ChooseOptions& options,
    UserWordsPass* user, const std::uint8_t* userFlags) const {
  const std::span<const char32_t> cps = words.Line();
  const std::size_t n = cps.size();
  // Copies held in registers: a choice written to `out` may alias any
  // memory the loop would otherwise read again.
  const OwnWords own = CarriedOwnWords();
  const bool lightTone = options.lightTone;
  const std::uint8_t* const readings = readings_.data();
  // With the user's words at their starts: their flags, which also mark
  // where one may start, so that other places cost no more than without.
  const std::uint8_t* const flags =
      kUser == UserPass::kAtStarts ? userFlags : flags_.data();
  const std::size_t known = readings_.size();
  const UserWordsPass::Filter filter =
      kUser != UserPass::kNone ? user->filter() : UserWordsPass::Filter{};
  // The word found starting at each of the last kMaxOwn places, if any;
  // kept only while a word found lately may cover the place.
  std::array<const OwnWord*, kMaxOwn> found{};
  std::size_t lastFound = n + kMaxOwn;  // none yet
  for (std::size_t p = 0; p < n; ++p) {
    if constexpr (kUser == UserPass::kEveryPlace) {
      if (p + 1 < n && filter.Pair(cps[p], cps[p + 1])) [[unlikely]]
        user->Match(p, true);
    }
    const std::uint32_t id = ids[p];
    // Most characters: one reading, no own or user's word starting or found
    // near, no light syllable by rule; nothing below would change them. (An
    // id the table does not know still looks for words by its character.)
    if (id < known && flags[id] == 0 && p - lastFound >= kMaxOwn &&
        !(lightTone && p > 0 && IsHan(cps[p - 1]) &&
          (cps[p] == cps[p - 1] || MayBeLightByRule(cps[p]))))
      continue;
    if constexpr (kUser == UserPass::kAtStarts) {
      if (p + 1 < n && filter.Pair(cps[p], cps[p + 1])) [[unlikely]]
        user->Match(p, true);
    }
    const unsigned count = id < known ? readings[id] : 0;
    // Settled by the user's words (only they have set a choice yet): no
    // other evidence counts, but the light tone applies as to any word.
    const bool settled = out[p].source != ChoiceSource::kSingle;
    if (count > 1 && !settled) out[p] = ChooseOne(words, p, id, count);
    const char32_t c = cps[p];
    const OwnWord* here = nullptr;
    if (p + 1 < n) {
      const std::span<const OwnWord> starting = own.StartingWith(c, cps[p + 1]);
      if (!starting.empty()) [[unlikely]]
        here = OwnWordAt(words, starting, p);
    }
    if (p - lastFound < kMaxOwn) [[unlikely]] {
      found[p % kMaxOwn] = here;
    } else if (here != nullptr) [[unlikely]] {
      found.fill(nullptr);
      found[p % kMaxOwn] = here;
    }
    if (here != nullptr) lastFound = p;
    if (p - lastFound < kMaxOwn && !settled) [[unlikely]] {
      if (DecideByOwnWord(cps, ids, out, found, p, options)) continue;
    }
    if (lightTone && p > 0 && (c == cps[p - 1] || MayBeLightByRule(c)) &&
        id != 0 && id < known && IsHan(cps[p - 1]) && LightByRule(words, p))
      MakeLight(id, out[p]);
  }
}

// The character at p decided by the longest found word covering it, if
// any; whether one did.
bool ReadingChooser::DecideByOwnWord(
    std::span<const char32_t> cps, std::span<const std::uint32_t> ids,
    std::span<ReadingChoice> out,
    const std::array<const OwnWord*, kMaxOwnWord>& found, std::size_t p,
    const ChooseOptions& options) const {
  const OwnWord* decides = nullptr;
  std::size_t from = 0;
  for (std::size_t back = std::min(p + 1, kMaxOwn); back-- > 0;) {
    const OwnWord* w = found[(p - back) % kMaxOwn];
    if (w != nullptr && w->word.size() > back &&
        (decides == nullptr || w->word.size() > decides->word.size())) {
      decides = w;
      from = p - back;
    }
  }
  if (decides == nullptr) return false;
  const bool other =
      !decides->other.empty() && OtherMeaning(decides->word, cps, from);
  const std::u16string_view syllable =
      OwnWord::Syllable(other ? decides->other : decides->reading, p - from);
  const std::uint32_t id = ids[p];
  if (cps[p] == U'一' || cps[p] == U'不') {
    // The tone change decides these; a listed light one (差不多) stays.
    if (options.toneChange && options.lightTone && ToneOf(syllable) == 5)
      out[p].tone = 5;
  } else if (id != 0 && id < readings_.size()) {
    Take(id, syllable, out[p], options.lightTone);
  }
  return true;
}

// 一 and 不 before another syllable: 不 before a fourth tone is bú; 一 is yí
// before a fourth tone and yì before the others, except where it counts or
// orders (第一, 十一, 一月, 一九) or ends a word (统一, 唯一).
void ReadingChooser::ChangeTones(Segmenter& words,
                                 std::span<const std::uint32_t> ids,
                                 std::span<ReadingChoice> out,
                                 bool lightTone) const {
  const std::span<const char32_t> cps = words.Line();
  for (std::size_t i = 0; i + 1 < cps.size(); ++i) {
    const char32_t c = cps[i];
    // One test for nearly every character.
    if (c - U'一' > U'不' - U'一' || (c != U'一' && c != U'不')) continue;
    const std::uint32_t next = ids[i + 1];
    const auto known = [&](std::uint32_t id) {
      return id != 0 && id < readings_.size();
    };
    if (!known(ids[i]) || !known(next) || !IsHan(cps[i + 1])) continue;
    if (out[i].tone == 5) continue;  // a listed word's light 不 (差不多)
    if (ChosenTone(ids[i], out[i]) != (c == U'一' ? 1 : 4)) continue;
    const char32_t prev = i > 0 ? cps[i - 1] : 0;
    const char32_t prev2 = i > 1 ? cps[i - 2] : 0;
    const char32_t after1 = cps[i + 1];
    const char32_t after2 = i + 2 < cps.size() ? cps[i + 2] : 0;
    // 看一看, 好不好: between a doubled syllable, light; not in 一步一步, nor
    // 数一数二, nor 好得不得了.
    // 想了一想: the same, with 了 before.
    if (lightTone && IsHan(prev) && !IsNumeral(prev) &&
        ((prev == after1 && !PairIn(kEndsInA, prev2, prev)) ||
         (c == U'一' && prev == U'了' && prev2 == after1 &&
          In(u"想笑看听试摸闻等停顿愣点走说问找望瞧抖摇拍敲尝", after1))) &&
        prev2 != U'一' && after2 != U'二' && prev2 != U'不' &&
        !(prev == U'得' && after2 == U'了')) {
      out[i].tone = 5;
      continue;
    }
    const int after = ChosenTone(next, out[i + 1]);
    if (c == U'不') {
      // 看不见, 听不懂, 买不起, 回不去: between a verb and its complement,
      // light; not after a longer word (部分不清楚), nor 去 and 来 after
      // verbs they do not complete (我想不去, 确保不去).
      const bool verb =
          In(u"看听买吃喝用走跑拿做说睡找想记学搬穿坐飞挤放关打写读算受追办"
             u"进出回过起站爬跳装推拉背抬提赶考洗修画唱数猜认忘舍顾睁合"
             u"分搞弄停等养付摸离跟比挡守保留抓憋顶撑扛熬叫喊够收惹输玩开"
             u"挑拎举抱扶按嚼咬登翻游冲伸钻逃躲藏答倒塞止切称解赚望拍喘",
             prev);
      const bool complement =
          In(u"见懂起及到了完动开上下出住清好成够掉着过得透惯定赢走通稳醒准饱"
             u"暖响",
             after1) ||
          (In(u"进出回过起上下说", prev) && In(u"来去", after1)) ||
          // 倒不进去
          (after1 == U'进' && In(u"来去", after2)) ||
          (after1 == U'干' && after2 == U'净') ||
          (after1 == U'会' && In(u"学教", prev));
      // 卸载不了: 不了 after a longer verb too; not 不了解, 不了了之.
      const bool cannot = after1 == U'了' && IsHan(prev) &&
                          !In(u"解之了", after2) &&
                          !In(u"你我他她它们也都就还又可", prev);
      // Not 不见得 (做不见得好), a word of its own.
      if (lightTone && i > 0 && !(after1 == U'见' && after2 == U'得') &&
          (cannot ||
           (words.At(i - 1).begin + 1 == i &&
            ((verb && complement) || (prev == U'行' && after1 == U'通') ||
             (In(u"谈合处", prev) && after1 == U'来') ||
             (In(u"来去", prev) && after1 == U'了'))))) {
        out[i].tone = 5;
      } else if (after == 4) {
        out[i].tone = 2;
      }
      continue;
    }
    // In numbers and orders 一 keeps yī: 第一, 十一, 一九, 一月, 一点五,
    // 六点一米, 二比一, 一楼, 一号, 一年级, 一季度, 初一; but 一百, 一千,
    // 一万 change as words do.
    // The character at k ends a word of two or more (统一).
    const auto endsWord = [&](std::size_t k) {
      const Segmenter::Word w = words.At(k);
      return w.begin < k && w.end == k + 1;
    };
    // A 一 that ends a word before it (统一一下) is no digit of this one.
    // 三块五一斤: a price, then one of something (not 三点五一, a number).
    // 二十八一碗: a price, then one of something; 一 after a digit but 十,
    // 百 and 零 starts no number (二十一 does).
    const bool price =
        IsNumeral(prev) && IsHan(after1) && !IsNumeral(after1) &&
        (In(u"块毛元角", prev2) ||
         (In(u"二三四五六七八九两", prev) && prev2 != U'点' &&
          In(u"碗斤个杯份张件瓶盒袋把位次本支条双套串包", after1)));
    const bool numeral =
        (IsNumeral(prev) && !(prev == U'一' && endsWord(i - 1)) && !price) ||
        prev == U'第' || prev == U'初';
    // Not 七点一刻, a time.
    const bool decimal =
        (prev == U'点' || prev == U'比') && IsNumeral(prev2) && after1 != U'刻';
    // 一两次, 一两个: one or two, a count.
    const bool counts = IsNumeral(after1) && !In(u"百千万亿两", after1);
    // 一加一, 一减一等于零: sums; 十月一日, 一年级一班: orders.
    // 一比一: a score too.
    const bool sums = (In(u"加减乘除比", after1) && IsNumeral(after2)) ||
                      (In(u"加减乘除", prev) && IsNumeral(prev2)) ||
                      (prev == U'以' && In(u"乘除", prev2)) ||
                      (after1 == U'等' && after2 == U'于');
    // 大一号, 小一号: one size, a quantity.
    const bool orders =
        after1 == U'月' ||
        (In(u"楼号", after1) && !In(u"大小", prev) &&
         !(prev == U'了' && In(u"大小", prev2))) ||
        // 一是一: a number, said as one.
        (after1 == U'是' && after2 == U'一') ||
        // 说一不二, 一不做二不休: counted against 二.
        (after1 == U'不' &&
         (after2 == U'二' || (i + 3 < cps.size() && cps[i + 3] == U'二'))) ||
        (after1 == U'日' && prev == U'月') || prev == U'级' ||
        (after1 == U'点' && IsNumeral(after2)) ||
        (after1 == U'年' && after2 == U'级') ||
        (after1 == U'季' && after2 == U'度') ||
        // 一把手, 一流, 一路公交车, 在一班, 市一中: first.
        (after1 == U'把' && after2 == U'手') ||
        (after1 == U'流' && (In(u"的大人企水品", after2) || !IsHan(after2))) ||
        (after1 == U'路' && In(u"公车汽电", after2)) ||
        (after1 == U'班' && In(u"在是", prev)) ||
        (after1 == U'中' && In(u"市县区", prev)) ||
        (after1 == U'单' && after2 == U'元') ||
        (after1 == U'层' && In(u"下负", prev)) ||
        (after1 == U'等' && In(u"奖品功座舱", after2));
    if (numeral || decimal || counts || orders || sums) continue;
    // Word-final 一 keeps its tone (统一), but not 天一 in 明天一早, nor 俩一
    // in 我们俩一样.
    // Nor 一分钱一 in 一分钱一分货, a word of the data's cut from a saying
    // whose two 一 count alike.
    const Segmenter::Word w = words.At(i);
    // Nor 同一 before a measure word (同一件, 同一个), said as the count.
    if (w.begin < i && w.end == i + 1 && prev != U'天' && prev != U'俩' &&
        !price && !(prev == U'同' && IsHan(after1) && after1 != U'性') &&
        !(cps[w.begin] == U'一' && cps[w.begin + 1] == after1))
      continue;
    out[i].tone = after == 4 || after == 5 ? 2 : 4;
  }
}

std::pair<std::size_t, std::size_t> ReadingChooser::WordAt(
    std::span<const char32_t> cps, std::size_t p) const {
  if (p >= cps.size()) return {p, p};
  Segmenter words(cps);
  const Segmenter::Word word = words.At(p);
  return {word.begin, word.end};
}

const ReadingChooser& CarriedChooser() {
  static const ReadingChooser chooser(CarriedTable());
  return chooser;
}

}  // namespace lanterwick
