// The frame list box's selection by mouse and keys, and its cut, copy and paste buffer.
#include <QAction>
#include <QScrollBar>
#include <QSignalSpy>
#include <functional>

#include "controls/frame_list_model.h"
#include "lbedit_fixture.h"

using controls::TLBEdit;
using lbedit_testing::BoxTest;
using lbedit_testing::Show;

namespace {

// Writes the buffer as name:count in its stored order, so the expected strings check that order
// too.
std::string Buffer(const TLBEdit& box) {
  std::string out;
  for (const auto& item : box.ItemBuffer())
    out += (out.empty() ? "" : " ") + item.Name + ":" + std::to_string(item.Count);
  return out;
}

}  // namespace

TEST_F(BoxTest, MouseSelectsAsAListBoxWithShiftAndCtrl) {
  Make("abcdefghij");
  QSignalSpy changed(box.get(), &TLBEdit::SelectionOrCurrentChanged);
  Click(2);
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{2}));
  EXPECT_EQ(box->ItemIndex(), 2);
  // A lower bound, because one click may change both the selection and the current item.
  EXPECT_GE(changed.count(), 1);
  // Shift extends from the item clicked before, so 2 to 5 are selected and the clicked end becomes
  // current.
  Click(5, Qt::ShiftModifier);
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(box->ItemIndex(), 5);
  Click(3, Qt::ControlModifier);  // toggles one item off
  Click(8, Qt::ControlModifier);  // and one on
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{2, 4, 5, 8}));
  EXPECT_EQ(box->SelCount(), 4);
  EXPECT_EQ(box->ItemIndex(), 8);
  Click(7);  // a plain click selects only that item
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{7}));

  changed.clear();
  QTest::keyClick(box->viewport(), Qt::Key_Down);
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{8}));
  // Shift keeps 8 as the fixed end while the current item moves to 7 and then 6.
  QTest::keyClick(box->viewport(), Qt::Key_Up, Qt::ShiftModifier);
  QTest::keyClick(box->viewport(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{6, 7, 8}));
  EXPECT_EQ(box->ItemIndex(), 6);
  QTest::keyClick(box->viewport(), Qt::Key_End);
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{9}));
  EXPECT_GE(changed.count(), 4);
}

// Each case builds a list, selects rows, runs one operation and compares list, buffer, selection
// and current item. Items start with counts 10, 20, 30 by position, so a count that does not
// travel with its name shows up. The buffer holds the highest row first, yet a paste restores list
// order.
TEST_F(BoxTest, BufferOperationsFollowTheirAlgorithms) {
  struct Case {
    const char* what;
    const char* names;
    std::vector<int> selected;  // selected in this order; the last one is current
    std::function<void(TLBEdit&)> op;
    std::string list, buffer;
    // Pasted items end up selected. Reversing gathers scattered items at the first selected row:
    // 1, 4 and 6 of eight become 1, 2 and 3, in the opposite order.
    std::vector<int> selectedAfter;
    // After a delete this is the lowest deleted row, held within the list: deleting 1, 3 and 5
    // leaves 1 current, and deleting the last two of four also gives 1.
    int current;
  } cases[] = {
      {"copy 2, 5, 7 of ten and paste with nothing selected",
       "abcdefghij",
       {2, 5, 7},
       [](TLBEdit& b) {
         b.CopyItems();
         // With nothing selected the paste goes to the end. A selection would make it go before
         // the current item.
         b.UnselectAll();
         b.PasteItems();
       },
       "a:10 b:20 c:30 d:40 e:50 f:60 g:70 h:80 i:90 j:100 c:30 f:60 h:80",
       "h:80 f:60 c:30",
       {10, 11, 12},
       12},
      {"cut with nothing selected",
       "abcd",
       {},
       [](TLBEdit& b) { b.CutItems(); },
       "a:10 b:20 c:30 d:40",
       "",
       {},
       -1},
      {"paste before the current item at index 3",
       "abcdef",
       {1},
       [](TLBEdit& b) {
         b.CopyItems();
         b.SetSelected(1, false);
         // Makes d at row 3 current. The copy of b takes row 3 and pushes d to row 4, and d does
         // not stay selected.
         b.SetSelected(3, true);
         b.PasteItems();
       },
       "a:10 b:20 c:30 b:20 d:40 e:50 f:60",
       "b:20",
       {3},
       3},
      {"cut and paste moves names with counts",
       "abcdef",
       {0, 4, 2},
       [](TLBEdit& b) {
         b.CutItems();
         // The cut took rows 0, 2 and 4, leaving b, d and f, so f is now at row 2 and the block
         // goes in before it. The first pasted item becomes current, unlike in a paste at the end.
         b.SetSelected(2, true);  // f
         b.PasteItems();
       },
       "b:20 d:40 a:10 c:30 e:50 f:60",
       "e:50 c:30 a:10",
       {2, 3, 4},
       2},
      {"paste at the beginning keeps other selections",
       "abcd",
       {3, 1},
       [](TLBEdit& b) {
         b.CopyItems();
         // The two new rows push the old selection from 1 and 3 to 3 and 5, where it stays
         // selected.
         b.PasteItemsAt(0);
       },
       "b:20 d:40 a:10 b:20 c:30 d:40",
       "d:40 b:20",
       {0, 1, 3, 5},
       0},
      {"paste at a negative index",
       "abc",
       {2},
       [](TLBEdit& b) {
         b.CopyItems();
         b.UnselectAll();
         // A negative index is treated as 0.
         b.PasteItemsAt(-4);
       },
       "c:30 a:10 b:20 c:30",
       "c:30",
       {0},
       0},
      {"paste at the last index inserts before the last item",
       "abc",
       {0},
       [](TLBEdit& b) {
         b.CopyItems();
         b.UnselectAll();
         // Index 2 is the last item, not the end of the list, so the copy lands before c.
         b.PasteItemsAt(2);
       },
       "a:10 b:20 a:10 c:30",
       "a:10",
       {2},
       2},
      {"paste past the end appends, last item current",
       "abc",
       {0, 1},
       [](TLBEdit& b) {
         b.CopyItems();
         b.UnselectAll();
         // An index equal to the item count appends, and then the last pasted item, row 4, becomes
         // current.
         b.PasteItemsAt(3);
       },
       "a:10 b:20 c:30 a:10 b:20",
       "b:20 a:10",
       {3, 4},
       4},
      {"one item pasted at the end",
       "abc",
       {1},
       [](TLBEdit& b) {
         b.CopyItems();
         b.UnselectAll();
         b.PasteItems();
       },
       "a:10 b:20 c:30 b:20",
       "b:20",
       {3},
       3},
      {"one copy pastes twice",
       "ab",
       {1},
       [](TLBEdit& b) {
         b.CopyItems();
         b.PasteItems();
         // The first paste left its item selected and current at row 1, so the second goes in
         // before it. Pasting does not use up the buffer.
         b.PasteItems();
       },
       "a:10 b:20 b:20 b:20",
       "b:20",
       {1},
       1},
      {"cut everything and paste into the empty list",
       "abc",
       {0, 1, 2},
       [](TLBEdit& b) {
         b.CutItems();
         // The list is empty here, so index 0 is both its start and its end. The first pasted item
         // becomes current, not the last as in other appends.
         b.PasteItemsAt(0);
       },
       "a:10 b:20 c:30",
       "c:30 b:20 a:10",
       {0, 1, 2},
       0},
      {"delete scattered items",
       "abcdefg",
       {5, 1, 3},
       [](TLBEdit& b) { b.DeleteItems(); },
       "a:10 c:30 e:50 g:70",
       "",
       {},
       1},
      {"delete the last items",
       "abcd",
       {2, 3},
       [](TLBEdit& b) { b.DeleteItems(); },
       "a:10 b:20",
       "",
       {},
       1},
      {"reverse 1, 4, 6 of eight",
       "aAbcBdCe",
       {1, 4, 6},
       [](TLBEdit& b) { b.ReverseSelectedItems(); },
       "a:10 C:70 B:50 A:20 b:30 c:40 d:60 e:80",
       "",
       {1, 2, 3},
       1},
      {"reverse the last two of eight",
       "abcdefgh",
       {6, 7},
       [](TLBEdit& b) { b.ReverseSelectedItems(); },
       "a:10 b:20 c:30 d:40 e:50 f:60 h:80 g:70",
       "",
       {6, 7},
       7},
      {"reverse one item does nothing",
       "abc",
       {1},
       [](TLBEdit& b) { b.ReverseSelectedItems(); },
       "a:10 b:20 c:30",
       "",
       {1},
       1},
      {"select all then select none",
       "abcde",
       {2},
       [](TLBEdit& b) {
         b.SelectAllItems();
         // Checked inside the operation, because the unselect that follows hides this state from
         // the final comparison.
         EXPECT_EQ(b.SelCount(), 5);
         b.UnselectAll();
       },
       "a:10 b:20 c:30 d:40 e:50",
       "",
       {},
       2},
  };
  for (const Case& c : cases) {
    // Cases that expect an empty buffer rely on a fresh start here, since earlier cases leave
    // items in theirs.
    Make(c.names);
    Select(c.selected);
    c.op(*box);
    EXPECT_EQ(Show(list), c.list) << c.what;
    EXPECT_EQ(Buffer(*box), c.buffer) << c.what;
    EXPECT_EQ(box->SelectedIndices(), c.selectedAfter) << c.what;
    EXPECT_EQ(box->ItemIndex(), c.current) << c.what;
    // Redrawing is held during a change, and an operation that forgot to turn it on again would
    // leave the box frozen.
    EXPECT_TRUE(box->updatesEnabled()) << c.what;
  }
}

TEST_F(BoxTest, CutWithNothingSelectedKeepsTheEarlierBuffer) {
  Make("abc");
  Select({1});
  box->CopyItems();
  box->UnselectAll();
  box->CutItems();
  // A copy with nothing selected must leave the buffer alone as well, so b from the first copy is
  // still there.
  box->CopyItems();
  ASSERT_EQ(box->ItemBuffer().size(), 1u);
  EXPECT_EQ(box->ItemBuffer()[0].Name, "b");
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(BoxTest, MultiItemChangesHoldRedrawAndSignalOnce) {
  Make("abcdefghij");
  // Every model change must happen with redrawing off.
  std::vector<bool> updatesDuringChange;
  // Reads the flag at the moment of the signal; after the operation it is on again and would tell
  // nothing.
  auto record = [&] { updatesDuringChange.push_back(box->updatesEnabled()); };
  QObject::connect(&box->Model(), &QAbstractItemModel::rowsInserted, record);
  QObject::connect(&box->Model(), &QAbstractItemModel::rowsRemoved, record);
  QObject::connect(&box->Model(), &QAbstractItemModel::modelReset, record);
  QObject::connect(box->selectionModel(), &QItemSelectionModel::selectionChanged, record);
  QSignalSpy changed(box.get(), &TLBEdit::SelectionOrCurrentChanged);

  // The order matters, because each operation works on what the previous ones left. The cut fills
  // the buffer for both pastes, and the first paste leaves its three items selected for the
  // reverse and the delete.
  const std::vector<std::function<void()>> ops{
      [&] { box->SelectAllItems(); }, [&] { box->UnselectAll(); },
      [&] { Select({1, 3, 5}); },     [&] { box->CutItems(); },
      [&] { box->PasteItems(); },     [&] { box->ReverseSelectedItems(); },
      [&] { box->DeleteItems(); },    [&] { box->PasteItemsAt(0); },
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    updatesDuringChange.clear();
    changed.clear();
    ops[i]();
    // Guards the loop below, which would pass without checking anything if no change had been
    // recorded.
    EXPECT_FALSE(updatesDuringChange.empty()) << i;
    for (bool on : updatesDuringChange) EXPECT_FALSE(on) << i;
    if (i != 2) {  // Select() is several calls
      // Even a cut, which changes rows, selection and current item, must tell its listeners once,
      // after collecting the changes.
      EXPECT_EQ(changed.count(), 1) << i;
    }
    EXPECT_TRUE(box->updatesEnabled());
  }
}

TEST_F(BoxTest, ReorderingTheListDropsTheSelectionButKeepsTheScrollPosition) {
  std::string many;
  for (int i = 0; i < 200; ++i) many += static_cast<char>('a' + i % 26);
  Make(many, 200, 150);
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
  const int scroll = box->verticalScrollBar()->value();
  // The later scroll checks mean something only if the list is long enough to scroll.
  ASSERT_GT(scroll, 0);
  Select({100, 120, 140});
  box->ReverseSelectedItems();
  // The three items are gathered at row 100, the first of the selection.
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{100, 101, 102}));
  Select({60, 61});
  box->DeleteItems();
  // The item that followed the deleted pair has moved up to row 60 and becomes current.
  EXPECT_EQ(box->ItemIndex(), 60);
  // Rules out a jump to the top; the exact position may shift.
  EXPECT_GT(box->verticalScrollBar()->value(), 0);

  Select({3, 4});
  // Called on the list and not through the box, so the box learns of the new order from the model.
  // Rows now hold other items, and a selection kept by row would mark the wrong ones.
  list.SortList();  // the window's "Sort list"
  EXPECT_EQ(box->SelCount(), 0);
  EXPECT_EQ(box->Model().rowCount(), 198);
  EXPECT_EQ(box->Model().index(0, 0).data().toString(), "a");
}

TEST_F(BoxTest, ItemHeightFollowsTheFontAndExtraHeightAndKeepsTheSelection) {
  Make("abcdef");
  Select({1, 4});
  QFont font = box->font();
  font.setPixelSize(20);
  box->setFont(font);
  // Lets the pending font and layout events run before the row is measured.
  QCoreApplication::processEvents();
  EXPECT_EQ(ItemRect(1).height(), QFontMetrics(font).height() + 10);
  box->ExtraHeight = 3;
  // ExtraHeight is a plain field, so the box has to be told that it changed.
  box->ItemHeightChanged();
  QCoreApplication::processEvents();
  EXPECT_EQ(ItemRect(2).height(), QFontMetrics(font).height() + 3);
  // Two rows lie above row 2, so its top is twice the new height; this shows that the rows above
  // were resized too.
  EXPECT_EQ(ItemRect(2).top(), 2 * (QFontMetrics(font).height() + 3));
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{1, 4}));
  EXPECT_EQ(box->ItemIndex(), 4);
}

TEST(BoxKeys, TheWindowsShortcutsReachItsActionsWhileTheBoxHasFocus) {
  engine::TFrameList list;
  list.Sounds = false;
  for (const char* n : {"a", "b", "c"}) list.AppendFrame(n);
  QWidget window;
  // The window owns the box and is declared after the list, so the box is destroyed before the
  // list it refers to.
  auto* box = new TLBEdit(list, &window);
  box->resize(150, 150);
  const QKeySequence keys[] = {
      Qt::CTRL | Qt::Key_X,      Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_V,
      Qt::CTRL | Qt::Key_B,      Qt::CTRL | Qt::Key_E, Qt::CTRL | Qt::Key_S,
      Qt::CTRL | Qt::Key_Delete, Qt::CTRL | Qt::Key_T, Qt::Key_F4};
  std::vector<std::string> fired;
  for (const QKeySequence& k : keys) {
    auto* action = new QAction(&window);
    action->setShortcut(k);
    window.addAction(action);
    QObject::connect(action, &QAction::triggered,
                     [&fired, k] { fired.push_back(k.toString().toStdString()); });
  }
  window.show();
  // Qt matches window shortcuts just in the active window, so being visible is not enough.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  box->setFocus();
  // With an item selected, a box that handled cut, paste or delete keys itself would change the
  // list and fail the count at the end.
  box->SetSelected(1, true);
  std::vector<std::string> want;
  for (const QKeySequence& k : keys) {
    // The keys go to the box, not to the window, so a key the box swallowed would be missing from
    // the fired list.
    QTest::keySequence(box, k);
    want.push_back(k.toString().toStdString());
  }
  // Comparing the whole sequence also catches an action that fires twice or for another key.
  EXPECT_EQ(fired, want);
  EXPECT_EQ(list.Count(), 3);  // the box itself did nothing with them
}
