/*
 * Loads and saves the print options in QSettings, turns them into a page layout, and builds the
 * dialog that edits them. Load starts from the struct's defaults and replaces a value only when
 * the stored one is usable. Numbers are clamped to the same ranges the dialog's spin boxes allow,
 * the page size must be one of the three the dialog offers, and the grid index is clamped to the
 * enum's three values. The dialog is filled from a PrintOptions, and Options() reads a new one
 * back from its controls; saving is left to the caller.
 */
#include "PrintOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMarginsF>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <algorithm>

namespace {

// The only page sizes that are offered and accepted. Load and TakePage keep the current size when
// they are given any other id.
constexpr QPageSize::PageSizeId kPageSizes[] = {
    QPageSize::A4, QPageSize::Letter, QPageSize::A5};

// Every setting lives under one group, e.g. Key("marginMm") gives "print/marginMm".
QString Key(const char* name) {
  return QStringLiteral("print/") + QString::fromLatin1(name);
}

// A stored value that does not convert to a number gives the fallback. One that converts is
// clamped, so a stored characterPt of 100 loads as 72.
double Clamped(const QSettings& s, const char* name, double fallback,
               double low, double high) {
  bool ok = false;
  const double v = s.value(Key(name), fallback).toDouble(&ok);
  return ok ? std::clamp(v, low, high) : fallback;
}

}  // namespace

PrintOptions PrintOptions::Load() {
  // A default-constructed QSettings uses the application's organization and name, so Save and Load
  // reach the same store.
  const QSettings s;
  PrintOptions o;
  o.characterPt = Clamped(s, "characterPt", o.characterPt, 8, 72);
  o.readingPt = Clamped(s, "readingPt", o.readingPt, 5, 36);
  o.lineSpacing = Clamped(s, "lineSpacing", o.lineSpacing, 1, 3);
  // The stored int is compared with each allowed id. An unknown value, such as one from a
  // hand-edited file, leaves the default A4.
  const int size = s.value(Key("pageSize"), int(o.pageSize)).toInt();
  for (QPageSize::PageSizeId id : kPageSizes)
    if (int(id) == size) o.pageSize = id;
  o.landscape = s.value(Key("landscape"), o.landscape).toBool();
  o.marginMm = Clamped(s, "marginMm", o.marginMm, 5, 50);
  // Clamped to 0..2, the three Grid values, so a stored 5 loads as kMi and -1 loads as kNone.
  o.grid = static_cast<Grid>(
      std::clamp(s.value(Key("grid"), int(o.grid)).toInt(), 0, 2));
  o.toneNumbers = s.value(Key("toneNumbers"), o.toneNumbers).toBool();
  o.title = s.value(Key("title"), o.title).toString();
  o.pageNumbers = s.value(Key("pageNumbers"), o.pageNumbers).toBool();
  return o;
}

void PrintOptions::Save() const {
  QSettings s;
  s.setValue(Key("characterPt"), characterPt);
  s.setValue(Key("readingPt"), readingPt);
  s.setValue(Key("lineSpacing"), lineSpacing);
  s.setValue(Key("pageSize"), int(pageSize));
  s.setValue(Key("landscape"), landscape);
  s.setValue(Key("marginMm"), marginMm);
  s.setValue(Key("grid"), int(grid));
  s.setValue(Key("toneNumbers"), toneNumbers);
  s.setValue(Key("title"), title);
  s.setValue(Key("pageNumbers"), pageNumbers);
}

// The margin is the same on all four sides and is given in millimetres, as marginMm is.
QPageLayout PrintOptions::PageLayout() const {
  return QPageLayout(QPageSize(pageSize),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(marginMm, marginMm, marginMm, marginMm),
                     QPageLayout::Millimeter);
}

// The orientation is always taken, but the size only when it is in kPageSizes. A size the print
// dialog chose outside that list leaves pageSize unchanged.
void PrintOptions::TakePage(const QPageLayout& layout) {
  landscape = layout.orientation() == QPageLayout::Landscape;
  const QPageSize::PageSizeId id = layout.pageSize().id();
  if (std::find(std::begin(kPageSizes), std::end(kPageSizes), id) !=
      std::end(kPageSizes))
    pageSize = id;
}

PrintOptionsDialog::PrintOptionsDialog(const PrintOptions& options,
                                       QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PrintOptionsDialog"));
  setWindowTitle(QStringLiteral("打印选项"));
  auto* form = new QFormLayout(this);

  // Every control is named by its label, which is also its buddy, so that
  // Alt and the underlined letter reach it.
  auto row = [&](const QString& label, QWidget* field, const char* name) {
    field->setObjectName(QString::fromLatin1(name));
    auto* text = new QLabel(label, this);
    text->setBuddy(field);
    // The accessible name drops the mnemonic. "汉字大小(&C)" becomes "汉字大小(C)" once '&' is removed,
    // and then "汉字大小" once the regex removes "(C)". The order matters, because "(&C)" would not
    // match \w.
    QString plain = label;
    plain.remove(QLatin1Char('&'));
    plain.remove(QRegularExpression(QStringLiteral("\\(\\w\\)")));
    field->setAccessibleName(plain.trimmed());
    form->addRow(text, field);
  };
  // Builds a point-size box with one decimal and whole-point steps. Its ranges are passed in to
  // match Load's clamps.
  auto size = [&](double value, double low, double high) {
    auto* box = new QDoubleSpinBox(this);
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" 磅"));
    box->setValue(value);
    return box;
  };

  // These are the same ranges as Load: 8..72 for characters and 5..36 for readings.
  characterSize_ = size(options.characterPt, 8, 72);
  row(QStringLiteral("汉字大小(&C)"), characterSize_, "CharacterSize");
  readingSize_ = size(options.readingPt, 5, 36);
  row(QStringLiteral("拼音大小(&R)"), readingSize_, "ReadingSize");
  lineSpacing_ = new QDoubleSpinBox(this);
  lineSpacing_->setRange(1, 3);
  lineSpacing_->setDecimals(1);
  lineSpacing_->setSingleStep(0.1);
  lineSpacing_->setSuffix(QStringLiteral(" 倍"));
  lineSpacing_->setValue(options.lineSpacing);
  row(QStringLiteral("行距(&L)"), lineSpacing_, "LineSpacing");

  pageSize_ = new QComboBox(this);
  pageSize_->addItem(QStringLiteral("A4"), int(QPageSize::A4));
  pageSize_->addItem(QStringLiteral("Letter"), int(QPageSize::Letter));
  pageSize_->addItem(QStringLiteral("A5"), int(QPageSize::A5));
  // findData returns -1 for a size that is not offered, and max turns that into 0, the A4 item.
  pageSize_->setCurrentIndex(
      std::max(0, pageSize_->findData(int(options.pageSize))));
  row(QStringLiteral("纸张(&P)"), pageSize_, "PageSize");
  orientation_ = new QComboBox(this);
  orientation_->addItem(QStringLiteral("纵向"));
  orientation_->addItem(QStringLiteral("横向"));
  orientation_->setCurrentIndex(options.landscape ? 1 : 0);
  row(QStringLiteral("方向(&O)"), orientation_, "Orientation");
  margin_ = new QSpinBox(this);
  margin_->setRange(5, 50);
  margin_->setSuffix(QStringLiteral(" 毫米"));
  // The spin box holds whole millimetres, so the value is rounded to the nearest: 12.5 gives 13,
  // and 12.4 gives 12.
  margin_->setValue(static_cast<int>(options.marginMm + 0.5));
  row(QStringLiteral("页边距(&M)"), margin_, "Margin");

  grid_ = new QComboBox(this);
  grid_->addItem(QStringLiteral("无"));
  grid_->addItem(QStringLiteral("田字格"));
  grid_->addItem(QStringLiteral("米字格"));
  // The items follow the enum's order, so the index and the Grid value convert both ways.
  grid_->setCurrentIndex(int(options.grid));
  row(QStringLiteral("汉字格子(&G)"), grid_, "Grid");
  tone_ = new QComboBox(this);
  tone_->addItem(QStringLiteral("声调符号（zhōng）"));
  tone_->addItem(QStringLiteral("数字（zhong1）"));
  tone_->setCurrentIndex(options.toneNumbers ? 1 : 0);
  row(QStringLiteral("声调(&T)"), tone_, "Tone");
  title_ = new QLineEdit(options.title, this);
  title_->setPlaceholderText(QStringLiteral("不打印标题"));
  row(QStringLiteral("标题(&I)"), title_, "Title");
  // The check box carries its own mnemonic and gets no label row. Its accessible name is therefore
  // set by hand, without "(&N)".
  pageNumbers_ = new QCheckBox(QStringLiteral("打印页码(&N)"), this);
  pageNumbers_->setObjectName(QStringLiteral("PageNumbers"));
  pageNumbers_->setAccessibleName(QStringLiteral("打印页码"));
  pageNumbers_->setChecked(options.pageNumbers);
  form->addRow(QString(), pageNumbers_);

  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

// Every field is overwritten from a control. The page size comes from the item's data, not its
// index. The title is trimmed, so a title of only spaces means no title line.
PrintOptions PrintOptionsDialog::Options() const {
  PrintOptions o;
  o.characterPt = characterSize_->value();
  o.readingPt = readingSize_->value();
  o.lineSpacing = lineSpacing_->value();
  o.pageSize =
      static_cast<QPageSize::PageSizeId>(pageSize_->currentData().toInt());
  o.landscape = orientation_->currentIndex() == 1;
  o.marginMm = margin_->value();
  o.grid = static_cast<PrintOptions::Grid>(grid_->currentIndex());
  o.toneNumbers = tone_->currentIndex() == 1;
  o.title = title_->text().trimmed();
  o.pageNumbers = pageNumbers_->isChecked();
  return o;
}
