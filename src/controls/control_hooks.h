// What every one of the program's own controls adds to its Qt base: dragging by the body
// (Moveable), an added border (CBorderStyle), and hooks after resize, move and paint, and a
// hit-test hook that may turn a part of the control into a sizing edge.
#pragma once

#include <QObject>
#include <QPoint>
#include <QWidget>
#include <functional>

namespace controls {

enum class TMyBorderStyle { cbsNone = 0, cbsSingle = 1, cbsSizeable = 2, cbsDialog = 3 };

// Hit-test answers, with the values the mouse handling gives them.
enum THitTest : int {
  HTNOWHERE = 0,
  HTCLIENT = 1,
  HTCAPTION = 2,  // drags the control
  HTLEFT = 10,
  HTRIGHT = 11,
  HTTOP = 12,
  HTTOPLEFT = 13,
  HTTOPRIGHT = 14,
  HTBOTTOM = 15,
  HTBOTTOMLEFT = 16,
  HTBOTTOMRIGHT = 17,
};

// Installed on one control (as its event filter) and owned by it.
class TControlHooks : public QObject {
 public:
  explicit TControlHooks(QWidget* control);

  bool Moveable = false;  // read at every hit test
  TMyBorderStyle CBorderStyle() const { return borderStyle_; }
  void SetCBorderStyle(TMyBorderStyle style);  // re-lays and repaints the control

  // Called after the control's own handling.
  std::function<void(QWidget* sender)> OnResize;
  std::function<void(QWidget* sender)> OnMove;
  std::function<void(QWidget* sender)> OnPaint;
  // Given the position in client coordinates and the default answer, returns the answer to use.
  std::function<int(QWidget* sender, QPoint clientPos, int result)> OnNCHitTest;

  // The answer for a point in client coordinates: the default, the hook's, then Moveable.
  int HitTest(QPoint clientPos) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* control_;
  TMyBorderStyle borderStyle_ = TMyBorderStyle::cbsNone;
};

}  // namespace controls
