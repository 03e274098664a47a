#include "controls/lbedit.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "controls/frame_list_model.h"
#include "controls/lbedit_delegate.h"

namespace controls {

TLBEdit::THeldRedraw::THeldRedraw(TLBEdit& box) : box_(box) {
  // Only the outermost hold switches updates off, and only the end of the last one switches them
  // on.
  if (box_.held_++ == 0) box_.setUpdatesEnabled(false);
}

TLBEdit::THeldRedraw::~THeldRedraw() {
  if (--box_.held_ > 0) return;
  box_.setUpdatesEnabled(true);  // repaints the whole box once
  if (box_.changedWhileHeld_) {
    // Cleared before the signal, since a receiver may change the selection under a new hold.
    box_.changedWhileHeld_ = false;
    emit box_.SelectionOrCurrentChanged();
  }
}

TLBEdit::TLBEdit(engine::TFrameList& list, QWidget* parent)
    : QListView(parent), list_(list), model_(new TFrameListModel(list, this)) {
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new TLBEditDelegate(*this));
  setModel(model_);
  // These connections follow setModel because it gives the view a new selection model.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TLBEdit::Changed);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TLBEdit::Changed);
}

TLBEdit::~TLBEdit() = default;

void TLBEdit::Changed() {
  if (quiet_) return;
  if (held_ > 0) {
    changedWhileHeld_ = true;
  } else {
    emit SelectionOrCurrentChanged();
  }
}

void TLBEdit::SetShowItems(bool on) {
  showItems_ = on;
  viewport()->update();
}

void TLBEdit::SetShowIndex(bool on) {
  showIndex_ = on;
  viewport()->update();
}

void TLBEdit::SetShowFullPaths(bool on) {
  showFullPaths_ = on;
  viewport()->update();
}

int TLBEdit::ItemHeight() const {
  // The height of "8" is the font's line height, as for any text.
  return QFontMetrics(font()).height() + ExtraHeight;
}

void TLBEdit::ItemHeightChanged() {
  // The uniform item size is measured again by a full layout.
  doItemsLayout();
  viewport()->update();
}

int TLBEdit::ItemIndex() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TLBEdit::SetItemIndex(int index) {
  model_->Sync();
  if (index < 0 || index >= list_.Count()) {
    // An index outside the list removes the focus but leaves the selection alone.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  } else {
    selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::NoUpdate);
  }
}

bool TLBEdit::Selected(int index) const {
  model_->Sync();
  return selectionModel()->isSelected(model_->index(index));
}

void TLBEdit::SetSelected(int index, bool selected) {
  model_->Sync();
  if (index < 0 || index >= list_.Count()) return;
  // Selecting and moving the focus each report a change; the hold merges them into one signal.
  THeldRedraw hold(*this);
  const QModelIndex at = model_->index(index);
  selectionModel()->select(at,
                           selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  if (selected) selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
}

void TLBEdit::AddToSelection(int index) {
  model_->Sync();
  if (index < 0 || index >= list_.Count()) return;
  quiet_ = true;
  selectionModel()->select(model_->index(index), QItemSelectionModel::Select);
  quiet_ = false;
}

std::vector<int> TLBEdit::SelectedIndices() const {
  model_->Sync();
  // Ranges may overlap; marking each row once keeps this linear in the list's size.
  const int n = list_.Count();
  // Ranges 2 to 5 and 4 to 7 mark six rows, not eight, and the final pass over the marks yields
  // them in ascending order.
  std::vector<char> marked(static_cast<size_t>(n), 0);
  int count = 0;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    const int last = std::min(range.bottom(), n - 1);
    for (int row = std::max(range.top(), 0); row <= last; ++row) {
      count += !marked[static_cast<size_t>(row)];
      marked[static_cast<size_t>(row)] = 1;
    }
  }
  std::vector<int> out;
  out.reserve(static_cast<size_t>(count));
  for (int row = 0; row < n; ++row)
    if (marked[static_cast<size_t>(row)]) out.push_back(row);
  return out;
}

int TLBEdit::SelCount() const {
  return static_cast<int>(SelectedIndices().size());
}

void TLBEdit::SelectBlock(int first, int last, int current) {
  model_->Sync();  // a block of one appended waits like any single append
  // Select adds the block to what is selected, and NoUpdate below moves the focus without touching
  // it.
  selectionModel()->select(QItemSelection(model_->index(first), model_->index(last)),
                           QItemSelectionModel::Select);
  selectionModel()->setCurrentIndex(model_->index(current), QItemSelectionModel::NoUpdate);
  scrollTo(model_->index(current));
}

void TLBEdit::KeepScroll(int value) {
  // A reset drops the layout; the scroll range is only right again after it was redone.
  executeDelayedItemsLayout();
  verticalScrollBar()->setValue(value);
}

void TLBEdit::CopyItems() {
  const std::vector<int> selected = SelectedIndices();
  // Copying with nothing selected keeps the earlier buffer.
  if (selected.empty()) return;
  itemBuffer_.clear();
  itemBuffer_.reserve(selected.size());
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    itemBuffer_.push_back(list_.EntryWithCount(*it));
}

void TLBEdit::CutItems() {
  // Checked before the buffer is cleared, so a cut without a selection loses nothing.
  if (list_.Count() == 0 || SelCount() == 0) return;
  itemBuffer_.clear();
  CopyItems();
  DeleteItems();
}

void TLBEdit::DeleteItems() {
  model_->Sync();
  const std::vector<int> selected = SelectedIndices();
  if (selected.empty()) return;
  THeldRedraw hold(*this);
  const int scroll = verticalScrollBar()->value();
  // The count read next is already the smaller one. Deleting rows 2 and 5 of 8 puts the focus on
  // row 2, deleting row 7 puts it on row 6, and deleting all gives -1, which means no focus.
  list_.RemoveSet(selected);
  // The focus stays where the first deleted item stood, on no selection.
  SetItemIndex(std::min(selected.front(), list_.Count() - 1));
  KeepScroll(scroll);
}

void TLBEdit::PasteItems() {
  if (itemBuffer_.empty()) return;
  // Read before UnselectAll, after which SelCount would be 0 and every paste would go to the end.
  const int target = SelCount() > 0 ? ItemIndex() : list_.Count();
  THeldRedraw hold(*this);
  UnselectAll();
  PasteItemsAt(target);
}

void TLBEdit::PasteItemsAt(int index) {
  model_->Sync();
  if (itemBuffer_.empty()) return;
  THeldRedraw hold(*this);
  const int n = list_.Count();
  const int k = static_cast<int>(itemBuffer_.size());
  // The buffer holds the selection last first; the block goes in in list order.
  const std::vector<TBufferedItem> block(itemBuffer_.rbegin(), itemBuffer_.rend());
  // With 3 entries and a block of 2, index 1 fills rows 1 and 2 and focuses row 1, while index 3
  // fills rows 3 and 4 and focuses row 4. Negative indexes, and 0 on an empty list, insert at the
  // front.
  if (index <= 0 || index <= n - 1) {
    const int at = std::max(index, 0);
    list_.InsertBlock(at, block);
    SelectBlock(at, at + k - 1, at);
  } else {
    list_.InsertBlock(n, block);
    SelectBlock(n, n + k - 1, n + k - 1);
  }
}

void TLBEdit::UnselectAll() {
  THeldRedraw hold(*this);
  // The current item stays, so ItemIndex still answers afterwards.
  selectionModel()->clearSelection();
}

void TLBEdit::SelectAllItems() {
  model_->Sync();
  if (list_.Count() == 0) return;
  THeldRedraw hold(*this);
  selectionModel()->select(QItemSelection(model_->index(0), model_->index(list_.Count() - 1)),
                           QItemSelectionModel::Select);
}

void TLBEdit::ReverseSelectedItems() {
  const std::vector<int> selected = SelectedIndices();
  // A single item has nothing to change places with.
  if (selected.size() < 2) return;
  THeldRedraw hold(*this);
  const int scroll = verticalScrollBar()->value();
  const int n = list_.Count();
  const int k = static_cast<int>(selected.size());
  // f is the first row of the reversed block, which holds k rows in one piece. The old scroll
  // position is restored before SelectBlock, so that its scrollTo has the last word and the
  // current item ends up in view.
  const int f = list_.ReverseSelection(selected);
  KeepScroll(scroll);
  // With every item behind f selected, the block was appended: the last item is current.
  SelectBlock(f, f + k - 1, f >= n - k ? n - 1 : f);
}

bool TLBEdit::MoveSelectedItems(int delta) {
  const std::vector<int> selected = SelectedIndices();
  const int n = list_.Count();
  if (selected.empty() || (delta != -1 && delta != 1)) return false;
  if (delta < 0 ? selected.front() == 0 : selected.back() == n - 1) return false;
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  // Each selected entry changes places with its neighbour, the nearest to that end first, so
  // that a block moves as a whole.
  auto swapWithNeighbour = [&](int at) {
    std::swap(order[static_cast<size_t>(at)], order[static_cast<size_t>(at + delta)]);
  };
  if (delta < 0) {
    for (int at : selected) swapWithNeighbour(at);
  } else {
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) swapWithNeighbour(*it);
  }
  const int current = ItemIndex();
  const bool currentMoves = current >= 0 && Selected(current);
  THeldRedraw hold(*this);
  const int scroll = verticalScrollBar()->value();
  list_.Reorder(order);
  KeepScroll(scroll);
  model_->Sync();
  QItemSelection moved;
  for (int at : selected) moved.select(model_->index(at + delta), model_->index(at + delta));
  selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect);
  const int newCurrent = currentMoves ? current + delta : selected.front() + delta;
  selectionModel()->setCurrentIndex(model_->index(newCurrent), QItemSelectionModel::NoUpdate);
  scrollTo(model_->index(newCurrent));
  changedWhileHeld_ = true;
  return true;
}

void TLBEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (mods == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    emit MoveKeyPressed(key == Qt::Key_Up ? -1 : 1);
    return event->accept();
  }
  if (mods == Qt::NoModifier && key == Qt::Key_Delete) {
    emit DeleteKeyPressed();
    return event->accept();
  }
  if ((key == Qt::Key_Space || key == Qt::Key_Select) && !(mods & Qt::ControlModifier)) {
    return event->ignore();  // free for the window
  }
  model_->Sync();  // the keys reach every entry, also those just appended
  QListView::keyPressEvent(event);
}

}  // namespace controls
