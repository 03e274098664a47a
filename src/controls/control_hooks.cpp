/*
 * Adds a drawn border, dragging by the body and sizing by the edges to a widget, all from an event
 * filter on it. Mouse positions become a hit-test answer, which picks the cursor while hovering
 * and, on a left press, decides what the drag does. The press stores the answer, the global mouse
 * position and the geometry, and each later step is worked out from those stored values through
 * DragTo, so rounding and clamping do not add up. The border thickness feeds the margins, the hit
 * test and the painting alike, which keeps the three in agreement.
 */
#include "controls/control_hooks.h"

#include <QChildEvent>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <utility>

namespace controls {

void DrawFrame(QPainter& painter, const QRect& r, const QColor& a, const QColor& b, TSides sides) {
  if (r.width() <= 0 || r.height() <= 0) return;
  // One past the last pixel, unlike QRect::right(): with x 10 and width 5 this is 15, and the
  // right line is drawn at 14.
  const int right = r.x() + r.width();
  const int bottom = r.y() + r.height();
  if (sides & sdLeft) painter.fillRect(QRect(r.x(), r.y(), 1, r.height()), a);
  if (sides & sdTop) painter.fillRect(QRect(r.x(), r.y(), r.width(), 1), a);
  if (sides & sdRight) painter.fillRect(QRect(right - 1, r.y(), 1, r.height()), b);
  if (sides & sdBottom) painter.fillRect(QRect(r.x(), bottom - 1, r.width(), 1), b);
}

namespace {

bool SizesLeft(int hit) {
  return hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
}
bool SizesRight(int hit) {
  return hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
}
bool SizesTop(int hit) {
  return hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
}
bool SizesBottom(int hit) {
  return hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
}
bool Sizes(int hit) {
  return SizesLeft(hit) || SizesRight(hit) || SizesTop(hit) || SizesBottom(hit);
}

// A layout lists only its own items, so a control in a row nested inside a column is found through
// the recursion. For items that are not widgets, widget() is null and matches no control.
bool Holds(QLayout* layout, const QWidget* widget) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget) return true;
    if (QLayout* inner = item->layout(); inner && Holds(inner, widget)) return true;
  }
  return false;
}

// The control along one axis when a sizing drag began, and what bounds it there.
struct TAxis {
  int start;
  int length;
  int parentLength;  // -1 without a parent
  int minSize;
  int maxSize;
  int hint;
  int minHint;
  QSizePolicy::Policy policy;
};

// Moves the near (left, top) or far (right, bottom) edge by delta, keeping the edge inside the
// parent and the length within what a layout would grant the control. A layout's fixed length
// is only where the user's last drag (or the program) left it, so it does not bind. Returns
// the new start and length.
std::pair<int, int> SizeAlong(const TAxis& a, bool far, int delta, bool byLayout) {
  // Moving the near edge by a negative delta makes the control longer: length 100 and delta -20 on
  // the left edge give 120.
  int length = a.length + (far ? delta : -delta);
  // The far edge may go as far as the parent's end, and the near edge back to 0, where the length
  // is start plus length.
  if (a.parentLength >= 0)
    length = std::min(length, far ? a.parentLength - a.start : a.start + a.length);
  int lo = 0;
  // Ignored has to be tested first because it contains the shrink flag too. A policy that may
  // shrink goes down to the minimum hint; one that may not stops at the size hint.
  if (a.policy != QSizePolicy::Ignored)
    lo = (a.policy & QSizePolicy::ShrinkFlag) ? a.minHint : std::max(a.hint, a.minHint);
  int hi = a.maxSize;
  // SizeTo itself sets a fixed length at each step of a drag in a layout, so minimum and maximum
  // are equal from the second step on. Taken as limits, they would freeze the edge after the first
  // move.
  if (byLayout && a.minSize == a.maxSize) {
    hi = QWIDGETSIZE_MAX;
  } else if (a.minSize > 0) {
    // A minimum set on the control replaces the floor taken from the hints, even when it is
    // smaller.
    lo = a.minSize;
  }
  lo = std::max(lo, 1);  // never so small that the edge cannot be caught again
  // std::clamp needs its lower bound not above its upper one; where the maximum is below the
  // floor, the floor wins.
  length = std::clamp(length, lo, std::max(hi, lo));
  // For the near edge the far one must stay put: start 50, length 100 and a new length of 120 give
  // start 30, and the end remains at 150.
  return {far ? a.start : a.start + a.length - length, length};
}

}  // namespace

TControlHooks::TControlHooks(QWidget* control)
    : QObject(control), control_(control), innerMargins_(control->contentsMargins()) {
  control_->setMouseTracking(true);  // hovering an edge shows its cursor
  control_->installEventFilter(this);
  // Children that exist already; later ones get the filter through ChildAdded.
  for (QObject* child : control_->children())
    if (child->isWidgetType()) child->installEventFilter(this);
}

void TControlHooks::SetCBorderStyle(TMyBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  ApplyMargins();
  control_->update();
}

int TControlHooks::BorderThickness() const {
  switch (borderStyle_) {
    case TMyBorderStyle::cbsNone: return 0;
    case TMyBorderStyle::cbsSingle: return 1;
    case TMyBorderStyle::cbsDialog: return 3;
    case TMyBorderStyle::cbsSizeable: return 4;
  }
  return 0;
}

void TControlHooks::SetInnerMargins(const QMargins& margins) {
  innerMargins_ = margins;
  ApplyMargins();
}

// The inner margins are kept apart so that a new border replaces the old thickness instead of
// adding to it: with an inner margin of 2, going from single to sizeable gives 3, then 6.
void TControlHooks::ApplyMargins() {
  const int t = BorderThickness();
  control_->setContentsMargins(innerMargins_ + QMargins(t, t, t, t));
}

QRect TControlHooks::ClientArea() const {
  const int t = BorderThickness();
  return control_->rect().adjusted(t, t, -t, -t);
}

// Takes widget coordinates, not client ones. With a sizeable border on a control 100 wide, x 0 to
// 3 is left and 96 to 99 is right, so (98, 2) answers HTTOPRIGHT. Where the strips overlap on a
// tiny control, top and left win, being tested first.
int TControlHooks::DefaultHitTest(QPoint widgetPos) const {
  if (!control_->rect().contains(widgetPos)) return HTNOWHERE;
  if (ClientArea().contains(widgetPos)) return HTCLIENT;
  if (borderStyle_ != TMyBorderStyle::cbsSizeable) return HTBORDER;
  const int t = BorderThickness();
  const bool left = widgetPos.x() < t;
  const bool right = widgetPos.x() >= control_->width() - t;
  if (widgetPos.y() < t) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
  if (widgetPos.y() >= control_->height() - t) {
    return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
  }
  // The point is in the border but in neither the top nor the bottom strip, so what is not left
  // must be right.
  return left ? HTLEFT : HTRIGHT;
}

int TControlHooks::HitTest(QPoint clientPos) const {
  int result = DefaultHitTest(clientPos + ClientArea().topLeft());
  if (OnNCHitTest) result = OnNCHitTest(control_, clientPos, result);
  // Only a client answer turns into a caption, so the edges of a moveable control, from the border
  // or from the hook, still size it.
  if (Moveable && result == HTCLIENT) result = HTCAPTION;
  return result;
}

Qt::CursorShape TControlHooks::CursorFor(int hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM: return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

// Children are watched only for the mouse entering them, and their events always go on to them.
bool TControlHooks::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_) return ControlEvent(event);
  // The mouse went from the control onto one of its children, which would show the control's
  // sizing cursor as its own.
  if (event->type() == QEvent::Enter && !dragging_) RestoreCursor();
  return false;
}

bool TControlHooks::ControlEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved: {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      // Only QObject members are used on the child, as it may be still under construction or
      // already partly destroyed when these events arrive.
      if (!child->isWidgetType()) return false;
      if (event->type() == QEvent::ChildAdded) {
        child->installEventFilter(this);
      } else {
        child->removeEventFilter(this);
      }
      return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: return MouseEvent(static_cast<QMouseEvent*>(event));
    case QEvent::Leave:
      if (!dragging_) RestoreCursor();
      return false;
    case QEvent::Resize:
      if (!OnResize) return false;
      // Delivers the event here so that the hook runs after the control's own handling; returning
      // true then stops a second delivery. The call goes through QObject because event() is
      // protected in QWidget.
      static_cast<QObject*>(control_)->event(event);
      OnResize(control_);
      return true;
    case QEvent::Move:
      if (!OnMove) return false;
      static_cast<QObject*>(control_)->event(event);
      OnMove(control_);
      return true;
    case QEvent::Paint:
      if (!OnPaint && borderStyle_ == TMyBorderStyle::cbsNone) return false;
      static_cast<QObject*>(control_)->event(event);
      if (OnPaint) OnPaint(control_);
      PaintBorder();  // last, as the border lies outside what the control and the hook paint
      return true;
    default: return false;
  }
}

bool TControlHooks::MouseEvent(QMouseEvent* event) {
  const QPoint widgetPos = event->position().toPoint();
  // Drags are measured in global coordinates, since widget coordinates shift as the control itself
  // moves under the mouse.
  const QPoint global = event->globalPosition().toPoint();
  switch (event->type()) {
    // Qt sends the second press of a double click as its own event type, so a drag has to be able
    // to start from it as well.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // Further buttons pressed during a drag are swallowed and do not restart it.
      if (dragging_) return true;
      if (event->button() != Qt::LeftButton) return false;
      const int hit = HitTest(widgetPos - ClientArea().topLeft());
      if (hit == HTCLIENT) return false;
      if (hit == HTTRANSPARENT) {
        event->ignore();  // unaccepted, the press goes on to the parent
        return true;
      }
      // Any other answer keeps the press (and the rest of it) from the control.
      dragging_ = true;
      drag_ = {hit, global, control_->geometry()};
      if (Sizes(hit)) ShowCursorFor(hit);
      event->accept();
      return true;
    }
    case QEvent::MouseMove:
      if (dragging_) {
        if (event->buttons() & Qt::LeftButton) {
          DragTo(global);
          return true;
        }
        dragging_ = false;  // the release went elsewhere
      }
      // With a button held the cursor stays as it is. The move itself goes on to the control
      // either way.
      if (event->buttons() == Qt::NoButton)
        ShowCursorFor(HitTest(widgetPos - ClientArea().topLeft()));
      return false;
    case QEvent::MouseButtonRelease:
      if (!dragging_) return false;
      if (event->button() == Qt::LeftButton) {
        // Applies the release position as the last step, in case no move event came for it.
        DragTo(global);
        dragging_ = false;
        // The step above may have moved the control, so the position is mapped again; widgetPos
        // belongs to the old place.
        ShowCursorFor(HitTest(control_->mapFromGlobal(global) - ClientArea().topLeft()));
      }
      return true;
    default: return false;
  }
}

// Answers that neither move nor size, such as HTBORDER, still hold the mouse until the release but
// change nothing.
void TControlHooks::DragTo(QPoint global) {
  const QPoint delta = global - drag_.startGlobal;
  if (drag_.hit == HTCAPTION) {
    MoveTo(delta);
  } else if (Sizes(drag_.hit)) {
    SizeTo(delta);
  }
}

void TControlHooks::MoveTo(QPoint delta) {
  QPoint to = drag_.startGeometry.topLeft() + delta;
  const QWidget* parent = control_->isWindow() ? nullptr : control_->parentWidget();
  if (parent) {
    // The order of min and max matters when the control is wider than its parent: 120 in 100 gives
    // an upper bound of -20, and the outer max puts it at 0, keeping the top left corner in view.
    to.setX(std::max(0, std::min(to.x(), parent->width() - control_->width())));
    to.setY(std::max(0, std::min(to.y(), parent->height() - control_->height())));
  }
  control_->move(to);
}

// A layout on the parent is not enough, as a child can be placed by hand beside it.
bool TControlHooks::PlacedByLayout() const {
  if (control_->isWindow() || !control_->parentWidget()) return false;
  QLayout* layout = control_->parentWidget()->layout();
  return layout && Holds(layout, control_);
}

void TControlHooks::SizeTo(QPoint delta) {
  const QRect start = drag_.startGeometry;
  const QWidget* parent = control_->isWindow() ? nullptr : control_->parentWidget();
  const QSize parentSize = parent ? parent->size() : QSize(-1, -1);
  const bool byLayout = PlacedByLayout();
  const QSize minSize = control_->minimumSize();
  const QSize maxSize = control_->maximumSize();
  const QSize hint = control_->sizeHint();
  const QSize minHint = control_->minimumSizeHint();
  const QSizePolicy policy = control_->sizePolicy();
  QRect to = start;
  // A corner answer passes both this test and the vertical one below, so each axis is worked out
  // on its own.
  if (SizesLeft(drag_.hit) || SizesRight(drag_.hit)) {
    const TAxis axis{start.x(),       start.width(), parentSize.width(), minSize.width(),
                     maxSize.width(), hint.width(),  minHint.width(),    policy.horizontalPolicy()};
    const auto [x, width] = SizeAlong(axis, SizesRight(drag_.hit), delta.x(), byLayout);
    // The layout would undo a plain geometry change, so the length is handed over as a fixed
    // width.
    if (byLayout) control_->setFixedWidth(width);
    // QRect::setX keeps the right edge and so changes the width; the width has to be set after it.
    to.setX(x);
    to.setWidth(width);
  }
  if (SizesTop(drag_.hit) || SizesBottom(drag_.hit)) {
    const TAxis axis{start.y(),        start.height(),         parentSize.height(),
                     minSize.height(), maxSize.height(),       hint.height(),
                     minHint.height(), policy.verticalPolicy()};
    const auto [y, height] = SizeAlong(axis, SizesBottom(drag_.hit), delta.y(), byLayout);
    if (byLayout) control_->setFixedHeight(height);
    to.setY(y);
    to.setHeight(height);
  }
  if (!byLayout) control_->setGeometry(to);  // a layout places it from the fixed size instead
}

void TControlHooks::ShowCursorFor(int hit) {
  if (!Sizes(hit)) {
    RestoreCursor();
    return;
  }
  // Saved only on the first sizing cursor; going from one edge to another would otherwise store a
  // sizing cursor as the control's own.
  if (!cursorShown_) {
    hadOwnCursor_ = control_->testAttribute(Qt::WA_SetCursor);
    if (hadOwnCursor_) ownCursor_ = control_->cursor();
    cursorShown_ = true;
  }
  control_->setCursor(CursorFor(hit));
}

// A control without a cursor of its own is unset rather than given an arrow, so that it takes its
// parent's again.
void TControlHooks::RestoreCursor() {
  if (!cursorShown_) return;
  cursorShown_ = false;
  if (hadOwnCursor_) {
    control_->setCursor(ownCursor_);
  } else {
    control_->unsetCursor();
  }
}

// Must run while the control's paint event is being handled, as Qt allows a painter on a widget
// only then.
void TControlHooks::PaintBorder() {
  if (borderStyle_ == TMyBorderStyle::cbsNone) return;
  QPainter painter(control_);
  const QPalette& palette = control_->palette();
  QRect r = control_->rect();
  if (borderStyle_ == TMyBorderStyle::cbsSingle) {
    DrawFrame(painter, r, Qt::black, Qt::black, kAllSides);
    return;
  }
  // A raised edge of two lines, then the face colour for the rest of the thickness.
  DrawFrame(painter, r, palette.color(QPalette::Midlight), palette.color(QPalette::Shadow),
            kAllSides);
  r.adjust(1, 1, -1, -1);
  DrawFrame(painter, r, palette.color(QPalette::Light), palette.color(QPalette::Dark), kAllSides);
  // The first two lines are drawn already, so dialog (3) gets one face line and sizeable (4) gets
  // two.
  for (int i = 2; i < BorderThickness(); ++i) {
    r.adjust(1, 1, -1, -1);
    const QColor face = palette.color(QPalette::Button);
    DrawFrame(painter, r, face, face, kAllSides);
  }
}

}  // namespace controls
