// The look of one frame list box item: a raised button with the entry's one-based number in its
// corner and the file name centred across it, clipped to the button.
#pragma once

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

 private:
  TLBEdit& box_;
};

}  // namespace controls
