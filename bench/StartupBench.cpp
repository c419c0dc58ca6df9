// Start-up as a whole process: annotating one short line with --best
// against `cat` of the same line, run in turn, each many times. A script
// that calls the annotator once per sentence pays this every time; the goal
// is at most twice what cat costs.
//
//   startup_bench [ANNOTATOR [RUNS]]
//
// Prints the median wall and CPU time (user + system) of each and the
// ratios of the medians. The line is written to a temporary file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Times {
  std::vector<double> wallMs, cpuMs;
};

double Ms(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 +
         static_cast<double>(t.tv_usec) / 1e3;
}

// Runs `argv` once with its output to /dev/null; false when it fails.
bool RunOnce(std::vector<std::string> args, Times& times) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  const auto end = std::chrono::steady_clock::now();
  times.wallMs.push_back(
      std::chrono::duration<double, std::milli>(end - start).count());
  times.cpuMs.push_back(Ms(usage.ru_utime) + Ms(usage.ru_stime));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string annotator =
      argc > 1 ? argv[1] : LANTERWICK_BINARY_DIR "/cli/lanterwick-annotate";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  char path[] = "/tmp/lanterwick-startup-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  const std::string line = "我们去银行取钱，他说得很好。\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    return 1;
  close(fd);

  Times best, cat;
  bool ok = true;
  for (int i = 0; i < runs + 5 && ok; ++i) {
    ok = RunOnce({annotator, "--best", path}, best) &&
         RunOnce({"/bin/cat", path}, cat);
    if (i == 4) {  // warmed up
      best = {};
      cat = {};
    }
  }
  unlink(path);
  if (!ok) {
    std::fprintf(stderr, "startup_bench: could not run %s\n",
                 annotator.c_str());
    return 1;
  }
  const double bw = Median(best.wallMs), cw = Median(cat.wallMs);
  const double bc = Median(best.cpuMs), cc = Median(cat.cpuMs);
  std::printf("one short line, %d runs each, medians:\n", runs);
  std::printf("  lanterwick-annotate --best: wall %.2f ms, CPU %.2f ms\n", bw,
              bc);
  std::printf("  cat:                        wall %.2f ms, CPU %.2f ms\n", cw,
              cc);
  std::printf("  ratio: wall %.2f, CPU %.2f (goal: at most 2)\n", bw / cw,
              cc > 0 ? bc / cc : 0.0);
  return 0;
}
