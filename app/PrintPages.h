// Printing the result: a page view (Ctrl+P), a PDF export and the options
// behind both. Each character stands under the first reading of its group,
// centred; see PageLayout.h for how lines wrap and pages break.
//
// Pages are laid out in units of 1/1200 inch (kDotsPerInch) and painted on
// any device at its own resolution. Laying out and writing a PDF run off
// the window's thread, with progress and Cancel; a PDF is written beside
// its name and renamed over it only when complete.
#pragma once

#include <QAction>
#include <QFont>
#include <QGlyphRun>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "PageLayout.h"
#include "PrintOptions.h"

class DrawnText;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QProgressDialog;
class QStatusBar;
class QThread;
class QWidget;

inline constexpr int kDotsPerInch = 1200;

// Progress (0 to 1000) and a request to stop, shared with a worker.
struct PrintProgress {
  std::atomic<int> permille{0};
  std::atomic<bool> cancel{false};
};

// The result laid out for one page layout and set of options; usable on
// any one thread at a time.
class PageRenderer {
 public:
  PageRenderer(const PrintOptions& options, const QPageLayout& page);

  // Lays `result` out; false when `progress` (given the share done) asks
  // to stop.
  bool LayOut(const QString& result,
              const std::function<bool(double)>& progress = {});
  const QString& Result() const { return result_; }

  int PageCount() const { return static_cast<int>(pages_.PageCount()); }
  const QPageLayout& Page() const { return page_; }
  const PrintOptions& Options() const { return options_; }
  const lanterwick::PageSet& Pages() const { return pages_; }
  const lanterwick::PrintText& Text() const { return text_; }

  // Paints page `index` (from 0) with the painter's origin at the top left
  // of the text area, `scale` device units to a dot. Given `drawn`, it
  // draws glyph runs for a PDF and adds what it draws there.
  void PaintPage(QPainter& painter, int index, double scale,
                 DrawnText* drawn = nullptr) const;

  // Paints every page on `printer` (a preview's or a real one).
  void Print(QPrinter* printer) const;

 private:
  // A text's glyphs with the baseline at 0, and its width.
  struct Shaped {
    QList<QGlyphRun> runs;
    double width = 0;
  };
  using ShapeCache = std::unordered_map<std::u16string, Shaped>;
  const Shaped& Shape(ShapeCache& cache, const QFont& font,
                      std::u16string_view text) const;

  PrintOptions options_;
  QPageLayout page_;
  QFont character_, reading_, title_, footer_;
  double characterPx_ = 0, readingPx_ = 0;
  double readingAscent_ = 0, readingBand_ = 0, bandGap_ = 0;
  double characterBand_ = 0, titleHeight_ = 0, footerHeight_ = 0;
  lanterwick::PageMetrics metrics_;
  QString result_;  // the text the cells view
  lanterwick::PrintText text_;
  lanterwick::PageSet pages_;
  mutable ShapeCache characters_, readings_;
  mutable QThread* shapedIn_ = nullptr;
};

// Lays `result` out and writes it as a PDF to `path` (through a temporary
// file beside it). Any thread. Returns the number of pages, 0 when
// cancelled, -1 on failure with the reason in `error`.
int WritePdf(const QString& result, const PrintOptions& options,
             const QString& path, PrintProgress* progress, QString* error);

// The window's printing commands, on the result box.
class PrintPages : public QObject {
  Q_OBJECT

 public:
  PrintPages(QWidget* window, QPlainTextEdit* result, QStatusBar* status);
  ~PrintPages() override;

  QAction* PreviewAction() const { return preview_; }
  QAction* ExportAction() const { return export_; }
  QAction* OptionsAction() const { return optionsAction_; }

  void Preview();
  void ExportPdf();
  void ExportPdfTo(const QString& path);
  // Opens the options dialog; true when the user changed them.
  bool EditOptions(QWidget* parent);

  const PrintOptions& Options() const { return options_; }
  void SetOptions(const PrintOptions& options);

  // The file dialog; tests put their own answer in place of it.
  std::function<QString()> askPdfPath;

  bool IsBusy() const { return progress_ != nullptr; }
  void Cancel();

 signals:
  void ExportFinished(bool ok, const QString& message);
  // The page view is open with its pages laid out.
  void PreviewShown(QWidget* dialog);

 private:
  std::shared_ptr<PrintProgress> StartProgress(const QString& label);
  void EndProgress();
  void ShowPreview(std::shared_ptr<PageRenderer> renderer);
  bool EmptyResult();

  QWidget* window_;
  QPlainTextEdit* result_;
  QStatusBar* status_;
  QAction* preview_;
  QAction* export_;
  QAction* optionsAction_;
  PrintOptions options_;
  QString lastFolder_;
  std::shared_ptr<PrintProgress> progress_;
  QPointer<QProgressDialog> progressDialog_;
};
