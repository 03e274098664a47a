// Pieces of the capture window: the frame shown around the window under the cursor while the
// user picks one, the two picker pictures, and the pictures of the toolbar.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <functional>

namespace tools {

// A frameless, always-on-top ring of kWidth pixels drawn just outside a rectangle of the screen.
// It takes no input, so the pointer and every pick go through it; the capture tool leaves its
// window out of what it picks, and since the ring lies outside the rectangle it marks, a capture
// of that rectangle never holds it. (Drawing inverted lines on the screen itself does not work
// where a compositor draws the desktop.)
class THighlightFrame : public QWidget {
 public:
  static constexpr int kWidth = 4;
  explicit THighlightFrame(QWidget* owner);

  // rect in the screen's device pixels; an empty rect hides the frame. Sides that would fall
  // off the screen are drawn inside the rectangle instead.
  void ShowAround(const QRect& rect);
  // The screen area (device pixels) the ring last covered; cleared by ForgetRing.
  QRect Ring() const { return ring_; }
  void ForgetRing() { ring_ = QRect(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect ring_;
};

// A picture filling its cell, centred, that reports presses and releases of any button.
class TPickImage : public QLabel {
 public:
  explicit TPickImage(QWidget* parent = nullptr);
  std::function<void(Qt::MouseButton)> OnMouseDown;
  std::function<void(Qt::MouseButton)> OnMouseUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The pictures of the picker cells and of the buttons.
enum class TCaptureIcon { PickTarget, PickAndCapture, Window, Client, Screen, Repaint, Options };
QPixmap CaptureIcon(TCaptureIcon icon, int size = 24);

}  // namespace tools
