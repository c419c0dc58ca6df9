/*
 * Lays out the docked children on each geometry change. Five passes over the same list each take
 * the docks of one side, in the order they were added, and cut that side's strip off a shrinking
 * rectangle; the client gets whatever rectangle is left. Items that Qt adds through addItem count
 * as Client with no extent. The layout owns its items.
 */
#include "DockLayout.h"

#include <QWidget>
#include <QWidgetItem>

DockLayout::DockLayout(QWidget* parent, QMargins margins) : QLayout(parent) {
  // The stored positions count from the parent's outer corner, not from
  // the contents rectangle that the style leaves free.
  parent->setAttribute(Qt::WA_LayoutOnEntireRect);
  setContentsMargins(margins);
  setSpacing(0);
}

DockLayout::~DockLayout() {
  // Each item is owned here, including those Qt passed in through addItem; takeAt hands ownership
  // back to the caller.
  for (const Dock& d : docks_) delete d.item;
}

void DockLayout::AddDocked(QWidget* widget, Align side, int extent) {
  addChildWidget(widget);
  // The layout item wraps the widget and is owned by this layout.
  docks_.append({new QWidgetItem(widget), side, extent});
  invalidate();
}

void DockLayout::SetExtent(QWidget* widget, int extent) {
  for (Dock& d : docks_) {
    // The layout is marked dirty only when the extent really changes, so a resize that leaves a
    // widget's extent alone costs nothing here.
    if (d.item->widget() == widget && d.extent != extent) {
      d.extent = extent;
      invalidate();
    }
  }
}

void DockLayout::addItem(QLayoutItem* item) {
  docks_.append({item, Align::Client, 0});
}

int DockLayout::count() const { return static_cast<int>(docks_.size()); }

QLayoutItem* DockLayout::itemAt(int index) const {
  return index >= 0 && index < docks_.size() ? docks_[index].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
  if (index < 0 || index >= docks_.size()) return nullptr;
  return docks_.takeAt(index).item;
}

// The layout asks for no room beyond its margins: the window sizes its containers itself, and the
// docks just share what they are given.
QSize DockLayout::sizeHint() const { return minimumSize(); }

QSize DockLayout::minimumSize() const {
  const QMargins m = contentsMargins();
  return {m.left() + m.right(), m.top() + m.bottom()};
}

void DockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  QRect rest = rect.marginsRemoved(contentsMargins());
  // Edges are served in a fixed order, whatever order the docks were
  // added in: top, bottom, left, right, then the client.
  for (Align pass :
       {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (const Dock& d : docks_) {
      // Hidden widgets are skipped and take no strip, so the others close up.
      if (d.side != pass || d.item->isEmpty()) continue;
      QRect r = rest;
      switch (d.side) {
        case Align::Top:
          r.setHeight(d.extent);
          rest.setTop(rest.top() + d.extent);
          break;
        case Align::Bottom:
          // QRect's bottom is inclusive, hence the +1: with rest rows 0..99 and extent 20, the
          // dock gets rows 80..99 and rest shrinks to rows 0..79.
          r.setTop(rest.bottom() + 1 - d.extent);
          rest.setBottom(rest.bottom() - d.extent);
          break;
        case Align::Left:
          r.setWidth(d.extent);
          rest.setLeft(rest.left() + d.extent);
          break;
        case Align::Right:
          r.setLeft(rest.right() + 1 - d.extent);
          rest.setRight(rest.right() - d.extent);
          break;
        // The client takes the whole remaining rectangle; a second client would be placed over the
        // same area.
        case Align::Client:
          break;
      }
      d.item->setGeometry(r);
    }
  }
}
