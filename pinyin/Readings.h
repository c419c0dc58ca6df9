// A character's readings as the table lists them, separated by ",":
// u"zhōng,zhòng". An empty text holds no reading; otherwise each comma
// separates two readings, empty ones included (u"huì," holds two).
//
//   const ReadingList r(u"hé,hè,huo");
//   r.Count();                           // 3
//   r[1];                                // u"hè"
//   for (std::u16string_view s : r) {}   // u"hé", u"hè", u"huo"
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace lanterwick {

class ReadingList {
 public:
  ReadingList() = default;
  explicit ReadingList(std::u16string_view text) : text_(text) {}

  // The readings as given, commas included.
  std::u16string_view Text() const { return text_; }
  bool Empty() const { return text_.empty(); }
  std::size_t Count() const;
  // Reading k, or an empty view past the last.
  std::u16string_view operator[](std::size_t k) const;

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::u16string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::u16string_view*;
    using reference = std::u16string_view;

    Iterator() = default;
    std::u16string_view operator*() const { return text_.substr(at_, end_); }
    Iterator& operator++() {
      const std::size_t next = at_ + end_;
      if (next >= text_.size()) {
        at_ = std::u16string_view::npos;
        end_ = 0;
      } else {
        *this = Iterator(text_, next + 1);
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.at_ == b.at_;
    }

   private:
    friend class ReadingList;
    // Inline: loading a table walks every reading of every row.
    Iterator(std::u16string_view text, std::size_t at) : text_(text), at_(at) {
      const std::size_t comma = text_.find(u',', at_);
      end_ = (comma == std::u16string_view::npos ? text_.size() : comma) - at_;
    }

    std::u16string_view text_;
    std::size_t at_ = std::u16string_view::npos;  // npos: past the last
    std::size_t end_ = 0;                         // length of this reading
  };

  Iterator begin() const {
    return text_.empty() ? Iterator() : Iterator(text_, 0);
  }
  Iterator end() const { return {}; }

 private:
  std::u16string_view text_;
};

}  // namespace lanterwick
