/*
 * Draws the visual pieces used while picking a window and on the capture toolbar. ShowAround takes
 * a rectangle in device pixels, fits a ring to the screen, converts it to Qt's logical pixels and
 * masks out the middle. The picker labels pass mouse presses and releases to callbacks set by
 * their owner, and CaptureIcon paints its pictures from shapes scaled to the requested size.
 */
#include "tools/capture_parts.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace tools {

namespace {

const QColor kNavy(0, 0, 128);

// The device-pixel rectangle of the whole virtual screen.
QRect ScreenArea(const QWidget& widget) {
  const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect logical = screen->virtualGeometry();
  const qreal ratio = screen->devicePixelRatio();
  // Qt reports logical pixels: 1920 x 1080 at a ratio of 1.5 gives 2880 x 1620 here. Without a
  // screen the result is empty, and ShowAround then skips its clamping.
  return QRect(logical.topLeft() * ratio, logical.size() * ratio);
}

}  // namespace

THighlightFrame::THighlightFrame(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus) {
  // The frame appears in the middle of a pick, so showing it must not take activation away from
  // another window.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void THighlightFrame::ShowAround(const QRect& rect) {
  if (rect.isEmpty()) {
    hide();
    return;
  }
  const int w = kWidth;
  QRect outer = rect.adjusted(-w, -w, w, w);
  const QRect screen = ScreenArea(*this);
  if (!screen.isEmpty()) {
    // A side off the screen moves inside the rectangle, where it can be seen.
    if (outer.left() < screen.left()) outer.setLeft(std::max(rect.left(), screen.left()));
    // For a rectangle starting at the screen's top, y = 0, the outer top of -4 becomes max(0, 0) =
    // 0, and the ring covers the rectangle's own first rows.
    if (outer.top() < screen.top()) outer.setTop(std::max(rect.top(), screen.top()));
    if (outer.right() > screen.right()) outer.setRight(std::min(rect.right(), screen.right()));
    if (outer.bottom() > screen.bottom()) outer.setBottom(std::min(rect.bottom(), screen.bottom()));
  }
  // After clamping there may be no room for a hole between two sides of w pixels. A rectangle
  // wholly off the screen ends here too, with a width or height that is zero or negative.
  if (outer.width() <= 2 * w || outer.height() <= 2 * w) {
    hide();
    return;
  }
  // Stays set after the frame is hidden: CaptureWindowImage compares it with the area to grab, to
  // decide whether the windows beneath need time to repaint.
  ring_ = outer;
  const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
  const QRect logical(QPoint(qRound(outer.left() / ratio), qRound(outer.top() / ratio)),
                      QSize(qRound(outer.width() / ratio), qRound(outer.height() / ratio)));
  setGeometry(logical);
  const QRect inside = QRect(QPoint(0, 0), logical.size()).adjusted(w, w, -w, -w);
  // The hole is cut out of the window itself, so what lies beneath shows through and paintEvent
  // can simply fill the whole rectangle.
  setMask(QRegion(QRect(QPoint(0, 0), logical.size())).subtracted(QRegion(inside)));
  show();
  raise();
  update();
}

void THighlightFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kNavy);
}

TPickImage::TPickImage(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setCursor(Qt::CrossCursor);
}

void TPickImage::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event->button());
  // The right button goes on to the toolbar's menu.
  if (event->button() == Qt::RightButton) event->ignore();
}

// Qt sends the release to the widget that took the press, even when the pointer is elsewhere by
// then. This is what lets a pick end over another window.
void TPickImage::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->button());
}

QPixmap CaptureIcon(TCaptureIcon icon, int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap has undefined contents, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QColor ink(32, 32, 32);
  p.setPen(QPen(ink, s / 14));
  switch (icon) {
    case TCaptureIcon::PickTarget:
    case TCaptureIcon::PickAndCapture: {
      const QColor mark = icon == TCaptureIcon::PickTarget ? kNavy : QColor(176, 0, 0);
      p.setPen(QPen(mark, s / 10));
      p.drawEllipse(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6));
      // The four strokes stop short of the centre: at size 24 the vertical ones run from 1.2 to
      // 9.6 and from 14.4 to 22.8. The gap leaves room for the dot of PickAndCapture.
      p.drawLine(QPointF(s / 2, s * 0.05), QPointF(s / 2, s * 0.4));
      p.drawLine(QPointF(s / 2, s * 0.6), QPointF(s / 2, s * 0.95));
      p.drawLine(QPointF(s * 0.05, s / 2), QPointF(s * 0.4, s / 2));
      p.drawLine(QPointF(s * 0.6, s / 2), QPointF(s * 0.95, s / 2));
      if (icon == TCaptureIcon::PickAndCapture) {
        p.setBrush(mark);
        p.drawEllipse(QPointF(s / 2, s / 2), s / 12, s / 12);
      }
      break;
    }
    case TCaptureIcon::Window:
    case TCaptureIcon::Client: {
      const QRectF frame(s * 0.1, s * 0.15, s * 0.8, s * 0.7);
      p.setBrush(icon == TCaptureIcon::Window ? QColor(255, 255, 255) : QColor(0, 96, 192));
      p.drawRect(frame);
      p.setBrush(kNavy);
      p.drawRect(QRectF(frame.left(), frame.top(), frame.width(), s * 0.15));
      if (icon == TCaptureIcon::Client) {
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(frame.adjusted(s * 0.1, s * 0.25, -s * 0.1, -s * 0.1));
      }
      break;
    }
    case TCaptureIcon::Screen:
      p.setBrush(QColor(0, 128, 128));
      p.drawRect(QRectF(s * 0.08, s * 0.12, s * 0.84, s * 0.58));
      p.drawLine(QPointF(s / 2, s * 0.7), QPointF(s / 2, s * 0.85));
      p.drawLine(QPointF(s * 0.3, s * 0.88), QPointF(s * 0.7, s * 0.88));
      break;
    case TCaptureIcon::Repaint: {
      p.setPen(QPen(QColor(0, 128, 0), s / 9));
      // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
      // The arc starts at 60 degrees and sweeps 280, leaving an 80 degree gap with the arrow head
      // at its starting end.
      p.drawArc(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64), 60 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(s * 0.62, s * 0.08);
      head.lineTo(s * 0.82, s * 0.22);
      head.lineTo(s * 0.58, s * 0.32);
      head.closeSubpath();
      p.fillPath(head, QColor(0, 128, 0));
      break;
    }
    case TCaptureIcon::Options:
      for (int i = 0; i < 3; ++i) {
        // At size 24 the lines lie at y = 6, 12 and 18, with knobs starting at x = 6, 10.8 and
        // 15.6.
        const qreal y = s * (0.25 + 0.25 * i);
        p.drawLine(QPointF(s * 0.12, y), QPointF(s * 0.88, y));
        p.setBrush(QColor(224, 224, 224));
        p.drawRect(QRectF(s * (0.25 + 0.2 * i), y - s * 0.08, s * 0.14, s * 0.16));
      }
      break;
  }
  return pixmap;
}

}  // namespace tools
