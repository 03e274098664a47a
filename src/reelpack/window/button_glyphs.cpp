/*
 * Draws the button pictures as vector shapes from three shared parts: film, note and arrow. Each
 * public function hands a drawing routine to Glyph, which runs it once per icon size.
 */
#include "reelpack/window/button_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace reelpack {

namespace {

// Every glyph is drawn on a 32 x 32 grid and scaled to each size the icon offers.
QIcon Glyph(const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5, so coordinates and pen widths halve together and each size is
    // drawn afresh instead of shrunk from one bitmap.
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A strip of film: a dark band with sprocket holes and two light frames.
void Film(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 70));
  p.drawRoundedRect(r, 1.5, 1.5);
  p.setBrush(QColor(235, 235, 225));
  // All film measures come from the height: a 14 x 20 strip has holes of 2.5, placed every 6.25,
  // which fits two in a row.
  const double hole = r.height() / 8;
  for (double x = r.left() + hole; x + hole < r.right(); x += 2.5 * hole) {
    p.drawRect(QRectF(x, r.top() + hole * 0.6, hole, hole));
    p.drawRect(QRectF(x, r.bottom() - hole * 1.6, hole, hole));
  }
  // Keeps 2.2 holes free above and below the frames, clear of the sprocket rows: 20 - 4.4 * 2.5 =
  // 9.
  const double inner = r.height() - 4.4 * hole;
  const double frameWidth = (r.width() - 3 * hole) / 2;
  p.setBrush(QColor(120, 180, 230));
  for (int i = 0; i < 2; ++i)
    p.drawRect(
        QRectF(r.left() + hole + i * (frameWidth + hole), r.top() + 2.2 * hole, frameWidth, inner));
}

// An eighth note with its head at (x, y).
void Note(QPainter& p, double x, double y, const QColor& color) {
  p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(x + 3.2, y), QPointF(x + 3.2, y - 12));
  p.drawLine(QPointF(x + 3.2, y - 12), QPointF(x + 8, y - 8));
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QPointF(x, y), 4, 3);
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.setPen(QPen(QColor(200, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  // The barbs lean back from the tip, and only the x direction is looked at, so this suits level
  // arrows: (1, 16) to (8, 16) has barbs ending at (4, 12) and (4, 20).
  const double dx = to.x() > from.x() ? -4 : 4;
  p.drawLine(to, to + QPointF(dx, -4));
  p.drawLine(to, to + QPointF(dx, 4));
}

}  // namespace

QIcon RecompressGlyph() {
  return Glyph([](QPainter& p) {
    Film(p, QRectF(9, 6, 14, 20));
    Arrow(p, QPointF(1, 16), QPointF(8, 16));
    Arrow(p, QPointF(31, 16), QPointF(24, 16));
  });
}

QIcon NewAudioGlyph() {
  return Glyph([](QPainter& p) {
    Film(p, QRectF(1, 8, 18, 20));
    Note(p, 22, 26, QColor(30, 110, 40));
  });
}

QIcon AddAudioGlyph() {
  return Glyph([](QPainter& p) {
    Note(p, 9, 26, QColor(30, 110, 40));
    p.setPen(QPen(QColor(30, 110, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 6), QPointF(24, 18));
    p.drawLine(QPointF(18, 12), QPointF(30, 12));
  });
}

QIcon StopGlyph() {
  return Glyph([](QPainter& p) {
    p.setPen(QPen(QColor(200, 40, 40), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(24, 24));
    p.drawLine(QPointF(24, 8), QPointF(8, 24));
  });
}

}  // namespace reelpack
