/*
 * Paints three off-screen bands, one item in each, and puts them on the control with the outer two
 * squeezed to a quarter of its height. paintEvent takes its frame from the indices at rest and
 * from frame_ during a roll. Animate plays a roll inside the calling event handler, so other input
 * waits until it ends, and only then moves the index. The indices are kept in step by SetItemIndex
 * alone, so call it after SetItems.
 */
#include "controls/roll.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <vector>

namespace controls {

namespace roll {

int After(int i, int count) {
  if (count <= 0) return 0;
  return i + 1 == count ? 0 : i + 1;
}
int Before(int i, int count) {
  if (count < 2) return 0;
  return i == 0 ? count - 1 : i - 1;
}
int BandHeight(int controlHeight) {
  return controlHeight / 2;
}
// Must agree with the two loops in Animate: a height of 50 gives bands of 25 and 2 x 12 = 24
// frames.
int FrameCount(int controlHeight) {
  return 2 * (BandHeight(controlHeight) / 2);
}
QRect PrevBandRect(int width, int height) {
  return QRect(0, 0, width, height / 4);
}
QRect NextBandRect(int width, int height) {
  // The rounding remainder goes to this band: at height 50 it starts at 36 and is 14 high, against
  // 12 for the top one.
  const int top = (height / 4) * 3;
  return QRect(0, top, width, height - top);
}
QPoint CurrentBandOrigin(int height) {
  return QPoint(0, height / 4);
}
QPoint TextOrigin(int width, int y, int textWidth, int textHeight) {
  return QPoint(width / 2 - textWidth / 2, y - textHeight / 2);
}

}  // namespace roll

TRoll::TRoll(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted here, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRoll::SetItems(const QStringList& items) {
  items_ = items;
}

void TRoll::SetItemIndex(int value) {
  const int count = int(items_.size());
  if (count == 0) {
    itemIndex_ = 0;
    return;
  }
  // Values out of range go to the nearest wrap, not modulo: with 5 items, -1 gives 4, while 5 and
  // 9 both give 0.
  if (value >= 0 && value <= count - 1) {
    itemIndex_ = value;
  } else {
    itemIndex_ = value < 0 ? count - 1 : 0;
  }
  nextIndex_ = itemIndex_ == count - 1 ? 0 : itemIndex_ + 1;
  if (count < 2) {
    itemIndex_ = 0;
  } else {
    prevIndex_ = itemIndex_ == 0 ? count - 1 : itemIndex_ - 1;
  }
}

void TRoll::SetFont(const QFont& font) {
  font_ = font;
  update();
}
void TRoll::SetFontColor(const QColor& color) {
  fontColor_ = color;
  update();
}
void TRoll::SetColor(const QColor& color) {
  color_ = color;
  update();
}
void TRoll::SetText3d(bool on) {
  text3d_ = on;
  update();
}
void TRoll::SetText3dColor(const QColor& color) {
  text3dColor_ = color;
  update();
}

// An index outside the list, such as -1 or one left from a longer list, draws as empty text.
QString TRoll::Item(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : QString();
}

void TRoll::SizeBands() {
  const QSize size(width(), roll::BandHeight(height()));
  for (QImage* band : {&prevBand_, &currentBand_, &nextBand_}) {
    // Bands of the right size are reused, which spares an allocation for each frame of a roll.
    if (band->size() == size) continue;
    *band = size.isEmpty() ? QImage() : QImage(size, QImage::Format_RGB32);
  }
}

void TRoll::DrawItemText(QImage& band, int item, int y) const {
  if (band.isNull()) return;
  const QString text = Item(item);
  const QFontMetrics metrics(font_);
  const QPoint at = roll::TextOrigin(width(), y, metrics.horizontalAdvance(text), metrics.height());
  QPainter painter(&band);
  // Erases the text of the previous frame, since the band is reused.
  painter.fillRect(band.rect(), color_);
  painter.setFont(font_);
  if (text3d_) {
    // The offset copy goes first so that the main text lies over it. drawText wants the baseline,
    // hence the added ascent.
    painter.setPen(text3dColor_);
    painter.drawText(at + QPoint(1, 1 + metrics.ascent()), text);
  }
  painter.setPen(fontColor_);
  painter.drawText(at + QPoint(0, metrics.ascent()), text);
}

void TRoll::ShowBands(QPainter& painter) const {
  if (currentBand_.isNull()) {
    painter.fillRect(rect(), color_);
    return;
  }
  painter.drawImage(roll::PrevBandRect(width(), height()), prevBand_);
  painter.drawImage(roll::NextBandRect(width(), height()), nextBand_);
  // Drawn last because it can overlap the lower band: at height 50 it covers rows 12 to 36 and the
  // lower band starts at 36.
  painter.drawImage(roll::CurrentBandOrigin(height()), currentBand_);
}

void TRoll::paintEvent(QPaintEvent*) {
  SizeBands();
  TFrame f = frame_;
  if (!animating_) f = {prevIndex_, itemIndex_, nextIndex_, roll::BandHeight(height()) / 2};
  DrawItemText(prevBand_, f.prev, f.y);
  DrawItemText(currentBand_, f.current, f.y);
  DrawItemText(nextBand_, f.next, f.y);
  QPainter painter(this);
  ShowBands(painter);
}

void TRoll::Animate(bool toNext) {
  const int count = int(items_.size());
  // The item that comes into view from beyond the neighbour during the second half.
  const int a = toNext ? roll::After(nextIndex_, count) : roll::Before(prevIndex_, count);
  SizeBands();
  const int b = roll::BandHeight(height());
  const int n = b / 2;
  std::vector<TFrame> frames;
  // First half: the present items move from the centre to the band's edge. With b = 25, y runs
  // from 11 to 0 towards the next item, or from 13 to 24 towards the previous.
  for (int e = 1; e <= n; ++e)
    frames.push_back({prevIndex_, itemIndex_, nextIndex_, toNext ? b / 2 - e : b / 2 + e});
  // Second half: the items have shifted by one band and come in from the opposite edge, y running
  // from 24 to 13 or from 1 to 12.
  for (int g = 1; g <= n; ++g) {
    frames.push_back(toNext ? TFrame{itemIndex_, nextIndex_, a, b - g}
                            : TFrame{a, prevIndex_, itemIndex_, g});
  }
  animating_ = true;
  QElapsedTimer clock;
  clock.start();
  for (size_t k = 0; k < frames.size(); ++k) {
    const bool last = k + 1 == frames.size();
    // A slow display leaves frames out rather than stretching the roll.
    if (!last && clock.elapsed() >= kMaxRollMs) continue;
    frame_ = frames[k];
    // repaint() draws at once. update() would wait for the event loop, and the frames in between
    // would never show.
    repaint();
    const qint64 due = qint64(k + 1) * FrameIntervalMs;
    if (!last && clock.elapsed() < due && due < kMaxRollMs)
      QThread::msleep(static_cast<unsigned long>(due - clock.elapsed()));
  }
  animating_ = false;
  // The last frame already shows these items. Stepping past either end relies on SetItemIndex to
  // wrap.
  SetItemIndex(toNext ? itemIndex_ + 1 : itemIndex_ - 1);
}

void TRoll::RollToNext() {
  Animate(true);
}

void TRoll::RollToPrevious() {
  Animate(false);
}

void TRoll::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // The roll runs to its end here, so MouseDown is emitted after it.
    if (at.y() < height() / 2) {
      RollToNext();
    } else {
      RollToPrevious();
    }
  }
  pressed_ = true;
  emit MouseDown(event->button(), at);
}

void TRoll::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseUp(event->button(), at);
  // Releasing outside the control cancels the click. Any button counts, and MouseUp comes first.
  if (pressed_ && rect().contains(at)) emit Clicked();
  pressed_ = false;
}

}  // namespace controls
