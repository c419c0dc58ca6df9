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
#include <optional>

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

  // One more action after the extra ones given at construction.
  void AddExtraAction(QAction* action) { extraActions_ << action; }

  // "记住这个读音…" after the readings, for a group whose line pairs with
  // the line below: called with the group, the line's characters and the
  // first reading each group shows, and the group's place among them.
  struct LineAtGroup {
    int open = 0;
    QString contents;
    QStringList characters, readings;
    int index = 0;
  };
  void SetRemember(std::function<void(const LineAtGroup&)> remember) {
    remember_ = std::move(remember);
  }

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
  // The readings line around the group opening at `open` and the line
  // below it, each whole; false when the group's line has no line below.
  bool PairAt(int open, QString& readings, qsizetype& offset,
              QString& below) const;
  std::optional<LineAtGroup> LineAt(int open, const QString& contents) const;
  bool Busy() const;

  QPlainTextEdit* memo_;
  QList<QAction*> extraActions_;
  TableReadings tableReadings_;
  QPointer<QMenu> menu_;  // the menu now open
  std::function<void(const LineAtGroup&)> remember_;
};
