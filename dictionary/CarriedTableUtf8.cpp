// The carried table as UTF-8, in a file of its own: only tests read it, and
// a program that never calls CarriedTableUtf8() does not carry this copy.
#include "dictionary/CharTable.h"

namespace lanterwick {
namespace {
#include "chartable.inc"  // kCharTable{Utf8,Utf16}, from chartable.txt
}  // namespace

std::string_view CarriedTableUtf8() {
  return {reinterpret_cast<const char*>(kCharTableUtf8), kCharTableUtf8Size};
}

}  // namespace lanterwick
