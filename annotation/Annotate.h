// Batch annotation: for every input line, its readings line (one group per
// character) and then the line itself.
//
//   AnnotateText(table, u"中和")
//     == u"(zhōng,zhòng)(hé,huo,hè,hú,huó,huò)\n中和\n"
//
// Lines end at the annotators' line breaks (IsLineBreak: LF, CR, CR LF,
// U+2028, U+2029); an empty line gives an empty readings line and an empty
// echo line; a final line break adds no pair. The walk is by character: a
// surrogate pair is one key and one group; a lone surrogate, like any
// character without a row, gives "()". Modes, tone styles and formats are
// the renderer's (annotation/Render.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/Render.h"
#include "dictionary/CharTable.h"

namespace lanterwick {

struct AnnotateOptions : RenderOptions {
  // Written after every output line, the last one included.
  std::u16string_view lineBreak = u"\n";
  // Called about every `progressStep` input units with the units done and
  // the total; returning false stops the run (AnnotateText then returns
  // false and `out` holds a partial result).
  std::function<bool(std::size_t done, std::size_t total)> progress;
  std::size_t progressStep = std::size_t{1} << 16;
  // If set, receives the groups (offsets into `out`) whose reading was
  // chosen only by the per-character fallback, in the ranked and best modes.
  std::vector<GroupSpan>* fallbackGroups = nullptr;
};

// Appends the annotation of `text` to `out`. Returns false only when the
// progress callback asked to stop.
bool AnnotateText(const DBList& table, std::u16string_view text,
                  std::u16string& out, const AnnotateOptions& options);

std::u16string AnnotateText(const DBList& table, std::u16string_view text,
                            const RenderOptions& options = {});

}  // namespace lanterwick
