// A frame list box over a small list made in code, shown on screen.
#pragma once

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "controls/frame_list_model.h"
#include "controls/lbedit.h"
#include "engine/frame_list.h"

namespace lbedit_testing {

// "name:count" for every entry.
inline std::string Show(const engine::TFrameList& list) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += " ";
    const engine::TFrameEntry e = list.EntryWithCount(i);
    out += e.Name + ":" + std::to_string(e.Count);
  }
  return out;
}

class BoxTest : public ::testing::Test {
 protected:
  // Entries named by the letters of names, each with the count 10 times its position + 10.
  // A new box each time, styled by Style().
  void Make(const std::string& names, int width = 220, int height = 400) {
    box.reset();
    list.Clear();
    list.Sounds = false;
    for (char c : names) {
      list.AppendFrame(std::string(1, c));
      list.SetCount(list.Count() - 1, 10 * list.Count());
    }
    box = std::make_unique<controls::TLBEdit>(list);
    Style(*box);
    box->resize(width, height);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    box->SetItemIndex(-1);  // whatever focusing the box chose
  }
  virtual void Style(controls::TLBEdit&) {}
  QRect ItemRect(int i) { return box->visualRect(box->Model().index(i, 0)); }
  void Click(int i, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(box->viewport(), Qt::LeftButton, mods, ItemRect(i).center());
  }
  void Select(const std::vector<int>& rows) {
    box->UnselectAll();
    for (int r : rows) box->SetSelected(r, true);
  }

  engine::TFrameList list;
  std::unique_ptr<controls::TLBEdit> box;
};

}  // namespace lbedit_testing
