// Picking a reading in place: the context menu of the result box, opened
// on a group of several readings (by the mouse, the menu key or
// Shift+F10), lists its readings at the top; choosing one writes it as the
// group's only reading, in one undo step. On a group of one reading over a
// character the table reads several ways (as the context modes leave
// them), it lists the table's readings, the present one checked. Extra
// actions given to it follow the readings.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

#include "pinyin/Readings.h"

class QAction;
class QMenu;
class QPlainTextEdit;

class ReadingPicker : public QObject {
  Q_OBJECT

 public:
  // The table's readings of a character, e.g. zhōng, zhòng; none when it
  // has no row.
  using TableReadings = std::function<lanterwick::ReadingList(char32_t)>;

  ReadingPicker(QPlainTextEdit* memo, QList<QAction*> extraActions,
                TableReadings tableReadings = {});

  // Opens the menu for the unit at document position `at` (-1: none).
  void ShowMenu(int at, const QPoint& globalPos);
  void ShowMenuAtCaret();

  // Writes `reading` as the only contents of the group that opens at
  // document position `open`, if that group still holds `contents`.
  bool Choose(int open, const QString& contents, const QString& reading);

 signals:
  // A reading was chosen for the group that opens at `open`.
  void ReadingChosen(int open);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int UnitAtPoint(const QPoint& viewportPos) const;
  // The table's readings of the character under the group that opens at
  // document position `open`, if its line pairs with the line below and
  // the table gives it two or more.
  QStringList TableReadingsUnder(int open) const;
  bool Busy() const;

  QPlainTextEdit* memo_;
  QList<QAction*> extraActions_;
  TableReadings tableReadings_;
  QPointer<QMenu> menu_;  // the menu now open
};
