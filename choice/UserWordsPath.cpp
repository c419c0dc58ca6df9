#include "choice/UserWordsPath.h"

#include <cstdlib>

#ifdef _WIN32
#include <cwchar>

#include "text/Utf.h"
#endif

namespace lanterwick {
namespace {

std::string AppDirectory(std::string base) {
  if (base.empty()) return {};
  if (base.back() != '/') base += '/';
  return base + kOrganizationName + '/' + kApplicationName + '/';
}

#ifndef _WIN32
// $HOME, or the root directory when it is unset or empty, as Qt's
// QDir::homePath() has it.
std::string Home() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "/";
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}
#endif

}  // namespace

std::string DefaultUserWordsPath() {
#if defined(_WIN32)
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (!appData || !*appData) return {};
  std::u16string units;
  for (const wchar_t* p = appData; *p; ++p)
    units.push_back(*p == L'\\' ? u'/' : static_cast<char16_t>(*p));
  return AppDirectory(Utf16ToUtf8(units)) + kUserWordsFileName;
#elif defined(__APPLE__)
  return AppDirectory(Home() + "/Library/Application Support") +
         kUserWordsFileName;
#else
  // As Qt takes it: a relative XDG_DATA_HOME too (the base directory spec
  // would have it ignored, but the window would not).
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::string base =
      dataHome && *dataHome ? std::string(dataHome) : Home() + "/.local/share";
  return AppDirectory(base) + kUserWordsFileName;
#endif
}

}  // namespace lanterwick
