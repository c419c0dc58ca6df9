#include "dictionary/CharTable.h"

#include <atomic>

#include "text/Lines.h"

namespace lanterwick {
namespace {

constexpr char16_t kTab = u'\t';
constexpr char16_t kQuote = u'"';
constexpr char16_t kSpace = u' ';

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A key that is one code unit or one valid surrogate pair, as a code point;
// otherwise -1.
long SingleCodePoint(std::u16string_view key) {
  if (key.size() == 1) return key[0];
  if (key.size() == 2 && IsHigh(key[0]) && IsLow(key[1]))
    return 0x10000 + ((key[0] - 0xD800L) << 10) + (key[1] - 0xDC00L);
  return -1;
}

// `text` without any of `units`, which hold the quotation mark. The usual
// field, wrapped in quotation marks and free of units inside, comes back as
// a view of `text`: loading copies nothing for it.
std::u16string_view StripUnits(std::u16string_view text,
                               std::u16string_view units,
                               std::u16string& buffer) {
  std::u16string_view inner = text;
  if (inner.size() >= 2 && inner.front() == kQuote && inner.back() == kQuote)
    inner = inner.substr(1, inner.size() - 2);
  if (inner.find_first_of(units) == std::u16string_view::npos) return inner;
  buffer.clear();
  for (char16_t u : text)
    if (units.find(u) == std::u16string_view::npos) buffer.push_back(u);
  return buffer;
}

std::u16string SearchKey(std::u16string_view key) {
  std::u16string out;
  out.reserve(key.size());
  for (char16_t u : key)
    if (u != u'\u201C' && u != u'\u201D' && u != kSpace) out.push_back(u);
  return out;
}

}  // namespace

void DBList::SetText(std::u16string_view text) {
  text_.assign(text);
  rowStart_.clear();
  rowEnd_.clear();
  const std::u16string_view all(text_);
  std::size_t pos = 0;
  std::u16string_view line;
  while (NextLine(all, pos, line)) {
    const auto start = static_cast<std::uint32_t>(line.data() - all.data());
    rowStart_.push_back(start);
    rowEnd_.push_back(start + static_cast<std::uint32_t>(line.size()));
  }

  groupText_.assign(u"()");
  groupText_.reserve(text_.size());
  groupStart_.assign({0, 2});
  groupStart_.reserve(Count() + 2);
  bmpGroup_.assign(0x10000, 0);
  suppPage_.assign(0x1000, 0);
  suppPages_.assign(1, {});
  otherKeys_.clear();
  for (std::size_t i = 0; i < Count(); ++i) IndexRow(i);
  static std::atomic<std::uint64_t> loads{0};
  serial_ = ++loads;
}

std::u16string_view DBList::Row(std::size_t i) const {
  return std::u16string_view(text_).substr(rowStart_[i],
                                           rowEnd_[i] - rowStart_[i]);
}

void DBList::IndexRow(std::size_t i) {
  const std::u16string_view row = Row(i);
  const std::uint32_t id = static_cast<std::uint32_t>(i + 1);

  // Field 3 lies between the second and the third TAB; a row with fewer
  // than two TABs has none and shows the empty group.
  std::u16string buffer;
  groupText_.push_back(u'(');
  const std::size_t tab1 = row.find(kTab);
  const std::size_t tab2 =
      tab1 == std::u16string_view::npos ? tab1 : row.find(kTab, tab1 + 1);
  if (tab2 != std::u16string_view::npos) {
    const std::size_t tab3 = row.find(kTab, tab2 + 1);
    const std::u16string_view field3 = row.substr(
        tab2 + 1, tab3 == std::u16string_view::npos ? tab3 : tab3 - tab2 - 1);
    groupText_.append(StripUnits(field3, u"\"", buffer));
  }
  groupText_.push_back(u')');
  groupStart_.push_back(static_cast<std::uint32_t>(groupText_.size()));

  const std::u16string_view key =
      StripUnits(row.substr(0, tab1), u"\" ", buffer);

  // Later rows overwrite earlier ones: the last match wins.
  const long cp = SingleCodePoint(key);
  if (cp >= 0)
    SetSingleKey(static_cast<char32_t>(cp), id);
  else
    otherKeys_[std::u16string(key)] = id;
}

void DBList::SetSingleKey(char32_t cp, std::uint32_t id) {
  if (cp < 0x10000) {
    bmpGroup_[cp] = id;
    return;
  }
  std::uint32_t& page = suppPage_[(cp - 0x10000) >> 8];
  if (page == 0) {
    page = static_cast<std::uint32_t>(suppPages_.size());
    suppPages_.emplace_back(256, 0);
  }
  suppPages_[page][cp & 0xFF] = id;
}

std::size_t DBList::FindRowIndex(std::u16string_view key) const {
  const std::u16string search = SearchKey(key);
  std::uint32_t id = 0;
  const long cp = SingleCodePoint(search);
  if (cp >= 0) {
    id = GroupIdOf(static_cast<char32_t>(cp));
  } else if (!otherKeys_.empty()) {
    const auto it = otherKeys_.find(search);
    if (it != otherKeys_.end()) id = it->second;
  }
  return id == 0 ? npos : id - 1;
}

bool DBList::FindCharRow(std::u16string_view key, std::u16string& row) const {
  const std::size_t i = FindRowIndex(key);
  if (i == npos) return false;
  row.assign(Row(i));
  return true;
}

}  // namespace lanterwick
