// Printing a large result: laying out and writing a PDF of about a hundred
// pages (and more) from the window, off its thread, and opening the page
// view. "stall" is the longest time between two turns of the window's
// event loop while the work runs.
//
//   print_bench [corpus dir] [pages]
//
// Use QT_QPA_PLATFORM=offscreen without a display.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "EventLoop.h"
#include "PrintPages.h"
#include "TextBridge.h"
#include "dictionary/CharTable.h"

namespace {

using bench::StallMeter;
using bench::WaitUntil;

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString corpusDir =
      argc > 1 ? QString::fromLocal8Bit(argv[1])
               : qEnvironmentVariable("LANTERWICK_CORPUS",
                                      QStringLiteral(LANTERWICK_CORPUS_DIR));
  const int target = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
  QFile corpus(corpusDir + QStringLiteral("/prose.txt"));
  if (!corpus.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(corpus.fileName()));
    return 1;
  }
  const QString prose = QString::fromUtf8(corpus.readAll());
  lanterwick::RenderOptions best;
  best.mode = lanterwick::ReadingMode::kBest;

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* result = new QPlainTextEdit(&window);
  auto* status = new QStatusBar(&window);
  layout->addWidget(result);
  layout->addWidget(status);
  auto* printing = new PrintPages(&window, result, status);
  printing->SetOptions(PrintOptions{});
  window.resize(800, 600);
  window.show();

  std::printf("%8s %8s %10s %10s %10s %12s %12s\n", "pages", "chars",
              "layout ms", "pdf ms", "stall ms", "preview ms", "pv stall ms");
  for (const int pages : {target, target * 4}) {
    // Enough text for the pages: measured once on a first sample.
    QString input = prose;
    QString text = AnnotateWhole(lanterwick::CarriedTable(), input, best);
    PageRenderer probe(PrintOptions{}, PrintOptions{}.PageLayout());
    probe.LayOut(text);
    const qsizetype perPage = input.size() / std::max(1, probe.PageCount());
    while (input.size() < perPage * pages + perPage) input += prose;
    input.truncate(perPage * pages + perPage / 2);
    text = AnnotateWhole(lanterwick::CarriedTable(), input, best);
    SetMemoText(result, text);

    QElapsedTimer clock;
    clock.start();
    PageRenderer renderer(PrintOptions{}, PrintOptions{}.PageLayout());
    renderer.LayOut(text);
    const qint64 layoutMs = clock.elapsed();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    QSignalSpy done(printing, &PrintPages::ExportFinished);
    StallMeter meter;
    meter.Start();
    clock.start();
    printing->ExportPdfTo(path);
    if (!WaitUntil([&] { return !done.isEmpty(); })) return 1;
    const qint64 pdfMs = clock.elapsed();
    const qint64 stallMs = meter.StopMs();
    if (!done.front().front().toBool()) {
      std::fprintf(stderr, "export failed: %s\n",
                   qPrintable(done.front().at(1).toString()));
      return 1;
    }

    // The page view: laid out off the window's thread, then painted by
    // the preview itself, on it.
    QSignalSpy shown(printing, &PrintPages::PreviewShown);
    meter.Start();
    clock.start();
    printing->Preview();
    if (!WaitUntil([&] { return !shown.isEmpty(); })) return 1;
    QCoreApplication::processEvents();
    const qint64 previewMs = clock.elapsed();
    const qint64 previewStallMs = meter.StopMs();
    if (auto* dialog = shown.front().front().value<QWidget*>()) dialog->close();

    std::printf("%8d %8lld %10lld %10lld %10lld %12lld %12lld   %.1f MB\n",
                renderer.PageCount(), static_cast<long long>(input.size()),
                static_cast<long long>(layoutMs), static_cast<long long>(pdfMs),
                static_cast<long long>(stallMs),
                static_cast<long long>(previewMs),
                static_cast<long long>(previewStallMs),
                static_cast<double>(QFileInfo(path).size()) / 1e6);
    std::fflush(stdout);
  }
  return 0;
}
