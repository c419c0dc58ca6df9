// Picking a reading in place: the context menu of the result box, opened
// on a group of several readings (by the mouse, the menu key or
// Shift+F10), lists its readings at the top; choosing one writes it as the
// group's only reading, in one undo step. From the keyboard the menu is
// the selected group's, or with no selection the group the caret touches
// on its left (failing that, on its right). On a group of one reading over a
// character the table reads several ways (as the context modes leave
// them), it lists the table's readings, the present one checked. Extra
// actions given to it follow the readings.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "pinyin/Readings.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class ResultBox;

class ReadingPicker : public QObject {
  Q_OBJECT

 public:
  // The table's readings of a character, e.g. zhōng, zhòng; none when it
  // has no row.
  using TableReadings = std::function<lanterwick::ReadingList(char32_t)>;

  // Writes through `box`, under its rule of who may write when.
  ReadingPicker(ResultBox* box, TableReadings tableReadings = {});

  // Actions the menu offers after the readings.
  void SetExtraActions(QList<QAction*> actions) {
    extraActions_ = std::move(actions);
  }
  // One more action after the extra ones.
  void AddExtraAction(QAction* action) { extraActions_ << action; }

  // "记住这个读音…" after the readings, for a group whose line pairs with
  // the line below: called with the group, the line's characters and the
  // first reading each group shows, and the group's place among them.
  struct LineAtGroup {
    int open = 0;
    QString contents;
    QStringList characters, readings;
    int index = 0;
    // Each group of the line: the document position of its "(", and what
    // it holds.
    QList<int> opens;
    QStringList groups;
  };
  void SetRemember(std::function<void(const LineAtGroup&)> remember) {
    remember_ = std::move(remember);
  }

  // Opens the menu for the unit at document position `at` (-1: none), or
  // failing that the unit before it.
  void ShowMenu(int at, const QPoint& globalPos);
  void ShowMenuAtCaret();

  // Writes `reading` as the only contents of the group that opens at
  // document position `open`, if that group still holds `contents`.
  bool Choose(int open, const QString& contents, const QString& reading);
  // The same for several groups, in one undo step; nothing is written
  // unless every group still holds what it held.
  struct Pick {
    int open = 0;
    QString contents, reading;
  };
  bool Choose(const QList<Pick>& picks);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int UnitAtPoint(const QPoint& viewportPos) const;
  // The menu of the group holding the first of `units` that is in one.
  void ShowMenuFor(std::initializer_list<int> units, const QPoint& globalPos);
  // The table's readings of the character under the group that opens at
  // document position `open`, if its line pairs with the line below and
  // the table gives it two or more.
  QStringList TableReadingsUnder(int open) const;
  // The readings line around the group opening at `open` and the line
  // below it, each whole; false when the group's line has no line below.
  // Only for "记住这个读音…" once chosen: it copies both lines.
  // `starts`: where each block of the readings line starts in `readings`,
  // and its document position.
  bool PairAt(int open, QString& readings, qsizetype& offset, QString& below,
              std::vector<std::pair<qsizetype, int>>& starts) const;
  std::optional<LineAtGroup> LineAt(int open, const QString& contents) const;

  ResultBox* box_;
  QPlainTextEdit* memo_;
  QList<QAction*> extraActions_;
  TableReadings tableReadings_;
  QPointer<QMenu> menu_;  // the menu now open
  std::function<void(const LineAtGroup&)> remember_;
};
