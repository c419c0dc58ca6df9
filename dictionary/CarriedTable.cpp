#include <stdexcept>

#include "dictionary/CharTable.h"
#include "dictionary/Utf.h"

namespace lanterwick {
namespace {
#include "chartable.inc"  // kCharTableUtf8, generated from chartable.txt
}  // namespace

std::string_view CarriedTableUtf8() {
  return {reinterpret_cast<const char*>(kCharTableUtf8), kCharTableUtf8Size};
}

const DBList& CarriedTable() {
  static const DBList table = [] {
    std::u16string text;
    // The build checks the file; this only guards against a broken embed.
    if (!Utf8ToUtf16(CarriedTableUtf8(), text))
      throw std::runtime_error("carried character table is not valid UTF-8");
    DBList list;
    list.SetText(text);
    return list;
  }();
  return table;
}

}  // namespace lanterwick
