#include "dictionary/CharTable.h"

namespace lanterwick {
namespace {
#include "chartable.inc"  // kCharTableUtf16, from chartable.txt
}  // namespace

std::u16string_view CarriedTableUtf16() {
  return {kCharTableUtf16, kCharTableUtf16Size};
}

const DBList& CarriedTable() {
  static const DBList table = [] {
    DBList list;
    list.SetText(CarriedTableUtf16());
    return list;
  }();
  return table;
}

}  // namespace lanterwick
