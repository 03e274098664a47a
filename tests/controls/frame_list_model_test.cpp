// The item model over the frame list: each list operation is one well-formed model change, and
// single appends reach the views in batches without a box operation ever missing one.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <functional>

#include "controls/frame_list_model.h"
#include "lbedit_fixture.h"

using controls::TFrameListModel;
using lbedit_testing::BoxTest;

namespace {

// Collects what QAbstractItemModelTester reports about a model change done wrong.
class TesterFailures {
 public:
  // The messages are shared by the whole process, so those left by an earlier instance are dropped
  // first.
  TesterFailures() {
    messages().clear();
    previous_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
          // A Qt message handler is a plain function pointer, so the lambda can capture nothing
          // and has to store through the static list. Debug and info messages are ignored;
          // warnings and worse count as failures.
          if (type != QtDebugMsg && type != QtInfoMsg) messages().push_back(text.toStdString());
        });
  }
  // Puts the earlier handler back, so that later messages are not swallowed here.
  ~TesterFailures() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& messages() {
    static std::vector<std::string> all;
    return all;
  }

 private:
  QtMessageHandler previous_;
};

}  // namespace

TEST_F(BoxTest, EveryOperationIsOneWellFormedModelChange) {
  Make("abcdefghij");
  TesterFailures failures;
  // In Warning mode the tester reports through Qt's messages, which the collector above receives.
  // The collector is created first, so it also catches what the tester finds on construction.
  QAbstractItemModelTester tester(&box->Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  QSignalSpy inserted(&box->Model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&box->Model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&box->Model(), &QAbstractItemModel::modelReset);
  struct Step {
    const char* what;
    std::function<void()> op;
    // The number of signals expected from the step. Steps build on each other: ten items become
    // seven after the cut, ten after the paste and seven after the block is deleted.
    int inserts, removes, resets;
  } steps[] = {
      {"cut a scattered selection",
       [&] {
         // Rows 1, 4 and 7 do not touch, so one reset stands for the change instead of three
         // removals.
         Select({1, 4, 7}), box->CutItems();
       },
       0, 0, 1},
      {"paste the block", [&] { box->PasteItemsAt(2); }, 1, 0, 0},
      {"delete a block",
       [&] {
         // Three adjacent rows fit in a single removal.
         Select({2, 3, 4}), box->DeleteItems();
       },
       0, 1, 0},
      {"reverse a selection",
       [&] {
         Select({0, 5}), box->ReverseSelectedItems();
       },
       0, 0, 1},
      {"sort", [&] { list.SortList(); }, 0, 0, 1},
      {"reverse list", [&] { list.ReverseList(); }, 0, 0, 1},
      {"insert one", [&] { list.Insert(1, "n"); }, 1, 0, 0},
      {"remove one", [&] { list.Remove(0); }, 0, 1, 0},
      {"start a new project", [&] { list.Clear(); }, 0, 0, 1},
  };
  for (const Step& s : steps) {
    inserted.clear(), removed.clear(), reset.clear();
    s.op();
    EXPECT_EQ(inserted.count(), s.inserts) << s.what;
    EXPECT_EQ(removed.count(), s.removes) << s.what;
    EXPECT_EQ(reset.count(), s.resets) << s.what;
    EXPECT_EQ(box->Model().rowCount(), list.Count()) << s.what;
  }
  // The message is evaluated just when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(failures.messages().empty()) << failures.messages().front();
}

TEST_F(BoxTest, SingleAppendsArriveInOneBatchAndBoxOperationsNeverMissThem) {
  Make("ab");
  QSignalSpy inserted(&box->Model(), &QAbstractItemModel::rowsInserted);
  for (int i = 0; i < 1000; ++i) list.Append("x" + std::to_string(i));
  EXPECT_EQ(box->Model().rowCount(), 2);  // not yet
  // Ends as soon as the batch is in, and gives up after 100 waits of 5 ms. The target is the 2
  // first items plus 1000 appended.
  for (int i = 0; i < 100 && box->Model().rowCount() < 1002; ++i) QTest::qWait(5);
  EXPECT_EQ(box->Model().rowCount(), 1002);
  EXPECT_EQ(inserted.count(), 1);

  // A dropped file is appended and selected at once, before any event is handled.
  list.Append("dropped");
  // The append is still pending here, so the box has to bring the model up to date before row 1002
  // can be selected.
  box->SetSelected(list.Count() - 1, true);
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{1002}));
  EXPECT_EQ(box->ItemIndex(), 1002);
  list.Append("more");
  box->SelectAllItems();
  EXPECT_EQ(box->SelCount(), 1004);

  // Counts filled after appends refer to rows that exist.
  QSignalSpy data(&box->Model(), &QAbstractItemModel::dataChanged);
  list.Append("last");
  list.FillFlipCounts();
  ASSERT_EQ(data.count(), 1);
  // The second signal argument is the bottom right index. Row 1004 is the last of 1005, so the
  // pending row must have been inserted before the data change was announced.
  EXPECT_EQ(data[0][1].value<QModelIndex>().row(), 1004);
  EXPECT_EQ(box->Model().index(1004, 0).data(TFrameListModel::CountRole).toInt(), 1);
  EXPECT_EQ(box->Model().index(1004, 0).data().toString(), "last");
}
