#include "annotation/Render.h"

#include <algorithm>
#include <mutex>
#include <type_traits>

#include "choice/Syllables.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

struct Marked {
  char16_t letter;
  char16_t base;
  std::uint8_t tone;
};

// Precomposed tone-marked letters; a breve stands for the third tone as a
// caron does.
constexpr Marked kMarked[] = {
    {u'ā', u'a', 1}, {u'á', u'a', 2}, {u'ǎ', u'a', 3}, {u'à', u'a', 4},
    {u'ă', u'a', 3}, {u'ē', u'e', 1}, {u'é', u'e', 2}, {u'ě', u'e', 3},
    {u'è', u'e', 4}, {u'ĕ', u'e', 3}, {u'ī', u'i', 1}, {u'í', u'i', 2},
    {u'ǐ', u'i', 3}, {u'ì', u'i', 4}, {u'ĭ', u'i', 3}, {u'ō', u'o', 1},
    {u'ó', u'o', 2}, {u'ǒ', u'o', 3}, {u'ò', u'o', 4}, {u'ŏ', u'o', 3},
    {u'ū', u'u', 1}, {u'ú', u'u', 2}, {u'ǔ', u'u', 3}, {u'ù', u'u', 4},
    {u'ŭ', u'u', 3}, {u'ǖ', u'ü', 1}, {u'ǘ', u'ü', 2}, {u'ǚ', u'ü', 3},
    {u'ǜ', u'ü', 4}, {u'Ā', u'A', 1}, {u'Á', u'A', 2}, {u'Ǎ', u'A', 3},
    {u'À', u'A', 4}, {u'Ē', u'E', 1}, {u'É', u'E', 2}, {u'Ě', u'E', 3},
    {u'È', u'E', 4}, {u'Ī', u'I', 1}, {u'Í', u'I', 2}, {u'Ǐ', u'I', 3},
    {u'Ì', u'I', 4}, {u'Ō', u'O', 1}, {u'Ó', u'O', 2}, {u'Ǒ', u'O', 3},
    {u'Ò', u'O', 4}, {u'Ū', u'U', 1}, {u'Ú', u'U', 2}, {u'Ǔ', u'U', 3},
    {u'Ù', u'U', 4}, {u'Ǖ', u'Ü', 1}, {u'Ǘ', u'Ü', 2}, {u'Ǚ', u'Ü', 3},
    {u'Ǜ', u'Ü', 4}, {u'ế', u'ê', 2}, {u'ề', u'ê', 4}, {u'Ế', u'Ê', 2},
    {u'Ề', u'Ê', 4}, {u'ḿ', u'm', 2}, {u'Ḿ', u'M', 2}, {u'ń', u'n', 2},
    {u'ň', u'n', 3}, {u'ǹ', u'n', 4}, {u'Ń', u'N', 2}, {u'Ň', u'N', 3},
    {u'Ǹ', u'N', 4},
};

int CombiningTone(char16_t c) {
  switch (c) {
    case 0x0304:
      return 1;
    case 0x0301:
      return 2;
    case 0x030C:
    case 0x0306:
      return 3;
    case 0x0300:
      return 4;
    default:
      return 0;
  }
}

const Marked* FindMarked(char16_t c) {
  for (const Marked& m : kMarked)
    if (m.letter == c) return &m;
  return nullptr;
}

// ASCII other than letters and digits separates syllables: the comma
// between readings, a space inside one.
bool Separates(char16_t c) {
  return c < 0x80 && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9'));
}

template <typename Char>
std::basic_string<Char> Encode(std::u16string_view s) {
  if constexpr (std::is_same_v<Char, char16_t>)
    return std::u16string(s);
  else
    return Utf16ToUtf8(s);
}

template <typename Char>
std::basic_string<Char> Ascii(std::string_view s) {
  return std::basic_string<Char>(s.begin(), s.end());
}

// Appends UTF-16 text in the set's encoding (a lone surrogate, which
// readings do not hold, as U+FFFD).
void AppendEncoded(std::u16string& out, std::u16string_view s) { out += s; }
void AppendEncoded(std::string& out, std::u16string_view s) {
  AppendUtf8(s, out);
}

template <typename Char>
GroupSet<Char> BuildGroups(const DBList& table, ToneStyle tone) {
  GroupSet<Char> set;
  const std::u16string_view text = table.GroupText();
  const std::vector<std::uint32_t>& start = table.GroupStart();
  set.text.reserve(text.size() * (sizeof(Char) == 1 ? 2 : 1) + kCopySlack);
  set.start.reserve(start.size());
  set.firstPiece.reserve(start.size());
  set.pieceBegin.reserve(start.size() * 2);
  set.pieceEnd.reserve(start.size() * 2);
  for (std::size_t id = 0; id + 1 < start.size(); ++id) {
    // Every group is "(" + contents + ")".
    const std::u16string_view contents =
        text.substr(start[id] + 1, start[id + 1] - start[id] - 2);
    set.start.push_back(static_cast<std::uint32_t>(set.text.size()));
    set.firstPiece.push_back(static_cast<std::uint32_t>(set.pieceBegin.size()));
    set.text.push_back(Char('('));
    const std::size_t from = set.text.size();
    if (tone == ToneStyle::kMarks)
      AppendEncoded(set.text, contents);
    else
      AppendEncoded(set.text, StyleReadings(contents, tone));
    const std::size_t to = set.text.size();
    std::size_t at = from;
    for (std::size_t i = from; i <= to; ++i) {
      if (i == to || set.text[i] == Char(',')) {
        set.pieceBegin.push_back(static_cast<std::uint32_t>(at));
        set.pieceEnd.push_back(static_cast<std::uint32_t>(i));
        at = i + 1;
      }
    }
    set.text.push_back(Char(')'));
    set.longest = std::max(set.longest, to - from + 2);
  }
  set.start.push_back(static_cast<std::uint32_t>(set.text.size()));
  set.firstPiece.push_back(static_cast<std::uint32_t>(set.pieceBegin.size()));
  set.text.append(kCopySlack, Char(0));
  return set;
}

template <typename Char>
void PutAscii(RenderOut<Char>& out, std::string_view s) {
  for (char c : s) *out.dst++ = static_cast<Char>(c);
}

// One character of echo text inside HTML: markup characters as references;
// those a valid page may not hold in its text shown as their control
// pictures (C0 controls, DEL) or as U+FFFD (C1 controls, noncharacters);
// everything else as itself.
template <typename Char>
void PutEscaped(RenderOut<Char>& out, char32_t cp) {
  if (cp == U'&') return PutAscii(out, "&amp;");
  if (cp == U'<') return PutAscii(out, "&lt;");
  if (cp == U'>') return PutAscii(out, "&gt;");
  if (cp < 0x20 && cp != U'\t')
    cp += 0x2400;
  else if (cp == 0x7F)
    cp = 0x2421;
  else if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
           (cp & 0xFFFE) == 0xFFFE)
    cp = 0xFFFD;
  if constexpr (std::is_same_v<Char, char16_t>) {
    if (cp < 0x10000) {
      *out.dst++ = static_cast<char16_t>(cp);  // a lone surrogate stays
    } else {
      *out.dst++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out.dst++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  } else {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
      *out.dst++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out.dst++ = static_cast<char>(0xC0 | (cp >> 6));
      *out.dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out.dst++ = static_cast<char>(0xE0 | (cp >> 12));
      *out.dst++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out.dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out.dst++ = static_cast<char>(0xF0 | (cp >> 18));
      *out.dst++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out.dst++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out.dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
}

// Most a character adds around its readings in ruby-html.
constexpr std::size_t kRubyOverhead = 64;

constexpr std::string_view kPageStart =
    "<!DOCTYPE html>\n"
    "<html lang=\"zh\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Lanterwick</title>\n"
    "<style>p{margin:0 0 .3em;min-height:1em;line-height:2.2}"
    "rt{font-size:.6em}</style>\n"
    "</head>\n"
    "<body>\n";
constexpr std::string_view kPageEnd = "</body>\n</html>\n";

template <typename Char>
std::basic_string<Char> WithBreaks(std::string_view ascii,
                                   std::basic_string_view<Char> lineBreak) {
  std::basic_string<Char> out;
  for (char c : ascii) {
    if (c == '\n')
      out += lineBreak;
    else
      out.push_back(static_cast<Char>(c));
  }
  return out;
}

}  // namespace

std::u16string StyleReadings(std::u16string_view readings, ToneStyle style) {
  if (style == ToneStyle::kMarks) return std::u16string(readings);
  const bool numbers = style == ToneStyle::kNumbers;
  std::u16string out;
  out.reserve(readings.size() + 8);
  int tone = 0;
  auto endSyllable = [&] {
    if (numbers && tone != 0) out.push_back(static_cast<char16_t>(u'0' + tone));
    tone = 0;
  };
  auto letter = [&](char16_t c) {
    if (numbers && c == u'ü') c = u'v';
    if (numbers && c == u'Ü') c = u'V';
    out.push_back(c);
  };
  for (char16_t c : readings) {
    if (Separates(c)) {
      endSyllable();
      out.push_back(c);
    } else if (const int t = CombiningTone(c); t != 0) {
      if (tone == 0) tone = t;
    } else if (const Marked* m = FindMarked(c)) {
      if (tone == 0) tone = m->tone;
      letter(m->base);
    } else {
      letter(c);
    }
  }
  endSyllable();
  return out;
}

std::u16string RetoneReading(std::u16string_view reading, int tone,
                             ToneStyle style) {
  std::u16string base = StyleReadings(reading, ToneStyle::kNone);
  if (style == ToneStyle::kNone || tone < 1 || tone > 4) return base;
  if (style == ToneStyle::kNumbers) {
    base = StyleReadings(base, ToneStyle::kNumbers);  // ü as v
    base.push_back(static_cast<char16_t>(u'0' + tone));
    return base;
  }
  // The mark goes on a or e, on the o of ou, else on the last vowel.
  auto isVowel = [](char16_t c) {
    return std::u16string_view(u"aeiouüAEIOUÜ").find(c) !=
           std::u16string_view::npos;
  };
  std::size_t at = base.find_first_of(u"aeAE");
  if (at == base.npos) {
    at = base.find(u"ou");
    if (at == base.npos) {
      for (std::size_t i = base.size(); i-- > 0;)
        if (isVowel(base[i])) {
          at = i;
          break;
        }
    }
  }
  if (at == base.npos) return base;
  for (const Marked& m : kMarked)
    if (m.base == base[at] && m.tone == tone && m.letter != u'ă' &&
        m.letter != u'ĕ' && m.letter != u'ĭ' && m.letter != u'ŏ' &&
        m.letter != u'ŭ') {
      base[at] = m.letter;
      break;
    }
  return base;
}

template <typename Char>
std::shared_ptr<const GroupSet<Char>> SharedGroups(const DBList& table,
                                                   ToneStyle tone) {
  struct Entry {
    std::uint64_t serial;
    ToneStyle tone;
    std::shared_ptr<const GroupSet<Char>> groups;
  };
  // A few loaded tables at a time; a run holds on to its own set.
  static std::mutex mutex;
  static std::vector<Entry> cache;
  std::lock_guard lock(mutex);
  for (const Entry& e : cache)
    if (e.serial == table.Serial() && e.tone == tone) return e.groups;
  auto groups =
      std::make_shared<const GroupSet<Char>>(BuildGroups<Char>(table, tone));
  if (cache.size() >= 8) cache.erase(cache.begin());
  cache.push_back({table.Serial(), tone, groups});
  return groups;
}

template std::shared_ptr<const GroupSet<char>> SharedGroups(const DBList&,
                                                            ToneStyle);
template std::shared_ptr<const GroupSet<char16_t>> SharedGroups(const DBList&,
                                                                ToneStyle);

template <typename Char>
Renderer<Char>::Renderer(const DBList& table, const RenderOptions& options,
                         std::basic_string_view<Char> lineBreak)
    : table_(table),
      options_(options),
      groups_(SharedGroups<Char>(table, options.tone)),
      text_(groups_->text.data()),
      start_(groups_->start.data()),
      direct_(options.mode == ReadingMode::kAll &&
              options.format == OutputFormat::kGroups),
      maxUnits_(groups_->longest + kCopySlack),
      context_(options.mode == ReadingMode::kAll ? 0
                                                 : ReadingChooser::kContext) {
  if (options.mode != ReadingMode::kAll) {
    const ReadingChooser* chooser = options.chooser;
    if (options.choose) {
      choose_ = options.choose;
    } else if (!chooser && &table == &CarriedTable()) {
      chooser = &CarriedChooser();
    } else if (!chooser) {
      ownChooser_ = std::make_unique<ReadingChooser>(table);
      chooser = ownChooser_.get();
    }
    if (!choose_)
      choose_ =
          [chooser, how = ChooseOptions{options.toneChange, options.userWords}](
              std::span<const char32_t> cps, std::span<const std::uint32_t> ids,
              std::span<ReadingChoice> out) {
            chooser->Choose(cps, ids, out, how);
          };
  }
  if (!direct_) {
    cps_.reset(new char32_t[kWindow]);
    ids_.reset(new std::uint32_t[kWindow]);
    choices_.reset(new ReadingChoice[kWindow]);
  }
  if (options.format == OutputFormat::kRubyHtml) {
    lineStart_ = Ascii<Char>("<p>");
    lineEnd_ = Ascii<Char>("</p>") + std::basic_string<Char>(lineBreak);
    docStart_ = WithBreaks<Char>(kPageStart, lineBreak);
    docEnd_ = WithBreaks<Char>(kPageEnd, lineBreak);
  } else {
    midLine_ = lineBreak;
    lineEnd_ = lineBreak;
  }
}

template <typename Char>
Renderer<Char>::~Renderer() = default;

template <typename Char>
bool Renderer<Char>::OpenLine(RenderOut<Char>& out) {
  open_ = true;
  return lineStart_.empty() || out.Write(lineStart_);
}

template <typename Char>
bool Renderer<Char>::Decide(RenderOut<Char>& out, bool lineEnd) {
  if (!open_ && !OpenLine(out)) return false;
  const std::size_t n = count_;
  const std::size_t stop = lineEnd ? n : n - context_;
  if (choose_) {
    choose_({cps_.get(), n}, {ids_.get(), n}, {choices_.get(), n});
  } else {
    std::fill(choices_.get() + kept_, choices_.get() + stop, ReadingChoice{});
  }
  if (options_.format == OutputFormat::kGroups && !fallbacks_) {
    if (!WriteGroups(kept_, stop, out)) return false;
  } else {
    for (std::size_t i = kept_; i < stop; ++i)
      if (!WriteChar(i, choices_[i], out)) return false;
  }
  if (lineEnd) {
    count_ = kept_ = 0;
    return true;
  }
  // Keep the undecided tail and the context before it for the next window.
  const std::size_t from = stop - context_;
  std::copy(cps_.get() + from, cps_.get() + n, cps_.get());
  std::copy(ids_.get() + from, ids_.get() + n, ids_.get());
  count_ = n - from;
  kept_ = stop - from;
  return true;
}

template <typename Char>
bool Renderer<Char>::WriteChar(std::size_t i, ReadingChoice choice,
                               RenderOut<Char>& out) {
  const GroupSet<Char>& g = *groups_;
  const std::uint32_t id = ids_[i];
  const std::uint32_t b = start_[id];
  const std::uint32_t e = start_[id + 1];
  const std::uint32_t first = g.firstPiece[id];
  const std::uint32_t pieces = g.firstPiece[id + 1] - first;
  const std::uint32_t k = choice.index < pieces ? choice.index : 0;
  const bool ruby = options_.format == OutputFormat::kRubyHtml;
  // A syllable of the user's takes at most 8 units and a comma.
  if (!out.Room(e - b + kRubyOverhead + kCopySlack + 16)) return false;

  // Pieces copy in fixed strides: the texts are padded and the room above
  // leaves the slack.
  auto copy = [&](const Char* src, std::size_t len) {
    // A constant size compiles to a few moves, not a call.
    if (len <= kCopySlack)
      std::memcpy(out.dst, src, kCopySlack * sizeof(Char));
    else
      std::memcpy(out.dst, src, len * sizeof(Char));
    out.dst += len;
  };
  auto piece = [&](std::uint32_t j) {
    copy(text_ + g.pieceBegin[first + j],
         g.pieceEnd[first + j] - g.pieceBegin[first + j]);
  };
  const bool retone = choice.tone != 0 && options_.toneChange;
  const bool own = choice.own != 0;
  auto chosen = [&] {
    if (own)
      PutOwn(choice, out);
    else if (retone)
      PutRetoned(id, k, choice.tone, out);
    else
      piece(k);
  };
  if (ruby) {
    const bool bare =
        !own && (options_.mode == ReadingMode::kBest
                     ? g.pieceEnd[first + k] == g.pieceBegin[first + k]
                     : e - b == 2);
    if (bare) {
      PutEscaped(out, cps_[i]);
      return true;
    }
    PutAscii(out, "<ruby>");
    PutEscaped(out, cps_[i]);
    PutAscii(out, "<rt>");
  }
  Char* const groupAt = out.dst;
  if (!ruby) *out.dst++ = Char('(');
  if (options_.mode == ReadingMode::kBest) {
    chosen();
  } else if (k == 0 && !retone && !own) {
    copy(text_ + b + 1, e - b - 2);
  } else {
    chosen();
    for (std::uint32_t j = 0; j < pieces; ++j) {
      // The user's reading, which the table lacks, comes before them all.
      if (j == k && !own) continue;
      if (own && e - b == 2) break;  // no row: nothing but the user's
      *out.dst++ = Char(',');
      piece(j);
    }
  }
  if (!ruby) *out.dst++ = Char(')');
  if (fallbacks_ && choice.source == ChoiceSource::kFallback)
    fallbacks_->push_back(
        {out.base + static_cast<std::uint64_t>(groupAt - out.begin),
         static_cast<std::uint64_t>(out.dst - groupAt)});
  if (ruby) PutAscii(out, "</rt></ruby>");
  return true;
}

// WriteChar for groups in the ranked and best modes, with the common cases
// (the chosen reading first in ranked; any reading in best) inline. Either
// writes no more units than the whole group.
template <typename Char>
bool Renderer<Char>::WriteGroups(std::size_t from, std::size_t stop,
                                 RenderOut<Char>& out) {
  return options_.mode == ReadingMode::kBest
             ? WriteGroupsAs<true>(from, stop, out)
             : WriteGroupsAs<false>(from, stop, out);
}

template <typename Char>
template <bool best>
bool Renderer<Char>::WriteGroupsAs(std::size_t from, std::size_t stop,
                                   RenderOut<Char>& out) {
  const GroupSet<Char>& g = *groups_;
  const Char* const text = text_;
  const std::uint32_t* const start = start_;
  const std::uint32_t* const firstPiece = g.firstPiece.data();
  const std::uint32_t* const pieceBegin = g.pieceBegin.data();
  const std::uint32_t* const pieceEnd = g.pieceEnd.data();
  const std::uint32_t* const ids = ids_.get();
  const ReadingChoice* const choices = choices_.get();
  const bool toneChange = options_.toneChange;
  const std::size_t room = maxUnits_;
  Char* dst = out.dst;
  auto copy = [&](const Char* src, std::size_t len) {
    if (len <= kCopySlack) [[likely]]
      std::memcpy(dst, src, kCopySlack * sizeof(Char));
    else
      std::memcpy(dst, src, len * sizeof(Char));
    dst += len;
  };
  for (std::size_t i = from; i < stop; ++i) {
    if (static_cast<std::size_t>(out.end - dst) < room) [[unlikely]] {
      out.dst = dst;
      if (!out.Room(room)) return false;
      dst = out.dst;
    }
    const ReadingChoice choice = choices[i];
    const std::uint32_t id = ids[i];
    if ((choice.tone != 0 && toneChange) || (!best && choice.index != 0) ||
        choice.own != 0) [[unlikely]] {
      out.dst = dst;
      if (!WriteChar(i, choice, out)) return false;
      dst = out.dst;
      continue;
    }
    if constexpr (best) {
      std::uint32_t at = firstPiece[id];
      if (choice.index != 0 && choice.index < firstPiece[id + 1] - at)
        at += choice.index;
      const std::uint32_t pb = pieceBegin[at];
      *dst++ = Char('(');
      copy(text + pb, pieceEnd[at] - pb);
      *dst++ = Char(')');
    } else {
      const std::uint32_t b = start[id];
      copy(text + b, start[id + 1] - b);
    }
  }
  out.dst = dst;
  return true;
}

// The chosen reading in the changed tone: rare (一 and 不 only), so it is
// worked out from the table's own text each time.
template <typename Char>
void Renderer<Char>::PutRetoned(std::uint32_t id, std::uint32_t k, int tone,
                                RenderOut<Char>& out) const {
  const std::vector<std::uint32_t>& start = table_.GroupStart();
  const std::u16string_view group =
      std::u16string_view(table_.GroupText())
          .substr(start[id] + 1, start[id + 1] - start[id] - 2);
  std::size_t from = 0;
  for (std::uint32_t j = 0; j < k; ++j) from = group.find(u',', from) + 1;
  const std::size_t to = group.find(u',', from);
  const std::basic_string<Char> r = Encode<Char>(
      RetoneReading(group.substr(from, to == group.npos ? to : to - from), tone,
                    options_.tone));
  out.Put(r.data(), r.size());
}

// A reading of the user's that the table lacks, in the tone style (and the
// changed tone of 一 and 不, should one of them be such a reading).
template <typename Char>
void Renderer<Char>::PutOwn(ReadingChoice choice, RenderOut<Char>& out) {
  const std::u16string_view marked = MarkedSyllable(choice.own);
  if (choice.tone != 0 && options_.toneChange) {
    const std::basic_string<Char> r =
        Encode<Char>(RetoneReading(marked, choice.tone, options_.tone));
    out.Put(r.data(), r.size());
    return;
  }
  if (ownText_.size() <= choice.own) ownText_.resize(choice.own + 1u);
  std::basic_string<Char>& text = ownText_[choice.own];
  if (text.empty()) text = Encode<Char>(StyleReadings(marked, options_.tone));
  out.Put(text.data(), text.size());
}

template <typename Char>
bool Renderer<Char>::EndReadings(RenderOut<Char>& out) {
  if (!direct_ && !Decide(out, true)) return false;
  open_ = false;
  return midLine_.empty() || out.Write(midLine_);
}

template class Renderer<char>;
template class Renderer<char16_t>;

}  // namespace lanterwick
