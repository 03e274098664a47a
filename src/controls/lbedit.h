// The frame list box: a column of raised buttons, one per entry of the engine's frame list, each
// with its number in the corner and the file name across it, plus a cut, copy and paste buffer
// of its own. The frame list stays the data; the box only shows it and its selection. Entries
// carry their flip counts through every operation of the buffer.
#pragma once

#include <QListView>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame_list.h"

namespace controls {

class TFrameListModel;

// One entry in the box's buffer: its name and the count it had.
using TBufferedItem = engine::TFrameEntry;

class TLBEdit : public QListView {
  Q_OBJECT

 public:
  explicit TLBEdit(engine::TFrameList& list, QWidget* parent = nullptr);
  ~TLBEdit() override;

  engine::TFrameList& List() { return list_; }
  TFrameListModel& Model() { return *model_; }

  bool ShowItems() const { return showItems_; }
  void SetShowItems(bool on);  // repaints
  bool ShowIndex() const { return showIndex_; }
  void SetShowIndex(bool on);  // repaints
  // Off: each entry shows its file-name part, the full path as its tooltip.
  bool ShowFullPaths() const { return showFullPaths_; }
  void SetShowFullPaths(bool on);  // repaints
  int BTNBorderWidth = 2;          // pen width of the button frame; 0 draws one-pixel lines
  int ExtraHeight = 10;            // added to the height of "8" in the box's font for each item
  // MeasureItem's height. A font change lays the items out anew by itself; after changing
  // ExtraHeight on a shown box, call ItemHeightChanged.
  int ItemHeight() const;
  void ItemHeightChanged();

  // The buffer holds the last cut or copied selection in reverse list order.
  const std::vector<TBufferedItem>& ItemBuffer() const { return itemBuffer_; }

  void CopyItems();
  void CutItems();
  void DeleteItems();
  // Before the current item when one is selected, else at the end; unselects all first.
  void PasteItems();
  void PasteItemsAt(int index);
  void UnselectAll();
  void SelectAllItems();
  void ReverseSelectedItems();
  // Moves the selected entries one place towards the start (delta -1) or the end (+1), with
  // their counts; the selection and the current item move along. False when nothing moved: no
  // selection, or a selected entry already stands at that end.
  bool MoveSelectedItems(int delta);

  // These, and every operation above, first give entries just appended to the list their rows
  // (the model shows single appends in batches).
  // The item that has the focus, -1 when none.
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);  // selecting makes it the current item
  // Adds index to the selection; the current item stays, and no change signal goes out, since
  // nothing a follower of the current item shows has changed.
  void AddToSelection(int index);
  int SelCount() const;
  std::vector<int> SelectedIndices() const;  // ascending

  // Holds redrawing and the change signal off while it lives: one repaint and at most one
  // SelectionOrCurrentChanged when the last one ends (also when the change throws).
  class THeldRedraw {
   public:
    explicit THeldRedraw(TLBEdit& box);
    ~THeldRedraw();
    THeldRedraw(const THeldRedraw&) = delete;
    THeldRedraw& operator=(const THeldRedraw&) = delete;

   private:
    TLBEdit& box_;
  };

 signals:
  // Keys the box leaves to its owner, which knows whether the list may change now: Delete, and
  // Alt+Up / Alt+Down (delta -1 / +1).
  void DeleteKeyPressed();
  void MoveKeyPressed(int delta);
  // Every change of the selection or of the current item, by the user or by an operation
  // (AddToSelection aside).
  void SelectionOrCurrentChanged();

 protected:
  // Qt's item view keys (arrows, Home, End, the page keys, Shift to extend, Ctrl+Space to toggle)
  // plus the owner's keys above. Space alone is left to the window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Changed();  // the selection or the current item changed
  // Selects first..last (adding to the selection) and makes current the current item.
  void SelectBlock(int first, int last, int current);
  void KeepScroll(int value);  // after the model was reset

  engine::TFrameList& list_;
  TFrameListModel* model_;
  bool showItems_ = true;
  bool showIndex_ = true;
  bool showFullPaths_ = false;
  std::vector<TBufferedItem> itemBuffer_;
  int held_ = 0;
  bool changedWhileHeld_ = false;
  bool quiet_ = false;  // AddToSelection at work
};

}  // namespace controls
