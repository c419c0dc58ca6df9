// What a teacher sets for printing the result, remembered between runs, and
// the dialog that sets it.
#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

struct PrintOptions {
  enum class Grid { kNone, kTian, kMi };  // 田字格, 米字格

  double characterPt = 20;
  double readingPt = 10;
  double lineSpacing = 1.3;  // 1: rows touch
  QPageSize::PageSizeId pageSize = QPageSize::A4;
  bool landscape = false;
  double marginMm = 15;
  Grid grid = Grid::kNone;
  bool toneNumbers = false;  // zhong1 instead of zhōng
  QString title;             // empty: no title line
  bool pageNumbers = true;

  static PrintOptions Load();
  void Save() const;
  QPageLayout PageLayout() const;
  // Takes the page size and orientation of `layout`, as a print dialog
  // left them.
  void TakePage(const QPageLayout& layout);

  friend bool operator==(const PrintOptions&, const PrintOptions&) = default;
};

class PrintOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  PrintOptionsDialog(const PrintOptions& options, QWidget* parent);
  PrintOptions Options() const;

 private:
  QDoubleSpinBox* characterSize_;
  QDoubleSpinBox* readingSize_;
  QDoubleSpinBox* lineSpacing_;
  QComboBox* pageSize_;
  QComboBox* orientation_;
  QSpinBox* margin_;
  QComboBox* grid_;
  QComboBox* tone_;
  QLineEdit* title_;
  QCheckBox* pageNumbers_;
};
