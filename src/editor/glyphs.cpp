#include "editor/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>

namespace kesmar {

namespace {

const QColor kTransparent(255, 0, 255);  // never used in a drawing

QImage Canvas(int size) {
  QImage image(size, size, QImage::Format_RGB888);
  image.fill(kTransparent);
  return image;
}

}  // namespace

std::vector<QImage> KesmarIcon() {
  std::vector<QImage> sizes;
  for (const int size : {32, 16, 22, 24, 48, 64, 128, 256}) {
    const QImage image(QString(":/icons/%1x%1/org.kesmar.Kesmar.png").arg(size));
    if (!image.isNull()) sizes.push_back(image);
  }
  return sizes;
}

QImage NewGlyph() {
  QImage image = Canvas(32);
  QPainter p(&image);
  const QPolygon page({QPoint(6, 2), QPoint(20, 2), QPoint(27, 9), QPoint(27, 29), QPoint(6, 29)});
  p.setPen(QColor(64, 64, 64));
  p.setBrush(QColor(255, 255, 255));
  p.drawPolygon(page);
  p.setBrush(QColor(192, 192, 192));
  p.drawPolygon(QPolygon({QPoint(20, 2), QPoint(20, 9), QPoint(27, 9)}));
  p.setPen(QColor(160, 160, 160));
  for (int y = 14; y <= 24; y += 5) p.drawLine(10, y, 23, y);
  return image;
}

QImage OpenGlyph() {
  QImage image = Canvas(32);
  QPainter p(&image);
  p.setPen(QColor(96, 64, 0));
  p.setBrush(QColor(224, 176, 48));
  p.drawPolygon(QPolygon({QPoint(2, 7), QPoint(11, 7), QPoint(14, 10), QPoint(27, 10), QPoint(27, 27), QPoint(2, 27)}));
  p.setBrush(QColor(255, 216, 96));
  p.drawPolygon(QPolygon({QPoint(6, 14), QPoint(30, 14), QPoint(26, 27), QPoint(2, 27)}));
  return image;
}

QImage SaveGlyph() {
  QImage image = Canvas(32);
  QPainter p(&image);
  p.setPen(QColor(0, 0, 64));
  p.setBrush(QColor(48, 80, 176));
  p.drawRect(3, 3, 25, 25);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(224, 224, 224));
  p.drawRect(9, 4, 14, 9);
  p.setBrush(QColor(48, 80, 176));
  p.drawRect(18, 5, 3, 6);
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(7, 17, 18, 10);
  return image;
}

QImage TestGlyph() {
  QImage image = Canvas(16);
  QPainter p(&image);
  p.setPen(QColor(128, 96, 0));
  p.setBrush(QColor(255, 224, 0));
  p.drawEllipse(1, 1, 13, 13);
  p.setPen(QColor(0, 0, 0));
  p.drawPoint(5, 5);
  p.drawPoint(10, 5);
  p.drawArc(4, 5, 8, 6, 200 * 16, 140 * 16);
  return image;
}

}  // namespace kesmar
