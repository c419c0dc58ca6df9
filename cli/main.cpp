#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Platform.h"

namespace {

int Run(const std::vector<std::string>& args) {
  lanterwick::PrepareStandardStreams();
  return lanterwick::RunCli(args, stdin, stdout, stderr);
}

}  // namespace

#ifdef _WIN32
// The wide entry point: the narrow argv of Windows is in the ANSI code page
// and loses characters outside it, Chinese file names among them.
int wmain(int argc, wchar_t** argv) {
  return Run(lanterwick::Utf8Arguments(argc, argv));
}
#else
int main(int argc, char** argv) {
  return Run(std::vector<std::string>(argv, argv + argc));
}
#endif
