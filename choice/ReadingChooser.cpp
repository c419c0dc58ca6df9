#include "choice/ReadingChooser.h"

#include <algorithm>

namespace lanterwick {

ReadingChooser::ReadingChooser(const DBList& table) : table_(table) {}

void ReadingChooser::Choose(std::span<const char32_t> cps,
                            std::span<const std::uint32_t> ids,
                            std::span<ReadingChoice> out) const {
  (void)cps;
  const std::u16string& text = table_.GroupText();
  const std::vector<std::uint32_t>& start = table_.GroupStart();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto b = text.begin() + start[ids[i]];
    const auto e = text.begin() + start[ids[i] + 1];
    const bool several = std::find(b, e, u',') != e;
    out[i] = {0, several ? ChoiceSource::kFallback : ChoiceSource::kSingle};
  }
}

const ReadingChooser& CarriedChooser() {
  static const ReadingChooser chooser(CarriedTable());
  return chooser;
}

}  // namespace lanterwick
