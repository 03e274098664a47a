// The look of one frame list box item: a raised button with the entry's one-based number in its
// corner and the file name centred across it, clipped to the button. The name is the entry's
// file-name part, shortened in its middle when it does not fit; with full paths on, the whole
// entry is drawn from its start and cut off at the button's edge.
#pragma once

#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace controls {

class TLBEdit;

class TLBEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TLBEditDelegate(TLBEdit& box);

  // MeasureItem: the height of "8" in the box's font plus ExtraHeight. The width is nominal:
  // every item spans the box, and a long name is cut off rather than scrolled.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // DrawItem.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // The rectangle the name is clipped to in an item rectangle (exclusive right and bottom as
  // in the drawing rules, returned as a QRect).
  static QRect NameClip(const QRect& item, bool showIndex);
  // The text drawn for an entry's name in width pixels.
  static QString ShownName(const QString& name, bool fullPaths, const QFontMetrics& fm, int width);

 private:
  TLBEdit& box_;
};

}  // namespace controls
