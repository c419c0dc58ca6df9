/*
 * Lays the result text out into pages and paints them for print preview, printing and PDF export,
 * and wires the window actions that start these. PageRenderer measures characters and readings
 * through a per-thread cache of shaped glyph runs and hands the placing of rows and cells to the
 * lanterwick layout. PaintPage then draws one page's title, grid squares, readings, characters and
 * page number. Preview runs the layout on a background worker, and export runs the layout and the
 * whole PDF write there. A shared PrintProgress carries permille progress and a cancel flag
 * between the worker, a polled progress dialog and this object. WritePdf records the characters it
 * draws so that MendToUnicode can rewrite the PDF's text maps before the file is committed.
 */
#include "PrintPages.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "Background.h"
#include "PdfToUnicode.h"
#include "TextBridge.h"
#include "WindowFont.h"
#include "pinyin/Tones.h"

namespace {

// How long status bar messages stay visible, in milliseconds.
constexpr int kMessageMs = 8000;
// Converts points (72 per inch) to the layout's pixels at kDotsPerInch. Every length in
// PageRenderer is in these pixels.
constexpr double kDotsPerPoint = kDotsPerInch / 72.0;
// Where the baseline of a CJK character lies in its em box, from the top.
constexpr double kIdeographicBaseline = 0.88;

// The pixel size is rounded to the nearest whole pixel and is at least 1, e.g. 26.6 gives 27 and
// 0.2 gives 1.
QFont PrintFont(const QStringList& families, double pixels) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(std::max(1, static_cast<int>(pixels + 0.5)));
  // Outlines as designed: at print sizes hinting only shifts widths.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

// Wraps the UTF-16 data without copying it. The QString is valid only while the storage of s
// lives.
QString View(std::u16string_view s) {
  return QString::fromRawData(reinterpret_cast<const QChar*>(s.data()),
                              static_cast<qsizetype>(s.size()));
}

std::function<bool(double)> Stage(PrintProgress* progress, int from, int to) {
  if (!progress) return {};
  return [progress, from, to](double share) {
    progress->permille.store(from + static_cast<int>(share * (to - from)));
    return !progress->cancel.load();
  };
}

}  // namespace

PageRenderer::PageRenderer(const PrintOptions& options, const QPageLayout& page)
    : options_(options), page_(page) {
  characterPx_ = options.characterPt * kDotsPerPoint;
  readingPx_ = options.readingPt * kDotsPerPoint;
  character_ = PrintFont(WindowFontFamilies(), characterPx_);
  reading_ = PrintFont(ToneMarkFontFamilies(), readingPx_);
  title_ = PrintFont(WindowFontFamilies(), characterPx_ * 1.2);
  title_.setBold(true);
  footer_ = PrintFont(ToneMarkFontFamilies(), 9 * kDotsPerPoint);

  const QFontMetricsF readingMetrics(reading_);
  readingAscent_ = readingMetrics.ascent();
  readingBand_ = readingMetrics.ascent() + readingMetrics.descent();
  // The reading band and the character band are 15% of the reading size apart. characterBand_ is
  // 1.25 em whether or not squares are drawn, because a square is also 1.25 em.
  bandGap_ = readingPx_ * 0.15;
  const double square =
      options.grid == PrintOptions::Grid::kNone ? 0 : characterPx_ * 1.25;
  characterBand_ = std::max(characterPx_ * 1.25, square);
  // titleHeight_ and footerHeight_ stay 0 when their lines are off; PaintPage tests the title by
  // titleHeight_ > 0.
  if (!options.title.isEmpty())
    titleHeight_ = QFontMetricsF(title_).height() + characterPx_ * 0.6;
  if (options.pageNumbers)
    footerHeight_ = QFontMetricsF(footer_).height() * 1.8;

  // The paint rect at kDotsPerInch is the area inside the margins. The footer is taken off its
  // bottom so that rows stop above the page numbers, and the first page's rows start below the
  // title.
  const QRect area = page.paintRectPixels(kDotsPerInch);
  metrics_.width = area.width();
  metrics_.height = area.height() - footerHeight_;
  metrics_.firstPageTop = titleHeight_;
  metrics_.rowWithReadings = readingBand_ + bandGap_ + characterBand_;
  metrics_.rowPlain = characterBand_;
  // Line spacing beyond 1 becomes extra space as a share of a row with readings: 1.3 on a 100 px
  // row leaves a 30 px gap, and 1 leaves none.
  metrics_.rowGap = (options.lineSpacing - 1) * metrics_.rowWithReadings;
  metrics_.readingGap = readingPx_ * 0.35;
  metrics_.gridSquare = square;
}

bool PageRenderer::LayOut(const QString& result,
                          const std::function<bool(double)>& progress) {
  // result_ keeps the text so that Result() can be laid out again under other options. text_ holds
  // the parsed cells in the chosen tone style.
  result_ = result;
  text_ = lanterwick::ParsePrintText(
      Utf16View(result_), options_.toneNumbers ? lanterwick::ToneStyle::kNumbers
                                               : lanterwick::ToneStyle::kMarks);
  // Widths repeat: a text uses a few thousand characters and readings,
  // each shaped once.
  lanterwick::PageMeasure measure;
  measure.character = [this](std::u16string_view c) {
    return Shape(characters_, character_, c).width;
  };
  measure.reading = [this](std::u16string_view r) {
    return Shape(readings_, reading_, r).width;
  };
  // A false return means the progress callback asked to stop; Preview treats it as cancellation.
  return lanterwick::LayOutPages(text_, metrics_, measure, pages_, progress);
}

// Shapes a text once per cache and keeps its width and glyph runs, with the positions moved so
// that the origin is on the baseline; PaintPage then only adds its baseline point. A text that
// yields no valid line stays cached with width 0 and no runs.
const PageRenderer::Shaped& PageRenderer::Shape(
    ShapeCache& cache, const QFont& font, std::u16string_view text) const {
  // Glyphs belong to the thread that shaped them: the page view paints on
  // the window's thread what a worker laid out.
  if (shapedIn_ != QThread::currentThread()) {
    // Both caches are cleared, not just the one asked for, since both hold runs shaped on the old
    // thread.
    characters_.clear();
    readings_.clear();
    shapedIn_ = QThread::currentThread();
  }
  auto [at, added] = cache.try_emplace(std::u16string(text));
  if (!added) return at->second;
  QTextLayout layout(View(text), font);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return at->second;
  at->second.width = line.horizontalAdvance();
  // The glyph positions are relative to the line's top, so subtracting the ascent puts the origin
  // on the baseline.
  const QPointF baseline(0, line.ascent());
  for (QGlyphRun run : layout.glyphRuns()) {
    QList<QPointF> positions = run.positions();
    for (QPointF& p : positions) p -= baseline;
    run.setPositions(positions);
    at->second.runs.append(run);
  }
  return at->second;
}

namespace {

// Glyphs gathered by font and drawn in one run each: a PDF gets one text
// object per font and row instead of one per character.
class GlyphBatch {
 public:
  // When runs is false, the caller draws text itself and Draw does nothing.
  explicit GlyphBatch(bool runs) : runs_(runs) {}
  bool Runs() const { return runs_; }
  // Runs are merged by raw font through a linear search over the few fonts of a row. Each position
  // is offset by the cell's origin.
  void Add(const QList<QGlyphRun>& runs, QPointF origin) {
    for (const QGlyphRun& run : runs) {
      Entry* entry = nullptr;
      for (Entry& e : entries_)
        if (e.font == run.rawFont()) entry = &e;
      if (!entry) {
        entries_.push_back({run.rawFont(), {}, {}});
        entry = &entries_.back();
      }
      entry->glyphs += run.glyphIndexes();
      for (const QPointF& p : run.positions()) entry->positions += p + origin;
    }
  }
  // Draws one glyph run per font and then clears, so the next row starts empty; PaintPage calls
  // this once per row.
  void Draw(QPainter& painter) {
    if (!runs_) return;
    for (const Entry& e : entries_) {
      if (e.glyphs.isEmpty()) continue;
      QGlyphRun run;
      run.setRawFont(e.font);
      run.setGlyphIndexes(e.glyphs);
      run.setPositions(e.positions);
      painter.drawGlyphRun(QPointF(), run);
    }
    entries_.clear();
  }

 private:
  struct Entry {
    QRawFont font;
    QList<quint32> glyphs;
    QList<QPointF> positions;
  };
  std::vector<Entry> entries_;
  bool runs_;
};

}  // namespace

// scale maps layout pixels to the device. A non-null drawn selects glyph batches and records each
// drawn character for the text maps. An index outside the pages draws nothing, and save/restore
// leaves the painter's state as it was.
void PageRenderer::PaintPage(QPainter& painter, int index, double scale,
                             DrawnText* drawn) const {
  if (index < 0 || index >= PageCount()) return;
  painter.save();
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::black);
  // Glyph runs write a PDF several times faster than text does; a print
  // preview records them as outlines, many times slower.
  GlyphBatch batch(drawn != nullptr);

  if (index == 0 && titleHeight_ > 0) {
    painter.setFont(title_);
    painter.drawText(QRectF(0, 0, metrics_.width, titleHeight_),
                     Qt::AlignHCenter | Qt::AlignTop, options_.title);
    if (drawn) drawn->Add(title_, options_.title);
  }

  // pageStart has an entry at page + 1 for each page, so a page's rows are [pageStart[page],
  // pageStart[page + 1]).
  const auto page = static_cast<std::size_t>(index);
  const std::size_t rowsFrom = pages_.pageStart[page];
  const std::size_t rowsTo = pages_.pageStart[page + 1];
  QPen gridPen(QColor(190, 190, 190));
  gridPen.setWidthF(0.6 * kDotsPerPoint);
  QPen guidePen(QColor(205, 205, 205));
  guidePen.setWidthF(0.4 * kDotsPerPoint);
  guidePen.setStyle(Qt::DashLine);
  const double square = metrics_.gridSquare;

  for (std::size_t r = rowsFrom; r < rowsTo; ++r) {
    const lanterwick::PlacedRow& row = pages_.rows[r];
    // In a row with readings, the character band starts below the reading band and the gap.
    const double bandTop =
        row.y + (row.readings ? readingBand_ + bandGap_ : 0.0);
    // The em box is centred in the band, and the baseline is 0.88 em down it. At characterPx_ 100
    // and a band of 125, emTop is bandTop + 12.5, the baseline is bandTop + 100.5 and the middle
    // is bandTop + 62.5.
    const double emTop = bandTop + (characterBand_ - characterPx_) / 2;
    const double baseline = emTop + characterPx_ * kIdeographicBaseline;
    const double middle = emTop + characterPx_ / 2;

    // Squares go only around Han cells, centred on the cell and on the em's middle. The dashed
    // guides are drawn first and the solid border over them.
    if (square > 0) {
      for (std::size_t c = row.begin; c < row.end; ++c) {
        const lanterwick::PlacedCell& placed = pages_.cells[c];
        if (!text_.cells[placed.cell].han) continue;
        const QRectF box(placed.x + (placed.width - square) / 2,
                         middle - square / 2, square, square);
        painter.setPen(guidePen);
        painter.drawLine(QPointF(box.center().x(), box.top()),
                         QPointF(box.center().x(), box.bottom()));
        painter.drawLine(QPointF(box.left(), box.center().y()),
                         QPointF(box.right(), box.center().y()));
        if (options_.grid == PrintOptions::Grid::kMi) {
          painter.drawLine(box.topLeft(), box.bottomRight());
          painter.drawLine(box.topRight(), box.bottomLeft());
        }
        painter.setPen(gridPen);
        painter.drawRect(box);
      }
      painter.setPen(Qt::black);
    }

    if (row.readings) {
      // In text mode the font is set once for all the readings of the row.
      if (!batch.Runs()) painter.setFont(reading_);
      for (std::size_t c = row.begin; c < row.end; ++c) {
        const lanterwick::PlacedCell& placed = pages_.cells[c];
        const std::u16string& reading = text_.cells[placed.cell].reading;
        if (reading.empty()) continue;
        const Shaped& shaped = Shape(readings_, reading_, reading);
        // Each reading is centred over its cell, with its baseline at the row's top plus the
        // reading ascent.
        const QPointF at(placed.x + (placed.width - shaped.width) / 2,
                         row.y + readingAscent_);
        if (batch.Runs())
          batch.Add(shaped.runs, at);
        else
          painter.drawText(at, View(reading));
      }
    }

    if (!batch.Runs()) painter.setFont(character_);
    for (std::size_t c = row.begin; c < row.end; ++c) {
      const lanterwick::PlacedCell& placed = pages_.cells[c];
      const std::u16string_view text = text_.cells[placed.cell].text;
      // Characters are shaped in text mode too, since their width is needed to centre them.
      const Shaped& shaped = Shape(characters_, character_, text);
      const QPointF at(placed.x + (placed.width - shaped.width) / 2, baseline);
      if (!batch.Runs()) {
        painter.drawText(at, View(text));
        continue;
      }
      batch.Add(shaped.runs, at);
      // Only characters are recorded in drawn. Readings go into the batch but are not recorded.
      drawn->Add(shaped.runs, text);
    }
    batch.Draw(painter);
  }

  // Page numbers read like "3 / 12" and sit at the bottom of the footer band, below
  // metrics_.height.
  if (options_.pageNumbers) {
    painter.setFont(footer_);
    painter.drawText(QRectF(0, metrics_.height, metrics_.width, footerHeight_),
                     Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("%1 / %2").arg(index + 1).arg(PageCount()));
  }
  painter.restore();
}

// The layout is scaled to the printer's resolution, so a printer at twice kDotsPerInch gets scale
// 2. A painter that fails to start prints nothing.
void PageRenderer::Print(QPrinter* printer) const {
  QPainter painter(printer);
  if (!painter.isActive()) return;
  const double scale =
      static_cast<double>(printer->resolution()) / kDotsPerInch;
  for (int i = 0; i < PageCount(); ++i) {
    if (i > 0) printer->newPage();
    PaintPage(painter, i, scale);
  }
}

// Returns the page count, 0 when cancelled, or -1 with error set on failure. Layout fills permille
// 0..150, painting fills 150..950, and success stores 1000.
int WritePdf(const QString& result, const PrintOptions& options,
             const QString& path, PrintProgress* progress, QString* error) {
  PageRenderer renderer(options, options.PageLayout());
  if (!renderer.LayOut(result, Stage(progress, 0, 150))) return 0;
  // Written whole in memory first: its text maps are mended before the
  // file is, through a temporary file beside it, renamed over the target.
  const auto paint = Stage(progress, 150, 950);
  const int pages = renderer.PageCount();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  DrawnText drawn;
  {
    QPdfWriter writer(&buffer);
    // The writer uses the layout's own resolution, so PaintPage draws at scale 1.0.
    writer.setResolution(kDotsPerInch);
    writer.setPageLayout(renderer.Page());
    writer.setCreator(QStringLiteral("Lanterwick"));
    writer.setTitle(options.title.isEmpty() ? QFileInfo(path).completeBaseName()
                                            : options.title);
    QPainter painter(&writer);
    if (!painter.isActive()) {
      if (error) *error = QStringLiteral("无法开始写入 PDF");
      return -1;
    }
    for (int i = 0; i < pages; ++i) {
      if (i > 0) writer.newPage();
      renderer.PaintPage(painter, i, 1.0, &drawn);
      // A cancel during painting returns before anything reaches path.
      if (paint && !paint(static_cast<double>(i + 1) / pages)) return 0;
    }
    painter.end();
  }
  const QByteArray pdf = MendToUnicode(buffer.data(), drawn);
  // A cancel that arrives while the maps are mended still writes nothing.
  if (progress && progress->cancel.load()) return 0;
  // QSaveFile writes to a temporary file that commit renames over the target, so on failure an
  // existing file is left untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() ||
      !file.commit()) {
    if (error) *error = file.errorString();
    return -1;
  }
  if (progress) progress->permille.store(1000);
  return pages;
}

// The options are loaded once, here. Each action is added to the window with a window shortcut
// context, so its shortcut works anywhere in that window.
PrintPages::PrintPages(QWidget* window, QPlainTextEdit* result,
                       QStatusBar* status)
    : QObject(window),
      window_(window),
      result_(result),
      status_(status),
      options_(PrintOptions::Load()) {
  setObjectName(QStringLiteral("PrintPages"));
  auto action = [&](const char* name, const QString& text) {
    auto* a = new QAction(text, window);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcutContext(Qt::WindowShortcut);
    window->addAction(a);
    return a;
  };
  preview_ = action("PrintPreview", QStringLiteral("打印预览…"));
  preview_->setShortcut(QKeySequence::Print);
  connect(preview_, &QAction::triggered, this, &PrintPages::Preview);
  export_ = action("ExportPdf", QStringLiteral("导出 PDF…"));
  connect(export_, &QAction::triggered, this, &PrintPages::ExportPdf);
  optionsAction_ = action("PrintOptions", QStringLiteral("打印选项…"));
  connect(optionsAction_, &QAction::triggered, this,
          [this] { EditOptions(window_); });

  // A replaceable function that asks for the export path. By default it offers 结果.pdf in the last
  // folder used.
  askPdfPath = [this] {
    return QFileDialog::getSaveFileName(
        window_, QStringLiteral("导出 PDF"),
        QDir(lastFolder_).filePath(QStringLiteral("结果.pdf")),
        QStringLiteral("PDF 文件 (*.pdf)"));
  };
}

PrintPages::~PrintPages() {
  // A worker still writing stops and leaves no file.
  if (progress_) progress_->cancel.store(true);
}

// Options are saved only when they differ from the current ones.
void PrintPages::SetOptions(const PrintOptions& options) {
  if (options == options_) return;
  options_ = options;
  options_.Save();
}

// Returns true only when the dialog was accepted with some value changed. An accept without
// changes returns false, and callers then skip a new layout.
bool PrintPages::EditOptions(QWidget* parent) {
  PrintOptionsDialog dialog(options_, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const PrintOptions chosen = dialog.Options();
  const bool changed = !(chosen == options_);
  SetOptions(chosen);
  return changed;
}

// characterCount includes the final paragraph separator, so an empty document counts 1.
bool PrintPages::EmptyResult() {
  if (result_->document()->characterCount() > 1) return false;
  status_->showMessage(QStringLiteral("结果为空，没有可打印的内容"),
                       kMessageMs);
  return true;
}

// Replacing progress_ makes the callbacks of any older job stale, as they compare their own
// progress with progress_. The dialog appears only after 300 ms. A 50 ms timer copies the worker's
// atomic permille into it, and Cancel sets the flag through the captured pointer.
std::shared_ptr<PrintProgress> PrintPages::StartProgress(const QString& label) {
  progress_ = std::make_shared<PrintProgress>();
  auto* dialog =
      new QProgressDialog(label, QStringLiteral("取消"), 0, 1000, window_);
  dialog->setObjectName(QStringLiteral("PrintProgress"));
  dialog->setWindowTitle(window_->windowTitle());
  dialog->setAccessibleName(label);
  dialog->setMinimumDuration(300);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  progressDialog_ = dialog;
  const std::shared_ptr<PrintProgress> progress = progress_;
  connect(dialog, &QProgressDialog::canceled, this,
          [progress] { progress->cancel.store(true); });
  auto* poll = new QTimer(dialog);
  poll->setInterval(50);
  connect(poll, &QTimer::timeout, dialog,
          [dialog, progress] { dialog->setValue(progress->permille.load()); });
  poll->start();
  dialog->setValue(0);
  return progress_;
}

void PrintPages::EndProgress() {
  progress_.reset();
  if (progressDialog_) {
    progressDialog_->hide();
    progressDialog_->deleteLater();
  }
}

void PrintPages::Cancel() {
  if (progress_) progress_->cancel.store(true);
}

// The text and options are copied so that the worker never touches widgets. A null renderer from
// the worker means the layout was cancelled.
void PrintPages::Preview() {
  if (IsBusy() || EmptyResult()) return;
  const QString text = MemoText(result_);
  const PrintOptions options = options_;
  const std::shared_ptr<PrintProgress> progress =
      StartProgress(QStringLiteral("正在排版…"));
  RunInBackground(
      this,
      [text, options, progress] {
        auto renderer =
            std::make_shared<PageRenderer>(options, options.PageLayout());
        if (!renderer->LayOut(text, Stage(progress.get(), 0, 1000)))
          renderer.reset();
        return renderer;
      },
      [this, progress](const std::shared_ptr<PageRenderer>& renderer) {
        // The result of a job that a newer job replaced is dropped.
        if (progress != progress_) return;
        EndProgress();
        if (!renderer) {
          status_->showMessage(QStringLiteral("已取消打印预览"), kMessageMs);
          return;
        }
        ShowPreview(renderer);
      });
}

// The printer and the current renderer are held by shared pointers captured in the dialog's
// connections. current points to a pointer so that both handlers can swap in a new renderer the
// other sees.
void PrintPages::ShowPreview(std::shared_ptr<PageRenderer> renderer) {
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setPageLayout(renderer->Page());
  printer->setDocName(options_.title.isEmpty() ? QStringLiteral("Lanterwick")
                                               : options_.title);
  auto* dialog = new QPrintPreviewDialog(printer.get(), window_);
  dialog->setObjectName(QStringLiteral("PrintPreviewDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("打印预览"));
  // Room for a page and the whole tool bar, the options at its end.
  dialog->resize(QSize(980, 760).boundedTo(window_->screen()->availableSize()));
  auto current = std::make_shared<std::shared_ptr<PageRenderer>>(renderer);
  // The page view's own controls (orientation, page setup) change the
  // printer's layout: the pages follow, and so do the options.
  connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
          [this, current, printer](QPrinter* target) {
            std::shared_ptr<PageRenderer>& r = *current;
            // When the preview's controls change the layout, the pages are laid out again for the
            // new layout, on this thread and without progress. The options are saved only when the
            // target is the preview's own printer.
            if (!target->pageLayout().isEquivalentTo(r->Page())) {
              PrintOptions options = r->Options();
              options.TakePage(target->pageLayout());
              auto again =
                  std::make_shared<PageRenderer>(options, target->pageLayout());
              again->LayOut(r->Result());
              r = again;
              if (target == printer.get()) SetOptions(options);
            }
            r->Print(target);
          });
  // The options button is added only if the preview has a tool bar. After an accepted change, the
  // pages are laid out again, the printer takes the new layout, and the view is refreshed.
  if (auto* bar = dialog->findChild<QToolBar*>()) {
    bar->addSeparator();
    QAction* edit = bar->addAction(QStringLiteral("选项…"));
    edit->setObjectName(QStringLiteral("PreviewOptions"));
    edit->setToolTip(
        QStringLiteral("字号、行距、纸张、格子、声调、标题、页码"));
    connect(
        edit, &QAction::triggered, dialog, [this, dialog, current, printer] {
          if (!EditOptions(dialog)) return;
          auto again =
              std::make_shared<PageRenderer>(options_, options_.PageLayout());
          again->LayOut((*current)->Result());
          *current = again;
          printer->setPageLayout(again->Page());
          if (auto* view = dialog->findChild<QPrintPreviewWidget*>())
            view->updatePreview();
        });
  }
  dialog->open();
  emit PreviewShown(dialog);
}

void PrintPages::ExportPdf() {
  if (IsBusy() || EmptyResult()) return;
  const QString path = askPdfPath();
  if (!path.isEmpty()) ExportPdfTo(path);
}

void PrintPages::ExportPdfTo(const QString& chosen) {
  if (IsBusy()) return;
  QString path = chosen;
  // A name without a suffix gets ".pdf", so "notes" becomes "notes.pdf". The folder is remembered
  // for the next export.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  lastFolder_ = QFileInfo(path).absolutePath();
  const QString text = MemoText(result_);
  const PrintOptions options = options_;
  const std::shared_ptr<PrintProgress> progress =
      StartProgress(QStringLiteral("正在导出 PDF…"));
  RunInBackground(
      this,
      [text, options, path, progress] {
        QString error;
        const int pages = WritePdf(text, options, path, progress.get(), &error);
        return std::pair{pages, error};
      },
      [this, progress, path](const std::pair<int, QString>& done) {
        if (progress != progress_) return;
        EndProgress();
        const QString name = QFileInfo(path).fileName();
        // The three outcomes of WritePdf: a page count reports success, 0 reports a cancel, and -1
        // shows a warning box with the error.
        if (done.first > 0) {
          const QString message =
              QStringLiteral("已导出到“%1”（%2 页）").arg(name).arg(done.first);
          status_->showMessage(message, kMessageMs);
          emit ExportFinished(true, message);
          return;
        }
        if (done.first == 0) {
          const QString message =
              QStringLiteral("已取消导出，“%1”未写入").arg(name);
          status_->showMessage(message, kMessageMs);
          emit ExportFinished(false, message);
          return;
        }
        const QString message =
            QStringLiteral("无法导出到“%1”：%2。原有文件未改动。")
                .arg(QDir::toNativeSeparators(path), done.second);
        status_->clearMessage();
        auto* box =
            new QMessageBox(QMessageBox::Warning, window_->windowTitle(),
                            message, QMessageBox::Ok, window_);
        box->setObjectName(QStringLiteral("PrintMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        emit ExportFinished(false, message);
      });
}
