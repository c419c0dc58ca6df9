// The one renderer behind both annotators. A decoder (UTF-16 for the window,
// streaming UTF-8 for the command line) hands it the characters of a line
// with their group ids; it writes the readings line in the chosen mode, tone
// style and format, and frames the echo line the decoder copies.
//
//   mode    all     (zhōng,zhòng)(guó)   every reading, table order
//           ranked  (zhōng,zhòng)(guó)   the fitting reading first
//           best    (zhōng)(guó)         the fitting reading only
//   tone    marks zhōng, numbers zhong1, none zhong
//
// In the numbers style ü is written v (lǜ -> lv4) and a reading without a
// tone mark gets no digit (huo -> huo); in the none style ü stays ü and
// readings that differ only in tone are written once (zhong).
//
// The ruby-html format writes one HTML5 page: a paragraph per input line,
// each character with a reading as <ruby>中<rt>zhōng</rt></ruby> holding
// what its group would hold (all readings in the all mode, so --best gives
// the clean page), characters without one as plain, escaped text, as
// HtmlText.h has it; a character's combining marks stay in its ruby base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "choice/ReadingChooser.h"
#include "dictionary/CharTable.h"
#include "dictionary/GroupSet.h"
#include "pinyin/Tones.h"

namespace lanterwick {

enum class ReadingMode : std::uint8_t { kAll, kRanked, kBest };
enum class OutputFormat : std::uint8_t { kGroups, kRubyHtml };

// Fills a choice for every character of a window of a line, as
// ReadingChooser::Choose does.
using ChooseFunction = std::function<void(std::span<const char32_t> cps,
                                          std::span<const std::uint32_t> ids,
                                          std::span<ReadingChoice> out)>;

struct RenderOptions {
  ReadingMode mode = ReadingMode::kAll;
  ToneStyle tone = ToneStyle::kMarks;
  // Ranked and best modes: the changed tone of 一 and 不 before another
  // syllable (一个 yí gè) where the chooser gives one; citation tones
  // otherwise, and always in the all mode.
  bool toneChange = false;
  // Ranked and best modes: light syllables written light where the chooser
  // finds them (朋友 péng you; with toneChange also 看不见 kàn bu jiàn).
  // Off: every syllable in a tone of its own, for drills.
  bool lightTone = true;
  OutputFormat format = OutputFormat::kGroups;
  // The choice for the ranked and best modes, when set: a caller's own
  // rule. Unset: the carried chooser for the carried table, else one built
  // over the given table.
  ChooseFunction choose;
};

// Copies `len` units of a padded text to `dst`, which has kCopySlack units
// of room past them, and returns the end: up to kCopySlack units go as one
// copy of constant size, which compiles to a few moves instead of a call.
template <typename Char>
inline Char* CopyPadded(Char* dst, const Char* src, std::size_t len) {
  if (len <= kCopySlack) [[likely]]
    std::memcpy(dst, src, kCopySlack * sizeof(Char));
  else
    std::memcpy(dst, src, len * sizeof(Char));
  return dst + len;
}

// Every group of one table in one tone style and one encoding
// (dictionary/GroupSet.h): ready in the program for the carried table,
// built once per other loaded table and shared.
template <typename Char>
std::shared_ptr<const GroupSet<Char>> SharedGroups(const DBList& table,
                                                   ToneStyle tone);

// Where the renderer writes: [dst, end) is free. `grow` makes at least
// `need` units free (flushing, spilling or reallocating) and may move the
// buffer; `begin` plus `base` give output offsets.
template <typename Char>
struct RenderOut {
  Char* begin = nullptr;
  Char* dst = nullptr;
  Char* end = nullptr;
  std::uint64_t base = 0;
  bool (*grow)(void* context, RenderOut& out, std::size_t need) = nullptr;
  void* context = nullptr;

  bool Room(std::size_t need) {
    return static_cast<std::size_t>(end - dst) >= need ||
           grow(context, *this, need);
  }
  void Put(const Char* p, std::size_t n) {
    std::memcpy(dst, p, n * sizeof(Char));
    dst += n;
  }
  bool Write(std::basic_string_view<Char> s) {
    if (!Room(s.size() + kCopySlack)) return false;
    Put(s.data(), s.size());
    return true;
  }
};

// A group in the output: its offset (from the start of the run's output)
// and length, in output units.
struct GroupSpan {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

template <typename Char>
class Renderer {
 public:
  Renderer(const DBList& table, const RenderOptions& options,
           std::basic_string_view<Char> lineBreak);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Groups whose choice came only from the per-character fallback are
  // added here as the run writes them (ranked and best modes).
  void ReportFallbacks(std::vector<GroupSpan>* spans) { fallbacks_ = spans; }

  // All readings as groups: the decoder writes each group itself with
  // PutGroup, which needs MaxUnits() free units and checks nothing. The
  // decoder holds the group texts in locals: a member read back after
  // every store through a char pointer would cost the hot loop dearly.
  bool Direct() const { return direct_; }
  std::size_t MaxUnits() const { return maxUnits_; }
  // `bmp` is the table's group id of every single code unit, for the
  // decoders' per-character lookups (DBList::GroupIdOf for the others).
  struct Groups {
    const Char* text;
    const std::uint32_t* start;
    const std::uint32_t* bmp;
  };
  Groups DirectGroups() const { return {text_, start_, table_.BmpGroupIds()}; }
  static Char* PutGroup(Groups g, std::uint32_t id, Char* dst) {
    const std::uint32_t b = g.start[id];
    return CopyPadded(dst, g.text + b, g.start[id + 1] - b);
  }

  // Every other case: characters wait (a window with its context, for the
  // chooser) and are written when a window fills or the line ends.
  bool Put(char32_t cp, std::uint32_t id, RenderOut<Char>& out) {
    return !Hold(cp, id) || WriteWindow(out);
  }
  // Put in two steps, for a decoder's hot loop: Hold keeps the character
  // and says whether the window is full; then WriteWindow must follow.
  bool Hold(char32_t cp, std::uint32_t id) {
    cps_[count_] = cp;
    ids_[count_] = id;
    return ++count_ == kWindow;
  }
  bool WriteWindow(RenderOut<Char>& out) { return Decide(out, false); }

  // What goes before the first line and after the last (the page around a
  // ruby-html run); empty for groups.
  std::basic_string_view<Char> DocumentStart() const { return docStart_; }
  std::basic_string_view<Char> DocumentEnd() const { return docEnd_; }

  // Ends the readings of the line: writes what still waits, then the line
  // break that comes before the echo line, if WantsEcho().
  bool EndReadings(RenderOut<Char>& out);
  bool WantsEcho() const { return options_.format == OutputFormat::kGroups; }
  // Ends the line after its echo.
  bool EndLine(RenderOut<Char>& out) { return out.Write(lineEnd_); }
  std::basic_string_view<Char> LineEnd() const { return lineEnd_; }
  // What EndReadings writes after the readings, when Direct().
  std::basic_string_view<Char> MidLine() const { return midLine_; }

  const DBList& Table() const { return table_; }
  // Forgets the line in progress (after invalid input).
  void DropLine() {
    count_ = 0;
    kept_ = 0;
    open_ = false;
  }

 private:
  static constexpr std::size_t kWindow = 4096;

  bool Decide(RenderOut<Char>& out, bool lineEnd);
  // Whether the choice's own tone is written: light ones with lightTone,
  // the tone change with toneChange.
  bool Retoned(ReadingChoice choice) const {
    return choice.tone != 0 &&
           (choice.tone == 5 ? options_.lightTone : options_.toneChange);
  }
  // `marks`: characters after `i` that extend it (ruby-html only).
  bool WriteChar(std::size_t i, ReadingChoice choice, RenderOut<Char>& out,
                 std::size_t marks = 0);
  bool WriteGroups(std::size_t from, std::size_t stop, RenderOut<Char>& out);
  template <bool best>
  bool WriteGroupsAs(std::size_t from, std::size_t stop, RenderOut<Char>& out);
  [[gnu::noinline]] void PutRetoned(std::uint32_t id, std::uint32_t k, int tone,
                                    RenderOut<Char>& out) const;
  bool OpenLine(RenderOut<Char>& out);

  const DBList& table_;
  RenderOptions options_;
  std::shared_ptr<const GroupSet<Char>> groups_;
  const Char* text_;
  const std::uint32_t* start_;
  bool direct_;
  std::size_t maxUnits_;
  std::size_t context_;    // characters of context the choice needs
  ChooseFunction choose_;  // empty in the all mode
  std::unique_ptr<ReadingChooser> ownChooser_;
  std::vector<GroupSpan>* fallbacks_ = nullptr;

  std::basic_string<Char> lineStart_, midLine_, lineEnd_;
  std::basic_string<Char> docStart_, docEnd_;

  // The window: the line's characters not yet written, after `kept_`
  // characters of left context that were.
  std::unique_ptr<char32_t[]> cps_;
  std::unique_ptr<std::uint32_t[]> ids_;
  std::unique_ptr<ReadingChoice[]> choices_;
  std::size_t count_ = 0;
  std::size_t kept_ = 0;
  bool open_ = false;  // the line's start has been written
};

extern template class Renderer<char>;
extern template class Renderer<char16_t>;

}  // namespace lanterwick
