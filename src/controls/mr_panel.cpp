/*
 * Draws a panel as nested frames round a caption, and hands local files dropped on it to a
 * handler. Setters store a changed value, then either repaint or, where the frame's thickness may
 * change, go through FrameChanged, which also sends new margins to the hooks. paintEvent works
 * inwards from the client area: border lines, outer bevel, border band, inner bevel, then the
 * caption in what is left. FrameMargins adds up the same widths separately, so a change to one
 * must be matched in the other, or children would overlap the frames.
 */
#include "controls/mr_panel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QUrl>
#include <algorithm>

namespace controls {

namespace {

// Local files only: a file URL of another host is no file here.
QStringList LocalFiles(const QMimeData* mime) {
  QStringList files;
  if (!mime || !mime->hasUrls()) return files;
  for (QUrl url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    if (url.host().compare("localhost", Qt::CaseInsensitive) == 0) url.setHost(QString());
    if (!url.host().isEmpty()) continue;
    files << url.toLocalFile();
  }
  return files;
}

// Keeps just the horizontal bits, since paintEvent places the text vertically itself. Values other
// than left and right, justified included, count as centred.
int HorizontalFlag(Qt::Alignment alignment) {
  switch (alignment & Qt::AlignHorizontal_Mask) {
    case Qt::AlignLeft: return Qt::AlignLeft;
    case Qt::AlignRight: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
  }
}

// Edges of a rectangle as the frame rules count them: right and bottom just outside.
struct TEdges {
  int left, top, right, bottom;
  QRect Rect() const { return QRect(left, top, right - left, bottom - top); }
  // Steps in on all four sides, drawn or not: edges 0 to 10 become 1 to 9.
  void Shrink() {
    ++left;
    ++top;
    --right;
    --bottom;
  }
};

}  // namespace

TMRPanel::TMRPanel(QWidget* parent) : QWidget(parent), hooks_(new TControlHooks(this)) {
  setAcceptDrops(true);  // refused unless OnDroped is set, so the drop goes on to the parent
  // Gives the hooks the margins of the default frame, one pixel a side for the raised outer bevel.
  FrameChanged();
}

QColor TMRPanel::BorderColor() const {
  return borderColor_.isValid() ? borderColor_ : palette().color(QPalette::Button);
}

QColor TMRPanel::Color() const {
  return color_.isValid() ? color_ : palette().color(QPalette::Button);
}

void TMRPanel::SetBevelOuter(TPanelBevel bevel) {
  if (bevel == bevelOuter_) return;
  bevelOuter_ = bevel;
  FrameChanged();
}

void TMRPanel::SetBevelInner(TPanelBevel bevel) {
  if (bevel == bevelInner_) return;
  bevelInner_ = bevel;
  FrameChanged();
}

void TMRPanel::SetBevelWidth(int width) {
  // Clamped before the comparison, so asking for 0 when the width is already 1 changes nothing.
  width = std::max(width, 1);
  if (width == bevelWidth_) return;
  bevelWidth_ = width;
  FrameChanged();
}

void TMRPanel::SetBorderWidth(int width) {
  width = std::max(width, 0);
  if (width == borderWidth_) return;
  borderWidth_ = width;
  FrameChanged();
}

void TMRPanel::SetBevelSides(TSides sides) {
  sides &= kAllSides;
  if (sides == bevelSides_) return;
  bevelSides_ = sides;
  update();  // the client area takes the bevels off every side, drawn or not
}

void TMRPanel::SetBorderSides(TSides sides) {
  sides &= kAllSides;
  if (sides == borderSides_) return;
  borderSides_ = sides;
  FrameChanged();
}

// An invalid colour is a legal value and brings back the palette's button colour.
void TMRPanel::SetBorderColor(const QColor& color) {
  if (color == borderColor_) return;
  borderColor_ = color;
  update();
}

void TMRPanel::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void TMRPanel::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void TMRPanel::SetAlignment(Qt::Alignment horizontal) {
  if (horizontal == alignment_) return;
  alignment_ = horizontal;
  update();
}

void TMRPanel::SetVerticalAlignment(TVerticalAlignment alignment) {
  if (alignment == verticalAlignment_) return;
  verticalAlignment_ = alignment;
  update();
}

// With a border width of 2, both bevels on at width 1 and a border line on the left only, the
// inset is 4 and the margins are 5 on the left and 4 elsewhere.
QMargins TMRPanel::FrameMargins() const {
  int inset = borderWidth_;
  if (bevelOuter_ != TPanelBevel::bvNone) inset += bevelWidth_;
  if (bevelInner_ != TPanelBevel::bvNone) inset += bevelWidth_;
  QMargins margins(inset, inset, inset, inset);
  if (borderSides_ & sdLeft) margins.setLeft(margins.left() + 1);
  if (borderSides_ & sdTop) margins.setTop(margins.top() + 1);
  if (borderSides_ & sdRight) margins.setRight(margins.right() + 1);
  if (borderSides_ & sdBottom) margins.setBottom(margins.bottom() + 1);
  return margins;
}

QRect TMRPanel::ClientRect() const {
  return hooks_->ClientArea().marginsRemoved(FrameMargins());
}

void TMRPanel::FrameChanged() {
  hooks_->SetInnerMargins(FrameMargins());
  update();
}

void TMRPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = hooks_->ClientArea();
  // Not opaque: the background is erased to the panel's colour first, which also fills what
  // the frames leave inside.
  painter.fillRect(area, Color());

  // Built from width and height because QRect's own right() and bottom() lie one pixel further in.
  TEdges r{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  DrawFrame(painter, r.Rect(), Qt::black, Qt::black, borderSides_);
  // Only sides with a border line move in, unlike the bevels below.
  if (borderSides_ & sdLeft) ++r.left;
  if (borderSides_ & sdTop) ++r.top;
  if (borderSides_ & sdRight) --r.right;
  if (borderSides_ & sdBottom) --r.bottom;

  const QColor highlight = palette().color(QPalette::Light);
  const QColor shadow = palette().color(QPalette::Dark);
  auto frames = [&](int count, const QColor& a, const QColor& b) {
    for (int i = 0; i < count; ++i) {
      DrawFrame(painter, r.Rect(), a, b, bevelSides_);
      r.Shrink();
    }
  };
  // bvNone matches neither line, so it draws nothing and takes no room.
  auto bevel = [&](TPanelBevel kind) {
    if (kind == TPanelBevel::bvLowered) frames(bevelWidth_, shadow, highlight);
    if (kind == TPanelBevel::bvRaised) frames(bevelWidth_, highlight, shadow);
  };
  bevel(bevelOuter_);
  if (borderWidth_ > 0) frames(borderWidth_, BorderColor(), BorderColor());
  bevel(bevelInner_);

  // Frames that use up the whole panel leave edges that meet or cross, and no caption is drawn.
  if (caption_.isEmpty() || r.right <= r.left || r.bottom <= r.top) return;
  const QString text = caption_.left(255);
  // Always aligned to the top, because the switch below places the text by moving r. AlignAbsolute
  // keeps left and right from swapping in right-to-left layouts.
  const int flags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextShowMnemonic |
                    Qt::AlignAbsolute | Qt::AlignTop | HorizontalFlag(alignment_);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  // Measured with the flags used for drawing, so wrapped lines count towards the height.
  const int h = painter.fontMetrics().boundingRect(r.Rect(), flags, text).height();
  switch (verticalAlignment_) {
    case TVerticalAlignment::vaCenter:
      // Halved with the sign kept, so a caption taller than the panel stays centred (and
      // clipped) instead of being moved out of sight.
      r.top = (r.bottom + r.top - h) >> 1;
      // Between 1 and 21, a text 10 high gets 6 to 16, and one 40 high gets -9 to 31.
      r.bottom = r.top + h;
      break;
    // Leaves one row free below the text: with the bottom at 21 and a height of 10 it fills rows
    // 10 to 19.
    case TVerticalAlignment::vaBottom: r.top = r.bottom - h - 1; break;
    case TVerticalAlignment::vaTop: break;
  }
  painter.drawText(r.Rect(), flags, text);
}

void TMRPanel::dragEnterEvent(QDragEnterEvent* event) {
  if (OnDroped && !LocalFiles(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TMRPanel::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  // Checked again at the drop, as OnDroped is a public field and may have been cleared since the
  // drag entered.
  if (!OnDroped || files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  OnDroped(this, files);
}

}  // namespace controls
