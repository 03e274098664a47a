#include "ui/make_button_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace ui {

namespace {

// The 16 colours of the classic 4-bit palette.
constexpr std::array<QRgb, 16> kSixteen{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0xc0c0c0, 0x808080, 0xff0000, 0x00ff00, 0xffff00,
                                        0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};

// A hue across, light to dark down; levels > 0 rounds every channel to that many steps.
QColor Spectrum(double across, double down, int levels) {
  QColor c = QColor::fromHsvF(std::fmod(across, 1.0), 1.0, 1.0 - 0.7 * down);
  if (levels <= 0) return c;
  auto step = [levels](int v) {
    return int(std::lround(std::round(v * (levels - 1) / 255.0) * 255.0 / (levels - 1)));
  };
  return QColor(step(c.red()), step(c.green()), step(c.blue()));
}

void PaintFormat(QPainter& p, int index, int size) {
  const int inner = size - 4;
  const QRect area(2, 2, inner, inner);
  switch (index) {
    case 0: {  // the first image's format: a picture frame with a question mark
      p.fillRect(area, QColor(0xe8, 0xe8, 0xe8));
      p.setPen(QPen(Qt::black, 1));
      p.drawRect(area.adjusted(0, 0, -1, -1));
      QFont f = p.font();
      f.setBold(true);
      f.setPixelSize(inner - 4);
      p.setFont(f);
      p.drawText(area, Qt::AlignCenter, "?");
      break;
    }
    case 1:  // monochrome: black and white halves
      p.fillRect(area, Qt::white);
      p.fillRect(QRect(2, 2, inner / 2, inner), Qt::black);
      break;
    case 2: {  // 16 colours: a 4 x 4 grid of the palette
      const int cell = inner / 4;
      for (int i = 0; i < 16; ++i)
        p.fillRect(2 + (i % 4) * cell, 2 + (i / 4) * cell, cell, cell, QColor(kSixteen[size_t(i)]));
      break;
    }
    case 3:    // 256 colours: the spectrum in coarse steps
    case 4:    // high colour: finer steps
    case 5:    // true colour: smooth
    case 6: {  // 32 bits: smooth, with a lighter band for the fourth byte
      const int levels = index == 3 ? 4 : index == 4 ? 16 : 0;
      const int block = index == 3 ? 4 : 1;  // 256 colours in visible blocks
      for (int y = 0; y < inner; ++y) {
        for (int x = 0; x < inner; ++x) {
          const int bx = x / block * block, by = y / block * block;
          p.setPen(Spectrum(double(bx) / inner, double(by) / inner, levels));
          p.drawPoint(2 + x, 2 + y);
        }
      }
      if (index == 6)
        p.fillRect(QRect(2, 2 + inner * 3 / 4, inner, inner / 4), QColor(255, 255, 255, 140));
      break;
    }
    default: break;
  }
  if (index != 0) {  // a dark edge, so the white of a picture stands off the button face
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(0, 0, -1, -1));
  }
}

}  // namespace

QPixmap MakeButtonPixmap(int index, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  PaintFormat(painter, index, size);
  return pixmap;
}

QIcon MakeButtonIcon(int index) {
  const QPixmap normal = MakeButtonPixmap(index);
  // The greyed state: the same picture in light greys.
  QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const int g = 128 + qGray(row[x]) / 2;
      row[x] = qRgba(g, g, g, qAlpha(row[x]));
    }
  }
  QIcon icon;
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
  return icon;
}

}  // namespace ui
