// What every one of the program's own controls adds to its Qt base: dragging by the body
// (Moveable), an added border (CBorderStyle), and hooks after resize, move and paint, and a
// hit-test hook that may turn a part of the control into a sizing edge.
#pragma once

#include <QColor>
#include <QCursor>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <utility>

class QCheckBox;
class QPainter;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace controls {

enum TSide : unsigned { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
using TSides = unsigned;  // a set of TSide bits
inline constexpr TSides kAllSides = sdLeft | sdTop | sdRight | sdBottom;

// One frame of one-pixel lines just inside r: colour a on the left and top, then b on the right
// and bottom (so b takes the two corners it shares with a), each only on the sides asked for.
void DrawFrame(QPainter& painter, const QRect& r, const QColor& a, const QColor& b, TSides sides);

enum class TMyBorderStyle { cbsNone = 0, cbsSingle = 1, cbsSizeable = 2, cbsDialog = 3 };

// Hit-test answers, with the values the mouse handling gives them.
enum THitTest : int {
  HTTRANSPARENT = -1,  // the press goes on to the widget beneath (the parent)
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
  HTBORDER = 18,  // a border that does not size
};

// Installed on one control (as its event filter) and owned by it.
//
// A left press where the answer is HTCAPTION moves the control with the mouse, kept inside its
// parent; where it is a sizing edge, the drag moves that edge, within the control's minimum and
// maximum size and inside the parent. A control that a layout places keeps the size through a
// fixed width or height the layout honours; a size fixed before counts as the starting size, not
// as a limit. Any other answer than HTCLIENT keeps the press from the control itself. Hovering a
// sizing edge shows the matching cursor.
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

  // Width of the added border on each side (0, 1 for single, 3 for dialog, 4 for sizeable).
  int BorderThickness() const;
  // The control's own margins; its contents margins are these plus the added border.
  void SetInnerMargins(const QMargins& margins);
  // The control's rectangle without the added border; client coordinates start at its corner.
  QRect ClientArea() const;

  // The cursor a hit-test answer shows.
  static Qt::CursorShape CursorFor(int hit);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TDrag {
    int hit = HTNOWHERE;
    QPoint startGlobal;
    QRect startGeometry;
  };

  bool ControlEvent(QEvent* event);
  bool MouseEvent(QMouseEvent* event);
  int DefaultHitTest(QPoint widgetPos) const;
  void DragTo(QPoint global);
  void MoveTo(QPoint delta);
  void SizeTo(QPoint delta);
  bool PlacedByLayout() const;
  void ShowCursorFor(int hit);
  void RestoreCursor();
  void PaintBorder();
  void ApplyMargins();

  QWidget* control_;
  TMyBorderStyle borderStyle_ = TMyBorderStyle::cbsNone;
  QMargins innerMargins_;
  bool dragging_ = false;
  TDrag drag_;
  // While a sizing cursor is shown: what the control showed before.
  bool cursorShown_ = false;
  bool hadOwnCursor_ = false;
  QCursor ownCursor_;
};

// A Qt control with the hooks: the moveable family's members that are plain Qt controls.
template <class Base>
class TMRControl : public Base {
 public:
  template <class... Args>
  explicit TMRControl(Args&&... args)
      : Base(std::forward<Args>(args)...), hooks_(new TControlHooks(this)) {}

  TControlHooks& Hooks() { return *hooks_; }

 private:
  TControlHooks* hooks_;
};

using TMRBitBtn = TMRControl<QPushButton>;
using TMRCheckBox = TMRControl<QCheckBox>;
using TMRRadioButton = TMRControl<QRadioButton>;
using TMRScrollBar = TMRControl<QScrollBar>;

}  // namespace controls
