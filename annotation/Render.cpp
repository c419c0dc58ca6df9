#include "annotation/Render.h"

#include <algorithm>
#include <mutex>
#include <type_traits>

#include "choice/Syllables.h"
#include "text/HtmlText.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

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

template <typename Char>
void PutAscii(RenderOut<Char>& out, std::string_view s) {
  for (char c : s) *out.dst++ = static_cast<Char>(c);
}

// One character of echo text inside HTML, as HtmlCharOf has it.
template <typename Char>
void PutEscaped(RenderOut<Char>& out, char32_t cp) {
  const HtmlChar html = HtmlCharOf(cp);
  if (!html.reference.empty()) return PutAscii(out, html.reference);
  cp = html.cp;
  if constexpr (std::is_same_v<Char, char16_t>) {
    if (cp < 0x10000) {
      *out.dst++ = static_cast<char16_t>(cp);
    } else {
      *out.dst++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out.dst++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  } else {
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
    "rt{font-size:.6em}"
    // On paper: a page with margins, type in points, and a character never
    // parted from its reading at a line or page break.
    "ruby{break-inside:avoid;white-space:nowrap}"
    "@page{size:A4;margin:15mm}"
    "@media print{body{font-size:16pt}p{orphans:2;widows:2}"
    "rt{font-size:9pt}}</style>\n"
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

template <typename Char>
std::shared_ptr<const GroupSet<Char>> SharedGroups(const DBList& table,
                                                   ToneStyle tone) {
  struct Entry {
    std::uint64_t serial;
    ToneStyle tone;
    std::shared_ptr<const GroupSet<Char>> groups;
  };
  // The carried table's come with the program.
  if (table.Serial() == CarriedTable().Serial())
    return {std::shared_ptr<const void>(), &CarriedGroups<Char>(tone)};
  // A few loaded tables at a time; a run holds on to its own set.
  static std::mutex mutex;
  static std::vector<Entry> cache;
  std::lock_guard lock(mutex);
  for (const Entry& e : cache)
    if (e.serial == table.Serial() && e.tone == tone) return e.groups;
  auto groups = BuildGroupSet<Char>(table, tone);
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
    const ReadingChooser* chooser = nullptr;
    if (options.choose) {
      choose_ = options.choose;
    } else if (&table == &CarriedTable()) {
      chooser = &CarriedChooser();
    } else {
      ownChooser_ = std::make_unique<ReadingChooser>(table);
      chooser = ownChooser_.get();
    }
    if (!choose_)
      choose_ =
          [chooser, how = ChooseOptions{options.toneChange, options.lightTone,
                                        options.userWords}](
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
  std::size_t stop = lineEnd ? n : n - context_;
  if (choose_) {
    choose_({cps_.get(), n}, {ids_.get(), n}, {choices_.get(), n});
  } else {
    std::fill(choices_.get() + kept_, choices_.get() + stop, ReadingChoice{});
  }
  if (options_.format == OutputFormat::kGroups && !fallbacks_) {
    if (!WriteGroups(kept_, stop, out)) return false;
  } else if (options_.format == OutputFormat::kRubyHtml) {
    // A character's combining marks and variation selectors go into its
    // ruby base with it; a window ends before the last character, whose
    // marks may still be to come.
    if (!lineEnd) {
      std::size_t cut = stop;
      while (cut > kept_ && (cut == n || ExtendsCharacter(cps_[cut]))) {
        --cut;
        if (!ExtendsCharacter(cps_[cut])) break;
      }
      if (cut > kept_ && cut >= context_) stop = cut;
    }
    for (std::size_t i = kept_; i < stop;) {
      std::size_t marks = 0;
      while (i + 1 + marks < stop && ExtendsCharacter(cps_[i + 1 + marks]))
        ++marks;
      if (!WriteChar(i, choices_[i], out, marks)) return false;
      i += 1 + marks;
    }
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
                               RenderOut<Char>& out, std::size_t marks) {
  const GroupSet<Char>& g = *groups_;
  const std::uint32_t id = ids_[i];
  const std::uint32_t b = start_[id];
  const std::uint32_t e = start_[id + 1];
  const std::uint32_t first = g.firstPiece[id];
  const std::uint32_t pieces = g.firstPiece[id + 1] - first;
  const std::uint32_t k = choice.index < pieces ? choice.index : 0;
  const bool ruby = options_.format == OutputFormat::kRubyHtml;
  // A syllable of the user's takes at most 8 units and a comma.
  if (!out.Room(e - b + kRubyOverhead + 4 * marks + kCopySlack + 16))
    return false;

  // Pieces copy in fixed strides: the texts are padded and the room above
  // leaves the slack.
  auto copy = [&](const Char* src, std::size_t len) {
    out.dst = CopyPadded(out.dst, src, len);
  };
  auto piece = [&](std::uint32_t j) {
    copy(text_ + g.pieceBegin[first + j],
         g.pieceEnd[first + j] - g.pieceBegin[first + j]);
  };
  const bool retone = Retoned(choice);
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
    for (std::size_t j = 0; j <= marks && bare; ++j)
      PutEscaped(out, cps_[i + j]);
    if (bare) return true;
    PutAscii(out, "<ruby>");
    for (std::size_t j = 0; j <= marks; ++j) PutEscaped(out, cps_[i + j]);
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
    // The others in order, each written reading once: a piece that repeats
    // the chosen one, or one before it, shares its begin (see GroupSet). A
    // reading of the user's that the table lacks comes before them all,
    // and one that reads as a piece in this style stands for it.
    const std::basic_string_view<Char> ownText =
        own ? OwnText(choice.own) : std::basic_string_view<Char>();
    const std::uint32_t chosenAt = own ? 0 : g.pieceBegin[first + k];
    std::uint32_t reached = 0;
    for (std::uint32_t j = 0; j < pieces && !(own && e - b == 2); ++j) {
      const std::uint32_t at = g.pieceBegin[first + j];
      if (at == chosenAt || at <= reached) continue;
      reached = at;
      if (own && std::basic_string_view<Char>(
                     text_ + at, g.pieceEnd[first + j] - at) == ownText)
        continue;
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
  const std::uint8_t* const firstUnits =
      g.firstUnits.empty() ? nullptr : g.firstUnits.data();
  const std::uint32_t* const ids = ids_.get();
  const ReadingChoice* const choices = choices_.get();
  const std::size_t room = maxUnits_;
  Char* dst = out.dst;
  for (std::size_t i = from; i < stop; ++i) {
    if (static_cast<std::size_t>(out.end - dst) < room) [[unlikely]] {
      out.dst = dst;
      if (!out.Room(room)) return false;
      dst = out.dst;
    }
    const ReadingChoice choice = choices[i];
    const std::uint32_t id = ids[i];
    if ((choice.tone != 0 && Retoned(choice)) || (!best && choice.index != 0) ||
        choice.own != 0) [[unlikely]] {
      out.dst = dst;
      if (!WriteChar(i, choice, out)) return false;
      dst = out.dst;
      continue;
    }
    if constexpr (best) {
      if (choice.index == 0 && firstUnits != nullptr) [[likely]] {
        // Two loads side by side, where the pieces take three in a row.
        const std::uint32_t b = start[id] + 1;
        *dst++ = Char('(');
        dst = CopyPadded(dst, text + b, firstUnits[id]);
        *dst++ = Char(')');
        continue;
      }
      std::uint32_t at = firstPiece[id];
      if (choice.index != 0 && choice.index < firstPiece[id + 1] - at)
        at += choice.index;
      const std::uint32_t pb = pieceBegin[at];
      *dst++ = Char('(');
      dst = CopyPadded(dst, text + pb, pieceEnd[at] - pb);
      *dst++ = Char(')');
    } else {
      const std::uint32_t b = start[id];
      dst = CopyPadded(dst, text + b, start[id + 1] - b);
    }
  }
  out.dst = dst;
  return true;
}

// The chosen reading in the changed tone: rare (一 and 不 only), so it is
// worked out from the table's own reading each time.
template <typename Char>
void Renderer<Char>::PutRetoned(std::uint32_t id, std::uint32_t k, int tone,
                                RenderOut<Char>& out) const {
  const std::basic_string<Char> r =
      Encode<Char>(RetoneReading(table_.Readings(id)[k], tone, options_.tone));
  out.Put(r.data(), r.size());
}

// A reading of the user's that the table lacks, in the tone style (and the
// changed tone of 一 and 不, should one of them be such a reading).
template <typename Char>
void Renderer<Char>::PutOwn(ReadingChoice choice, RenderOut<Char>& out) {
  const std::u16string_view marked = MarkedSyllable(choice.own);
  if (choice.tone != 0 && Retoned(choice)) {
    const std::basic_string<Char> r =
        Encode<Char>(RetoneReading(marked, choice.tone, options_.tone));
    out.Put(r.data(), r.size());
    return;
  }
  const std::basic_string_view<Char> text = OwnText(choice.own);
  out.Put(text.data(), text.size());
}

template <typename Char>
std::basic_string_view<Char> Renderer<Char>::OwnText(std::uint16_t id) {
  if (ownText_.size() <= id) ownText_.resize(id + 1u);
  std::basic_string<Char>& text = ownText_[id];
  if (text.empty())
    text = Encode<Char>(StyleReadings(MarkedSyllable(id), options_.tone));
  return text;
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
