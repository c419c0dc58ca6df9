// Window benchmarks: start-up to the window shown, "查询" on the sample and
// on 1, 10 and 50 MB of real Chinese text (annotated and shown), the
// longest stall of the event loop during each run, and peak memory.
//
//   window_bench [corpus dir] [sizes in MB, comma-separated]
//
// Runs on any Qt platform; use QT_QPA_PLATFORM=offscreen without a display.
// The corpus (prose.txt) is read at run time and repeated to each size.
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Form1.h"
#include "PasteEdit.h"
#include "Style.h"
#include "TextBridge.h"
#include "dictionary/CharTable.h"

namespace {

qint64 NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Child mode: start like the program does and print the wall clock when
// the window has painted for the first time.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::printf("%lld\n", static_cast<long long>(NowNs()));
      std::fflush(stdout);
      QTimer::singleShot(0, qApp, &QApplication::quit);
    }
    return false;
  }

 private:
  bool done_ = false;
};

int StartupChild(int argc, char** argv) {
  QApplication app(argc, argv);
  ApplyStyle(app, QStringLiteral("Luna"));
  TForm1 form;
  FirstPaint watch;
  form.installEventFilter(&watch);
  form.show();
  return QApplication::exec();
}

void BenchStartup(const char* self) {
  std::vector<double> ms;
  for (int i = 0; i < 7; ++i) {
    QProcess child;
    const qint64 start = NowNs();
    child.start(QString::fromLocal8Bit(self),
                {QStringLiteral("--startup-child")});
    if (!child.waitForFinished(30000)) {
      std::printf("start-up: child did not finish\n");
      return;
    }
    const qint64 shown = child.readAllStandardOutput().trimmed().toLongLong();
    ms.push_back(static_cast<double>(shown - start) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "start-up to window shown: median %.1f ms, best %.1f ms, worst %.1f ms "
      "(target 300 ms)\n",
      ms[ms.size() / 2], ms.front(), ms.back());
}

// Measures the longest gap between ticks of a 10 ms timer.
class StallMeter : public QObject {
 public:
  StallMeter() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    timer_.start();
  }
  double StopMs() {
    timer_.stop();
    longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
    return static_cast<double>(longest_) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Clicks "查询" from inside the event loop and runs it until the result is
// complete and painted. Returns the milliseconds taken; `stallMs` gets the
// longest stall meanwhile.
double RunSearch(TForm1& form, double& stallMs) {
  auto* button = form.findChild<QPushButton*>(QStringLiteral("Button_Search"));
  StallMeter meter;
  QEventLoop loop;
  QObject::connect(&form, &TForm1::AnnotationFinished, &loop,
                   &QEventLoop::quit);
  QElapsedTimer clock;
  meter.Start();
  QTimer::singleShot(0, &form, [&] {
    clock.start();
    button->click();
  });
  loop.exec();
  QCoreApplication::processEvents();  // paint what arrived last
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  stallMs = meter.StopMs();
  return ms;
}

// Pastes `text` over the whole of `edit` from inside the event loop and runs
// until it is in. Returns the milliseconds taken; `stallMs` gets the
// longest stall meanwhile.
double Paste(PasteEdit* edit, const QString& text, double& stallMs) {
  edit->selectAll();
  QGuiApplication::clipboard()->setText(text);
  StallMeter meter;
  QEventLoop pasted;
  QObject::connect(edit, &PasteEdit::PasteFinished, &pasted, &QEventLoop::quit);
  QElapsedTimer clock;
  meter.Start();
  QTimer::singleShot(0, edit, [&] {
    clock.start();
    edit->paste();
  });
  pasted.exec();
  QCoreApplication::processEvents();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  stallMs = meter.StopMs();
  return ms;
}

// Clicks a clean-up tool from inside the event loop and runs until the
// result box holds its outcome and has painted.
double CleanUp(TForm1& form, const char* button, double& stallMs) {
  auto* tool = form.findChild<QPushButton*>(QString::fromLatin1(button));
  auto* result = form.findChild<PasteEdit*>(QStringLiteral("Memo_Info"));
  StallMeter meter;
  QEventLoop loop;
  QObject::connect(result, &PasteEdit::PasteFinished, &loop, &QEventLoop::quit);
  // A tool with nothing to remove writes nothing.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  QElapsedTimer clock;
  meter.Start();
  QTimer::singleShot(0, &form, [&] {
    clock.start();
    tool->click();
  });
  loop.exec();
  QCoreApplication::processEvents();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  stallMs = meter.StopMs();
  return ms;
}

// Runs the event loop for `ms`, returning the longest stall meanwhile.
double Idle(int ms) {
  StallMeter meter;
  meter.Start();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  return meter.StopMs();
}

QString Corpus(const QString& dir, qsizetype bytes) {
  QFile file(dir + QStringLiteral("/prose.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray one = file.readAll();
  if (one.isEmpty()) return {};
  QByteArray text;
  text.reserve(bytes + one.size());
  while (text.size() < bytes) text += one;
  // Cut at a line end so that no character is split.
  text.truncate(text.lastIndexOf('\n', bytes) + 1);
  return QString::fromUtf8(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--startup-child")
    return StartupChild(argc, argv);

  const QString corpusDir = argc > 1 && argv[1][0] != 0
                                ? QString::fromLocal8Bit(argv[1])
                                : QStringLiteral(LANTERWICK_CORPUS_DIR);
  const QString sizeList =
      argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("1,10,50");

  BenchStartup(argv[0]);

  QApplication app(argc, argv);
  ApplyStyle(app, QStringLiteral("Luna"));
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  auto* input = form.findChild<PasteEdit*>(QStringLiteral("Memo1"));
  auto* result = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo_Info"));

  double stall = 0;
  const double sampleMs = RunSearch(form, stall);
  std::printf(
      "sample (2 lines) annotated and shown: %.2f ms, longest stall %.1f ms\n",
      sampleMs, stall);

  for (const QString& size : sizeList.split(QLatin1Char(','))) {
    const qsizetype mb = size.toLongLong();
    const QString text = Corpus(corpusDir, mb << 20);
    if (text.isEmpty()) {
      std::printf(
          "%lld MB: corpus not found in %s; pass its directory as the "
          "first argument\n",
          static_cast<long long>(mb), qPrintable(corpusDir));
      continue;
    }
    // Pasted as a user does, over the whole input.
    double pasteStall = 0;
    const double pasteMs = Paste(input, text, pasteStall);

    const double runMs = RunSearch(form, stall);
    const bool complete =
        MemoText(result) == AnnotateWhole(lanterwick::CarriedTable(), text);
    std::printf(
        "%3lld MB (%lld chars): paste %.0f ms, longest stall %.1f ms; "
        "annotated and shown %.0f ms (%.1f MB/s), longest stall %.1f ms, "
        "result %s; peak RSS %.0f MB\n",
        static_cast<long long>(mb), static_cast<long long>(text.size()),
        pasteMs, pasteStall, runMs, static_cast<double>(mb) / (runMs / 1000.0),
        stall, complete ? "complete" : "WRONG", PeakRssMb());
  }
  // The clean-up tools on the last result, each one undo step.
  for (const char* tool : {"Button3", "Button6"}) {
    double toolStall = 0;
    const double toolMs = CleanUp(form, tool, toolStall);
    std::printf(
        "%s on a result of %lld units: done in %.0f ms, longest "
        "stall %.1f ms\n",
        tool == std::string("Button3") ? "清理括号" : "清理逗号",
        static_cast<long long>(result->document()->characterCount()), toolMs,
        toolStall);
  }

  // One long line: the prose with its line breaks taken out.
  const QString prose = Corpus(corpusDir, qsizetype{4} << 20);
  if (!prose.isEmpty()) {
    QString flat = prose;
    flat.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    for (const qsizetype chars : {qsizetype{20000}, qsizetype{80000},
                                  qsizetype{320000}, qsizetype{1000000}}) {
      if (flat.size() < chars) break;
      QString line = flat.left(chars);
      if (line.back().isHighSurrogate()) line.chop(1);
      double pasteStall = 0;
      const double pasteMs = Paste(input, line, pasteStall);
      const double runMs = RunSearch(form, stall);
      const bool complete =
          MemoText(result) == AnnotateWhole(lanterwick::CarriedTable(), line);
      // Scrolled to the end and made narrower: both lay the line out anew.
      StallMeter after;
      after.Start();
      result->moveCursor(QTextCursor::End);
      result->resize(result->width() - 40, result->height());
      QCoreApplication::processEvents();
      result->resize(result->width() + 40, result->height());
      QCoreApplication::processEvents();
      const double afterStall = std::max(after.StopMs(), Idle(50));
      std::printf(
          "one line of %lld chars: paste %.0f ms, longest stall %.1f ms; "
          "annotated and shown %.0f ms, longest stall %.1f ms, result %s; "
          "scrolled to its end and resized: longest stall %.1f ms\n",
          static_cast<long long>(line.size()), pasteMs, pasteStall, runMs,
          stall, complete ? "complete" : "WRONG", afterStall);
    }
  }
  std::printf(
      "targets: window shown within 300 ms, 1 MB shown within 1 s, a line "
      "of 1 M chars shown within 2 s, no stall over 100 ms\n");
  return 0;
}
