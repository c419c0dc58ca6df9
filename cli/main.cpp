#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A closed pipe shows up as EPIPE, which ends the run quietly.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // The annotator buffers output itself.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::vector<std::string> args(argv, argv + argc);
  return lanterwick::RunCli(args, stdin, stdout, stderr);
}
