/*
 * Annotates UTF-16 text by driving a Renderer line by line: each character's group id comes from
 * the table's per-unit array, or from GroupIdOf for a surrogate pair. In direct mode the loop
 * copies each group itself; otherwise it hands characters to the renderer, which writes them when
 * its window fills or the line ends. StringOut and GrowString let the renderer's RenderOut write
 * straight into the caller's string, and finish trims it to what was written.
 */
#include "annotation/Annotate.h"

#include <algorithm>

#include "text/Lines.h"

namespace lanterwick {
namespace {

struct StringOut {
  std::u16string& s;
  std::size_t estimate;  // units the first growth makes room for
};

// Grows geometrically and trims once at the end: growing per line would
// zero-fill the whole output again and again.
bool GrowString(void* context, RenderOut<char16_t>& out, std::size_t need) {
  StringOut& so = *static_cast<StringOut*>(context);
  const std::size_t used = static_cast<std::size_t>(out.dst - out.begin);
  // The first growth reserves the estimate, then growth doubles: for a 1000-unit text, used 0 and
  // need 100 give max(100, 0, 11096) = 11096 units.
  const std::size_t size =
      std::max({used + need, used * 2, so.s.size() + so.estimate});
  so.estimate = 0;
  so.s.resize(size);
  out.begin = so.s.data();
  out.dst = out.begin + used;
  out.end = out.begin + size;
  return true;
}

}  // namespace

bool AnnotateText(const DBList& table, std::u16string_view text,
                  std::u16string& out, const AnnotateOptions& options) {
  Renderer<char16_t> render(table, options, options.lineBreak);
  render.ReportFallbacks(options.fallbackGroups);
  StringOut so{out, text.size() * 7 + 4096};
  RenderOut<char16_t> o;
  o.begin = out.data();
  // dst starts at the string's current end with no free room, so existing content is kept and the
  // first write calls GrowString.
  o.dst = o.begin + out.size();
  o.end = o.dst;
  o.grow = GrowString;
  o.context = &so;
  // Every return goes through here, so the zero-filled tail left by resize is cut even when
  // progress stops the run.
  auto finish = [&](bool result) {
    out.resize(static_cast<std::size_t>(o.dst - o.begin));
    return result;
  };
  o.Write(render.DocumentStart());

  const bool direct = render.Direct();
  const Renderer<char16_t>::Groups groups = render.DirectGroups();
  const std::size_t maxUnits = render.MaxUnits();
  const std::uint32_t* bmp = groups.bmp;
  const std::size_t n = text.size();
  std::size_t pos = 0;
  std::size_t nextReport = options.progressStep;
  while (pos < n) {
    const std::size_t lineStart = pos;
    // The write position stays in a local through the hot loop; o.dst is synced before each call
    // that may grow the buffer.
    char16_t* dst = o.dst;
    while (pos < n) {
      const char16_t u = text[pos];
      if (IsLineBreak(u)) break;
      char32_t cp = u;
      std::uint32_t id;
      if (u < 0xD800 || u > 0xDFFF) {
        id = bmp[u];
      } else if (u <= 0xDBFF && pos + 1 < n && text[pos + 1] >= 0xDC00 &&
                 text[pos + 1] <= 0xDFFF) {
        // For example, D840 DC00 gives (0x40 << 10) + 0x10000 = 0x20000; both units are consumed.
        cp = 0x10000 + ((u - 0xD800u) << 10) + (text[pos + 1] - 0xDC00u);
        id = table.GroupIdOf(cp);
        ++pos;
      } else {
        id = 0;  // lone surrogate
      }
      ++pos;
      if (direct) {
        // PutGroup checks no bounds, so maxUnits free units must be ensured first.
        if (static_cast<std::size_t>(o.end - dst) < maxUnits) {
          o.dst = dst;
          o.Room(maxUnits);
          dst = o.dst;
        }
        dst = Renderer<char16_t>::PutGroup(groups, id, dst);
      } else {
        o.dst = dst;
        render.Put(cp, id, o);
        dst = o.dst;
      }
    }
    o.dst = dst;
    const std::u16string_view line = text.substr(lineStart, pos - lineStart);
    if (pos < n) {
      const char16_t b = text[pos++];
      // CR LF counts as one break; a break at the very end starts no extra line.
      if (b == u'\r' && pos < n && text[pos] == u'\n') ++pos;
    }
    render.EndReadings(o);
    if (render.WantsEcho()) o.Write(line);
    render.EndLine(o);
    if (options.progress && pos >= nextReport) {
      // The next report is measured from the current position, so a long line can overshoot the
      // step.
      nextReport = pos + options.progressStep;
      if (!options.progress(pos, n)) return finish(false);
    }
  }
  o.Write(render.DocumentEnd());
  if (options.progress) return finish(options.progress(n, n));
  return finish(true);
}

std::u16string AnnotateText(const DBList& table, std::u16string_view text,
                            const RenderOptions& options) {
  std::u16string out;
  AnnotateOptions all;
  static_cast<RenderOptions&>(all) = options;
  AnnotateText(table, text, out, all);
  return out;
}

}  // namespace lanterwick
