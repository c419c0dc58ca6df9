// Docks child widgets the way the window's layout describes them: controls
// aligned to the top, bottom, left or right take their stored height or
// width along that edge, in the order they were added, and one "client"
// control fills what is left. Controls that are not docked keep their
// absolute geometry and are not part of this layout.
#pragma once

#include <QLayout>
#include <QList>

class DockLayout : public QLayout {
 public:
  enum class Align { Top, Bottom, Left, Right, Client };

  // `margins` is the inset of the docking area within the parent's full
  // rectangle (a group box's caption, a panel's bevel).
  DockLayout(QWidget* parent, QMargins margins);
  ~DockLayout() override;

  // `extent` is the stored height (Top, Bottom) or width (Left, Right);
  // ignored for Client.
  void AddDocked(QWidget* widget, Align side, int extent = 0);
  // Gives a docked widget a new extent, for a window that is resized.
  void SetExtent(QWidget* widget, int extent);

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct Dock {
    QLayoutItem* item;
    Align side;
    int extent;
  };
  QList<Dock> docks_;
};
