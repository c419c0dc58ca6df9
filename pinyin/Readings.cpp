#include "pinyin/Readings.h"

#include <algorithm>

namespace lanterwick {

std::size_t ReadingList::Count() const {
  if (text_.empty()) return 0;
  return static_cast<std::size_t>(
             std::count(text_.begin(), text_.end(), u',')) +
         1;
}

std::u16string_view ReadingList::operator[](std::size_t k) const {
  std::u16string_view rest = text_;
  for (; k > 0; --k) {
    const std::size_t comma = rest.find(u',');
    if (comma == std::u16string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
  return rest.substr(0, rest.find(u','));
}

ReadingList::Iterator ReadingList::begin() const {
  return text_.empty() ? Iterator() : Iterator(text_, 0);
}

ReadingList::Iterator::Iterator(std::u16string_view text, std::size_t at)
    : text_(text), at_(at) {
  const std::size_t comma = text_.find(u',', at_);
  end_ = (comma == std::u16string_view::npos ? text_.size() : comma) - at_;
}

ReadingList::Iterator& ReadingList::Iterator::operator++() {
  const std::size_t next = at_ + end_;
  if (next >= text_.size()) {
    at_ = std::u16string_view::npos;
    end_ = 0;
  } else {
    *this = Iterator(text_, next + 1);
  }
  return *this;
}

}  // namespace lanterwick
