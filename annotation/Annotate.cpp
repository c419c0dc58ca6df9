#include "annotation/Annotate.h"

#include <cstring>

#include "dictionary/Lines.h"

namespace lanterwick {

void AppendReadingsLine(const DBList& table, std::u16string_view line,
                        std::u16string& out) {
  const char16_t* groups = table.GroupText().data();
  const std::uint32_t* start = table.GroupStart().data();
  const std::uint32_t* bmp = table.BmpGroupIds();
  constexpr std::size_t kStride = DBList::kGroupSlack;

  // Write through a raw pointer into spare room, growing as needed: this
  // loop is the whole cost of a run.
  std::size_t used = out.size();
  std::size_t room = used + line.size() * 8 + kStride;
  out.resize(room);
  char16_t* dst = out.data() + used;
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = line[i];
    std::uint32_t id;
    if (u < 0xD800 || u > 0xDFFF) {
      id = bmp[u];
    } else if (u <= 0xDBFF && i + 1 < n && line[i + 1] >= 0xDC00 &&
               line[i + 1] <= 0xDFFF) {
      id = table.GroupIdOf(0x10000 + ((u - 0xD800u) << 10) +
                           (line[i + 1] - 0xDC00u));
      ++i;
    } else {
      id = 0;  // lone surrogate
    }
    const char16_t* src = groups + start[id];
    const std::size_t len = start[id + 1] - start[id];
    used = static_cast<std::size_t>(dst - out.data());
    if (used + len + kStride > room) {
      // Room for the rest of this line only: zero-filling more would cost
      // the whole output again on every long line.
      room = used + len + kStride + (n - i) * 16;
      out.resize(room);
      dst = out.data() + used;
    }
    if (len <= kStride) {
      std::memcpy(dst, src, kStride * sizeof(char16_t));
    } else {
      std::memcpy(dst, src, len * sizeof(char16_t));
    }
    dst += len;
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
}

bool AnnotateText(const DBList& table, std::u16string_view text,
                  std::u16string& out, const AnnotateOptions& options) {
  std::size_t pos = 0;
  std::size_t nextReport = options.progressStep;
  std::u16string_view line;
  while (NextLine(text, pos, line)) {
    AppendReadingsLine(table, line, out);
    out.append(options.lineBreak);
    out.append(line);
    out.append(options.lineBreak);
    if (options.progress && pos >= nextReport) {
      nextReport = pos + options.progressStep;
      if (!options.progress(pos, text.size())) return false;
    }
  }
  if (options.progress) return options.progress(text.size(), text.size());
  return true;
}

std::u16string AnnotateText(const DBList& table, std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() * 6);
  AnnotateText(table, text, out, AnnotateOptions{});
  return out;
}

}  // namespace lanterwick
