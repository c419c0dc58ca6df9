// Picking a reading in place: the context menu of the result box, opened
// on a group of several readings (by the mouse, the menu key or
// Shift+F10), lists its readings at the top; choosing one writes it as the
// group's only reading, in one undo step. Extra actions given to it follow
// the readings.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QAction;
class QMenu;
class QPlainTextEdit;

class ReadingPicker : public QObject {
  Q_OBJECT

 public:
  ReadingPicker(QPlainTextEdit* memo, QList<QAction*> extraActions);

  // Opens the menu for the unit at document position `at` (-1: none).
  void ShowMenu(int at, const QPoint& globalPos);
  void ShowMenuAtCaret();

  // Writes `reading` as the only contents of the group that opens at
  // document position `open`, if that group still holds `contents`.
  bool Choose(int open, const QString& contents, const QString& reading);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int UnitAtPoint(const QPoint& viewportPos) const;
  bool Busy() const;

  QPlainTextEdit* memo_;
  QList<QAction*> extraActions_;
  QPointer<QMenu> menu_;  // the menu now open
};
