// The result box's additions on a large result: what the colouring of
// unsettled groups adds to a run, to removing the parentheses and to
// scrolling; F3 across the result; opening large text files.
//
//   result_tools_bench [corpus dir] [result size in M units] [file MB]
//
// Every figure is measured with the colouring on and off, in the same
// process; "stall" is the longest time between two turns of the event
// loop. Use QT_QPA_PLATFORM=offscreen without a display.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "EventLoop.h"
#include "FileCommands.h"
#include "Form1.h"
#include "PasteEdit.h"
#include "ReadingPicker.h"
#include "ResultBox.h"
#include "ResultCleanUp.h"
#include "RubyCopier.h"
#include "TextBridge.h"
#include "UnsettledHighlighter.h"
#include "dictionary/CharTable.h"

namespace {

// CPU time of this thread: on a busy machine the wall clock says more
// about the other processes than about this one.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 +
         static_cast<double>(t.tv_nsec) / 1e6;
}

using bench::StallMeter;
using bench::WaitUntil;

struct Figures {
  qint64 runMs = 0, runStallMs = 0;
  qint64 scrollWorstMs = 0;
  double scrollMeanMs = 0;
  qint64 f3WorstMs = 0;
  qint64 clearMs = 0, clearStallMs = 0;
  qint64 f3NoneMs = 0, f3NoneStallMs = 0;
  double f3NoneCallCpuMs = 0;  // the window's thread, before F3 returns
  qint64 rubyMs = 0, rubyStallMs = 0;
  int resultMUnits = 0;
};

Figures Measure(const QString& input, bool colouring) {
  Figures f;
  TForm1 form;
  form.show();
  auto* box = form.findChild<ResultBox*>();
  UnsettledHighlighter* highlighter = box->Highlighter();
  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo_Info"));
  if (!colouring) highlighter->setDocument(nullptr);
  form.findChild<PasteEdit*>(QStringLiteral("Memo1"))->setPlainText(input);
  QCoreApplication::processEvents();

  StallMeter stall;
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  QElapsedTimer clock;
  clock.start();
  stall.Start();
  form.findChild<QPushButton*>(QStringLiteral("Button_Search"))->click();
  WaitUntil([&] { return finished.count() > 0; });
  f.runMs = clock.elapsed();
  f.runStallMs = stall.StopMs();
  f.resultMUnits = memo->document()->characterCount() >> 20;

  // Scrolling: page by page from the top, then jumps across the result,
  // each step painted before the next.
  QScrollBar* bar = memo->verticalScrollBar();
  const int pages = 200;
  qint64 total = 0;
  QRandomGenerator random(7);
  for (int i = 0; i < 2 * pages; ++i) {
    QElapsedTimer step;
    step.start();
    if (i < pages)
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else
      bar->setValue(random.bounded(bar->maximum() + 1));
    QCoreApplication::processEvents();
    memo->viewport()->repaint();
    QCoreApplication::processEvents();
    const qint64 ms = step.elapsed();
    total += ms;
    f.scrollWorstMs = std::max(f.scrollWorstMs, ms);
  }
  f.scrollMeanMs = static_cast<double>(total) / (2 * pages);

  // F3 from the top: the first hundred groups, and Shift+F3 from the top,
  // which wraps to the last.
  memo->moveCursor(QTextCursor::Start);
  for (int i = 0; i < 101; ++i) {
    QElapsedTimer step;
    step.start();
    box->GoToUnsettled(i == 100);
    f.f3WorstMs = std::max(f.f3WorstMs, step.elapsed());
  }

  // Copy as ruby of the whole result.
  auto* copier = form.findChild<RubyCopier*>();
  QSignalSpy copied(copier, &RubyCopier::RubyCopied);
  clock.restart();
  stall.Start();
  copier->CopyAsRuby();
  WaitUntil([&] { return copied.count() > 0; });
  f.rubyMs = clock.elapsed();
  f.rubyStallMs = stall.StopMs();

  // "清理括号": one edit of the whole result.
  QSignalSpy cleaned(form.findChild<ResultCleanUp*>(),
                     &ResultCleanUp::Finished);
  clock.restart();
  stall.Start();
  form.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
  WaitUntil([&] { return cleaned.count() > 0; });
  f.clearMs = clock.elapsed();
  f.clearStallMs = stall.StopMs();

  // F3 with nothing left to settle walks the whole result.
  QSignalSpy searched(box, &ResultBox::SearchFinished);
  clock.restart();
  stall.Start();
  const double cpu = ThreadCpuMs();
  box->GoToUnsettled(false);
  f.f3NoneCallCpuMs = ThreadCpuMs() - cpu;
  WaitUntil([&] { return searched.count() > 0; });
  f.f3NoneMs = clock.elapsed();
  f.f3NoneStallMs = stall.StopMs();
  return f;
}

// The menu on a group of one reading in the middle of one line of `chars`
// characters, which offers the character's readings: the time until it is
// open.
void MenuOnLongLine(int chars) {
  TForm1 form;
  form.show();
  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo_Info"));
  SetMemoText(
      memo, QStringLiteral("(h\u00e1ng)").repeated(chars) + QLatin1Char('\n') +
                QStringLiteral("\u884c").repeated(chars) + QLatin1Char('\n'));
  QCoreApplication::processEvents();
  auto* picker = form.findChild<ReadingPicker*>();
  QElapsedTimer clock;
  clock.start();
  const double cpu = ThreadCpuMs();
  picker->ShowMenu(6 * (chars / 2) + 2, QPoint(100, 100));
  const qint64 ms = clock.elapsed();
  const double cpuMs = ThreadCpuMs() - cpu;
  int readings = 0;
  if (auto* menu = form.findChild<QMenu*>(QStringLiteral("ResultMenu"))) {
    for (QAction* action : menu->actions())
      readings += action->objectName() == QLatin1String("Reading");
    menu->close();
  }
  std::printf(
      "menu on a one-reading group, line of %d M characters: %lld ms "
      "(CPU %.0f ms; %d readings offered)\n",
      chars >> 20, static_cast<long long>(ms), cpuMs, readings);
}

void OpenFiles(const QString& text) {
  QTemporaryDir dir;
  QStringEncoder gb("GB18030");
  const struct {
    const char* name;
    QByteArray bytes;
  } files[] = {{"utf8.txt", text.toUtf8()}, {"gb18030.txt", gb(text)}};
  for (const auto& file : files) {
    const QString path = dir.filePath(QString::fromLatin1(file.name));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) < 0) return;
    out.close();
    TForm1 form;
    form.show();
    auto* input = form.findChild<PasteEdit*>(QStringLiteral("Memo1"));
    auto* files_ = form.findChild<FileCommands*>();
    QSignalSpy opened(files_, &FileCommands::OpenFinished);
    StallMeter stall;
    QElapsedTimer clock;
    clock.start();
    stall.Start();
    files_->OpenFile(path);
    WaitUntil([&] { return opened.count() > 0 && !input->IsPasting(); });
    const qint64 ms = clock.elapsed();
    std::printf("open %-12s %6.1f MB  %6lld ms  longest stall %4lld ms\n",
                file.name, static_cast<double>(file.bytes.size()) / 1e6,
                static_cast<long long>(ms),
                static_cast<long long>(stall.StopMs()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString corpusDir = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QStringLiteral(LANTERWICK_CORPUS_DIR);
  const double resultMb = argc > 2 ? std::atof(argv[2]) : 10.0;
  QFile corpus(corpusDir + QStringLiteral("/prose.txt"));
  if (!corpus.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(corpus.fileName()));
    return 1;
  }
  const QString prose = QString::fromUtf8(corpus.readAll());
  // Input whose result holds about `resultMb` million UTF-16 units.
  const double ratio =
      static_cast<double>(
          AnnotateWhole(lanterwick::CarriedTable(), prose).size()) /
      static_cast<double>(prose.size());
  QString input;
  const auto units = static_cast<qsizetype>(resultMb * 1e6 / ratio);
  while (input.size() < units) input += prose;
  input.truncate(units);

  for (bool colouring : {false, true}) {
    const Figures f = Measure(input, colouring);
    std::printf(
        "colouring %-3s result %d M units: run %lld ms (stall %lld ms), "
        "scroll step mean %.1f ms worst %lld ms, F3 worst %lld ms, "
        "copy as ruby %lld ms (stall %lld ms), remove parentheses %lld ms "
        "(stall %lld ms), "
        "F3 finding none %lld ms (stall %lld ms, CPU before it returns "
        "%.0f ms)\n",
        colouring ? "on" : "off", f.resultMUnits,
        static_cast<long long>(f.runMs), static_cast<long long>(f.runStallMs),
        f.scrollMeanMs, static_cast<long long>(f.scrollWorstMs),
        static_cast<long long>(f.f3WorstMs), static_cast<long long>(f.rubyMs),
        static_cast<long long>(f.rubyStallMs),
        static_cast<long long>(f.clearMs),
        static_cast<long long>(f.clearStallMs),
        static_cast<long long>(f.f3NoneMs),
        static_cast<long long>(f.f3NoneStallMs), f.f3NoneCallCpuMs);
  }
  for (int chars : {2 << 20, 6 << 20}) MenuOnLongLine(chars);
  // Files of tens of megabytes.
  QString big;
  const double fileMb = argc > 3 ? std::atof(argv[3]) : 30.0;
  while (static_cast<double>(big.toUtf8().size()) < fileMb * 1e6) big += prose;
  OpenFiles(big);
  return 0;
}
