// Ctrl+Shift+C on a large best-mode result: how long until the clipboard
// holds it, the longest stall of the window meanwhile, and the memory the
// copy takes at its peak beyond what the window held before; then, for
// comparison, how long taking the whole text at once stalls the window.
//
//   ruby_copy_bench [corpus dir] [result size in M units, default 115]
//
// 115 M units is the result of about 24 M characters of prose. Linux only
// for the memory figure (/proc/self); use QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Form1.h"
#include "TextBridge.h"
#include "WindowFeatures.h"
#include "dictionary/CharTable.h"

namespace {

// A line of /proc/self/status, in MB; -1 where there is none.
double StatusMb(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(static_cast<qsizetype>(std::strlen(key)))
                 .trimmed()
                 .split(' ')
                 .front()
                 .toDouble() /
             1024.0;
  return -1;
}

// CPU time of the calling thread: on a loaded machine the wall-clock gaps
// between turns of the event loop include time the thread waited for a CPU.
qint64 ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Starts the peak (VmHWM) afresh at the present size.
void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString corpusDir = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QStringLiteral(LANTERWICK_CORPUS_DIR);
  const double resultM = argc > 2 ? std::atof(argv[2]) : 115.0;
  QFile corpus(corpusDir + QStringLiteral("/prose.txt"));
  if (!corpus.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(corpus.fileName()));
    return 1;
  }
  lanterwick::RenderOptions best;
  best.mode = lanterwick::ReadingMode::kBest;
  const QString piece = AnnotateWhole(
      lanterwick::CarriedTable(), QString::fromUtf8(corpus.readAll()), best);
  QString result;
  const auto units = static_cast<qsizetype>(resultM * 1e6);
  result.reserve(units + piece.size());
  while (result.size() < units) result += piece;

  TForm1 form;
  form.show();
  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo_Info"));
  auto* features = form.findChild<WindowFeatures*>();
  SetMemoText(memo, result);
  const double resultMb =
      static_cast<double>(result.size()) * 2 / 1e6 * 0.95367;
  result = QString();
  QCoreApplication::processEvents();

  // The longest gap between turns of the event loop.
  qint64 longest = 0, last = 0, longestCpu = 0, lastCpu = 0;
  QElapsedTimer clock;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
    const qint64 cpu = ThreadCpuNs();
    longestCpu = std::max(longestCpu, cpu - lastCpu);
    lastCpu = cpu;
  });
  const double before = StatusMb("VmRSS:");
  ResetPeak();
  QSignalSpy copied(features, &WindowFeatures::RubyCopied);
  clock.start();
  lastCpu = ThreadCpuNs();
  tick.start();
  features->CopyAsRuby();
  while (copied.isEmpty())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const qint64 ms = clock.elapsed();
  tick.stop();
  const double peak = StatusMb("VmHWM:");
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  std::printf(
      "copy as ruby: result %.0f M units (%.0f MB), html %.0f MB; %lld ms, "
      "longest stall %lld ms (%lld ms of the window thread's CPU time); peak "
      "memory %.0f MB above the %.0f MB before "
      "(%.2f x the result)\n",
      static_cast<double>(memo->document()->characterCount()) / 1e6, resultMb,
      data ? static_cast<double>(
                 data->data(QStringLiteral("text/html")).size()) /
                 1048576.0
           : 0.0,
      static_cast<long long>(ms), static_cast<long long>(longest / 1000000),
      static_cast<long long>(longestCpu / 1000000), peak - before, before,
      (peak - before) / resultMb);
  // What the copy did on the window's thread before: the whole text in one
  // go.
  const qint64 cpu = ThreadCpuNs();
  clock.restart();
  const QString whole = MemoText(memo);
  std::printf("the whole text in one go (MemoText): %lld ms, %lld ms CPU\n",
              static_cast<long long>(clock.elapsed()),
              static_cast<long long>((ThreadCpuNs() - cpu) / 1000000));
  return whole.isEmpty() ? 1 : 0;
}
