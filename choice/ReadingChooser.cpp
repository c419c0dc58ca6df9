#include "choice/ReadingChooser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "choice/ChoiceHash.h"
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

bool IsNumeral(char32_t cp) {
  return In(u"〇零一二两三四五六七八九十百千万亿", cp);
}

// Where grammar decides and the labelled sentences (mostly encyclopaedia
// text) say little: the reading a rule gives a polyphone that no word
// covers, or an empty view.
std::u16string_view Rule(std::span<const char32_t> cps, std::size_t p) {
  constexpr std::u16string_view kDegree = u"很太更最挺真越较好极特蛮";
  const char32_t c = cps[p];
  const char32_t prev = p > 0 ? cps[p - 1] : 0;
  const char32_t prev2 = p > 1 ? cps[p - 2] : 0;
  const char32_t next = p + 1 < cps.size() ? cps[p + 1] : 0;
  switch (c) {
    case U'得': {
      constexpr std::u16string_view kSubject =
          u"我你他她们就还也都总只必又可倒并该";
      constexpr std::u16string_view kVerb =
          u"去走把先再赶给做说跟和花靠等上回看写想学买找用吃喝";
      const char32_t next2 = p + 2 < cps.size() ? cps[p + 2] : 0;
      // 你得好好学习, 你得多喝水: "must", although 好 and 多 follow as in
      // 做得好, 好得多.
      if (In(kSubject, prev) && ((next == U'好' && next2 == U'好') ||
                                 (next == U'多' && In(kVerb, next2)))) {
        return u"děi";
      }
      if (In(u"很更太非十挺真越好多不满够快慢早晚清高低大小远近少乱直飞",
             next)) {
        return u"de";
      }
      if (In(kSubject, prev) && In(kVerb, next)) return u"děi";
      break;
    }
    case U'差':
      if (In(kDegree, prev) || prev == U'变') return u"chà";
      break;
    case U'累':
      if (In(kDegree, prev) || prev == U'又' || prev == U'不' ||
          In(u"了死坏着", next)) {
        return u"lèi";
      }
      break;
    case U'长':
      if (In(kDegree, prev)) return u"cháng";
      if (In(u"得大出满胖成", next)) return u"zhǎng";
      break;
    case U'地':
      // 慢慢地, 突然地; 大声地, 努力地, 认真地, 不停地, 高兴地 ...
      if (prev != 0 && (prev == prev2 || In(u"然声力真断停般样情意兴", prev)))
        return u"de";
      break;
    case U'藏':
      // 藏在门后, 藏着, 藏起来: hidden, not Tibet or a treasury.
      if (In(u"在着了起进到入于", next)) return u"cáng";
      break;
    case U'了':
      if (prev == U'不' && next != U'了' && next != U'之') return u"liǎo";
      break;
    case U'还':
      if (In(u"钱债款账", next) || (In(u"了清完", next) && p + 2 < cps.size() &&
                                    In(u"钱债款账", cps[p + 2]))) {
        return u"huán";
      }
      break;
    case U'重':
      if (In(kDegree, prev)) return u"zhòng";
      break;
    case U'为':
      if (In(u"你我他她它您", next)) return u"wèi";
      break;
    case U'数':
      if (In(u"了着过", next) || (prev == U'了' && prev2 == U'数')) {
        return u"shǔ";
      }
      break;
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
    return;
  }
  choice::PerGroup(table, {kPolyChar, kPolyCount}, ownReadings_, ownPoly_);
  readings_ = ownReadings_;
  poly_ = ownPoly_;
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
  }

  std::span<const char32_t> Line() const { return cps_; }

  Word At(std::size_t p) {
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

 private:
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
  std::array<std::size_t, kHeld> held_;
  std::array<std::uint8_t, kHeld> count_;
  std::array<std::array<Hit, kMaxWord>, kHeld> hits_;
};

int ReadingChooser::Ruled(std::span<const char32_t> cps, std::size_t p,
                          std::uint32_t id, unsigned readings) const {
  // After 姓, the reading the character takes as a surname.
  if (p > 0 && cps[p - 1] == U'姓') {
    const char32_t* const end = kSurnameChar + kSurnameCount;
    const char32_t* const at = std::lower_bound(kSurnameChar, end, cps[p]);
    if (at != end && *at == cps[p] &&
        kSurnameReading[at - kSurnameChar] < readings) {
      return kSurnameReading[at - kSurnameChar];
    }
  }
  const std::u16string_view ruled = Rule(cps, p);
  for (unsigned k = 0; !ruled.empty() && k < readings; ++k) {
    if (table_.Readings(id)[k] == ruled) return static_cast<int>(k);
  }
  return -1;
}

int ReadingChooser::RuleIndex(std::span<const char32_t> cps,
                              std::size_t p) const {
  if (p >= cps.size()) return -1;
  const std::uint32_t id = table_.GroupIdOf(cps[p]);
  if (id >= readings_.size() || readings_[id] < 2) return -1;
  return Ruled(cps, p, id, readings_[id]);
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

  std::array<std::int32_t, 16> score{};
  bool context = said < kInWord;
  // A character without weights of its own (none in the labelled
  // sentences) is decided by the shared features alone.
  if (kPolyBound[poly] != 0) {
    const auto at = [&](std::size_t i, int d) -> std::uint32_t {
      const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) + d;
      return k < 0 || k >= static_cast<std::ptrdiff_t>(cps.size())
                 ? static_cast<std::uint32_t>(kEdge)
                 : static_cast<std::uint32_t>(cps[static_cast<std::size_t>(k)]);
    };
    const auto c = static_cast<std::uint32_t>(cps[p]);
    const std::uint32_t l2 = at(p, -2), l1 = at(p, -1), r1 = at(p, 1),
                        r2 = at(p, 2);
    std::array<std::uint64_t, 7> keys;
    std::size_t nkeys = 0;
    keys[nkeys++] = (FeatureHash() << c << 0).Value();
    keys[nkeys++] = (FeatureHash() << c << 1 << l1).Value();
    keys[nkeys++] = (FeatureHash() << c << 2 << r1).Value();
    keys[nkeys++] = (FeatureHash() << c << 3 << l2).Value();
    keys[nkeys++] = (FeatureHash() << c << 4 << r2).Value();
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
  const std::uint8_t* const readings = readings_.data();
  const std::size_t known = readings_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t id = ids[i];
    if (id < known && readings[id] > 1)
      out[i] = ChooseOne(words, i, id, readings[id]);
  }
  if (options.toneChange) ChangeTones(words, ids.first(n), out.first(n));
}

// 一 and 不 before another syllable: 不 before a fourth tone is bú; 一 is yí
// before a fourth tone and yì before the others, except where it counts or
// orders (第一, 十一, 一月, 一九) or ends a word (统一, 唯一).
void ReadingChooser::ChangeTones(Segmenter& words,
                                 std::span<const std::uint32_t> ids,
                                 std::span<ReadingChoice> out) const {
  const std::span<const char32_t> cps = words.Line();
  for (std::size_t i = 0; i + 1 < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c != U'一' && c != U'不') continue;
    const std::uint32_t next = ids[i + 1];
    const auto known = [&](std::uint32_t id) {
      return id != 0 && id < readings_.size();
    };
    if (!known(ids[i]) || !known(next) || !IsHan(cps[i + 1])) continue;
    if (ToneOf(table_.Readings(ids[i])[out[i].index]) != (c == U'一' ? 1 : 4))
      continue;
    const int after = ToneOf(table_.Readings(next)[out[i + 1].index]);
    if (c == U'不') {
      if (after == 4) out[i].tone = 2;
      continue;
    }
    if ((i > 0 && (cps[i - 1] == U'第' || IsNumeral(cps[i - 1]))) ||
        IsNumeral(cps[i + 1]) || cps[i + 1] == U'月') {
      continue;
    }
    const Segmenter::Word word = words.At(i);
    if (word.end - word.begin > 1 && word.end == i + 1) continue;
    out[i].tone = after == 4 || after == 5 ? 2 : 4;
  }
}

const ReadingChooser& CarriedChooser() {
  static const ReadingChooser chooser(CarriedTable());
  return chooser;
}

}  // namespace lanterwick
