#include "controls/lbedit_delegate.h"

#include <QPainter>
#include <algorithm>

#include "controls/lbedit.h"
#include "platform/base/text.h"

namespace controls {

TLBEditDelegate::TLBEditDelegate(TLBEdit& box) : QStyledItemDelegate(&box), box_(box) {}

QSize TLBEditDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {1, box_.ItemHeight()};
}

QRect TLBEditDelegate::NameClip(const QRect& item, bool showIndex) {
  const int l = item.x(), t = item.y(), r = item.x() + item.width(), b = item.y() + item.height();
  const int left = l + (showIndex ? 16 : 6);
  return QRect(QPoint(left, t + 4), QPoint(r - 6 - 1, b - 4 - 1));
}

namespace {

// A name shortened to width in its middle, but never through its last number and extension:
// pictures of a sequence differ there, and "pic…bmp" four times tells nothing apart.
QString ElideKeepingTheEnd(const QString& name, const QFontMetrics& fm, int width) {
  if (fm.horizontalAdvance(name) <= width) return name;
  int dot = static_cast<int>(name.lastIndexOf('.'));
  if (dot <= 0) dot = static_cast<int>(name.size());
  int start = dot;
  while (start > 0 && name[start - 1].isDigit()) --start;
  if (start == dot && start > 0) --start;  // no number: the stem's last character at least
  const QString tail = name.mid(start);
  const QString ellipsis(QChar(0x2026));
  const QString middle = fm.elidedText(name, Qt::ElideMiddle, width);
  if (middle.endsWith(tail)) return middle;
  const int room = width - fm.horizontalAdvance(ellipsis + tail);
  // Not even the end fits: as much of it as does.
  if (room < 0) return fm.elidedText(name, Qt::ElideLeft, width);
  QString head = name.left(start);
  while (!head.isEmpty() && fm.horizontalAdvance(head) > room) head.chop(1);
  return head + ellipsis + tail;
}

}  // namespace

QString TLBEditDelegate::ShownName(const QString& name, bool fullPaths, const QFontMetrics& fm,
                                   int width) {
  if (fullPaths) return name;
  const QString part = QString::fromStdString(platform::FileNamePart(name.toStdString()));
  return ElideKeepingTheEnd(part.isEmpty() ? name : part, fm, std::max(width, 0));
}

void TLBEditDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  // L, T, R, B with R and B just outside the item, as the drawing rules count.
  const QRect& rect = option.rect;
  const int l = rect.x(), t = rect.y(), r = rect.x() + rect.width(), b = rect.y() + rect.height();
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& pal = option.palette;
  const QColor brush = pal.color(selected ? QPalette::Highlight : QPalette::Button);
  const QColor text = pal.color(selected ? QPalette::HighlightedText : QPalette::ButtonText);

  painter->save();
  painter->setClipRect(rect);
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->fillRect(rect, brush);
  if (!selected) {
    const int w = box_.BTNBorderWidth;
    if (w <= 1) {
      // One-pixel lines, end points left out as line drawing does: white down the left and
      // along the top, black down the right and along the bottom.
      painter->fillRect(l, t, 1, b - t, Qt::white);
      painter->fillRect(l, t, r - 1 - l, 1, Qt::white);
      painter->fillRect(r - 1, t, 1, b - 1 - t, Qt::black);
      painter->fillRect(l + 1, b - 1, r - 1 - l, 1, Qt::black);
    } else {
      painter->setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPoint light[] = {{l, b}, {l, t}, {r - 1, t}};
      painter->drawPolyline(light, 3);
      painter->setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPoint dark[] = {{r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
      painter->drawPolyline(dark, 3);
    }
  }

  painter->setFont(option.font);
  const QFontMetrics& fm = option.fontMetrics;
  painter->setPen(text);
  const QString number = QString::number(index.row() + 1);
  // Text is placed by the top of its cell.
  auto drawAt = [&](int x, int y, const QString& s) {
    painter->drawText(QPoint(x, y + fm.ascent()), s);
  };
  if (box_.ShowItems()) {
    const QRect clip = NameClip(rect, box_.ShowIndex());
    const int leftmost = box_.ShowIndex() ? fm.horizontalAdvance(number) + 16 : 6;
    // The file-name part, shortened in its middle to the room right of the number.
    const QString name = ShownName(index.data(Qt::DisplayRole).toString(), box_.ShowFullPaths(), fm,
                                   clip.right() + 1 - leftmost);
    const int x = std::max(r / 2 - fm.horizontalAdvance(name) / 2, leftmost);
    const int y = std::max((b - t) / 2 + t - fm.height() / 2, 4);
    painter->save();
    painter->fillRect(clip, brush);
    painter->setClipRect(clip, Qt::IntersectClip);
    drawAt(x, y, name);
    painter->restore();
  }
  if (box_.ShowIndex()) {
    if (box_.ShowItems()) {
      drawAt(l + 6, t + 6, number);
    } else {
      drawAt(r / 2 - fm.horizontalAdvance(number) / 2, (b - t) / 2 + t - fm.height() / 2, number);
    }
  }
  if (option.state & QStyle::State_HasFocus) {
    // The focus mark of the current item, inside the frame lines.
    painter->setPen(QPen(text, 1, Qt::DotLine));
    painter->drawRect(rect.adjusted(2, 2, -3, -3));
  }
  painter->restore();
}

}  // namespace controls
