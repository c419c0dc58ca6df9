#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

QImage DrawAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 256-unit grid; small sizes get thicker strokes below.
  p.scale(size / 256.0, size / 256.0);
  const bool tiny = size <= 24;

  // Tile: calm blue with a silver rim.
  QLinearGradient tile(0, 0, 0, 256);
  tile.setColorAt(0, QColor(0x4f, 0x86, 0xc6));
  tile.setColorAt(1, QColor(0x1d, 0x4f, 0x91));
  p.setPen(QPen(QColor(0xc9, 0xd3, 0xdf), tiny ? 14 : 8));
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

  // Hanging cord.
  p.setPen(QPen(QColor(0xf3, 0xd3, 0x7a), tiny ? 14 : 8, Qt::SolidLine,
                Qt::RoundCap));
  p.drawLine(QPointF(128, 44), QPointF(128, 70));

  // Lantern body: a warm red oval lit from inside.
  const QRectF body(52, 74, 152, 124);
  QRadialGradient glow(body.center(), 90, body.center() - QPointF(14, 18));
  glow.setColorAt(0, QColor(0xff, 0xb0, 0x5e));
  glow.setColorAt(0.55, QColor(0xe5, 0x4b, 0x2e));
  glow.setColorAt(1, QColor(0xa8, 0x1f, 0x1a));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(body);

  // Ribs.
  if (!tiny) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x8c, 0x1a, 0x14, 150), 5));
    for (qreal w : {48.0, 100.0})
      p.drawEllipse(QRectF(128 - w / 2, 74, w, 124));
  }

  // Gold caps top and bottom.
  const QColor gold(0xf3, 0xc4, 0x4e);
  p.setPen(Qt::NoPen);
  p.setBrush(gold);
  p.drawRoundedRect(QRectF(88, 64, 80, 20), 6, 6);
  p.drawRoundedRect(QRectF(88, 188, 80, 20), 6, 6);

  // Tassel.
  p.setPen(QPen(gold, tiny ? 14 : 9, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(128, 210), QPointF(128, 232));

  // Tone mark: an acute stroke above the lantern, as over a vowel.
  p.setPen(QPen(Qt::white, tiny ? 18 : 14, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(150, 52), QPointF(186, 26));
  p.end();
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : kIconSizes)
    icon.addFile(QStringLiteral(":/icons/lanterwick-%1.png").arg(size),
                 QSize(size, size));
  return icon;
}
