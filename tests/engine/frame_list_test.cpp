#include "engine/frame_list.h"

#include <gtest/gtest.h>

#include "engine/list_files.h"
#include "frame_list_recorder.h"
#include "support/scripted_services.h"
#include "support/test_support.h"

using engine::TFrameList;
using engine_testing::ListRecorder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::vector<int> Counts(const TFrameList& list) {
  std::vector<int> out;
  for (int i = 0; i < list.Counts().Count(); ++i) out.push_back(list.Counts().Get(i));
  return out;
}

class FrameListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) WriteFile(dir.File(n), "x");
  }
  std::string F(const char* n) const { return dir.File(n); }
  TempDir dir;
  platform::ScriptedServices ui;
  platform::ScopedServices scope{ui};
  platform::ScriptedStatusText caption;
};

}  // namespace

TEST(FrameList, CountsBelongToPositionsNotToNames) {
  TFrameList list;
  list.Sounds = false;
  for (const char* n : {"c", "a", "b"}) list.AppendFrame(n);
  list.SetCount(0, 4);
  list.SetCount(1, 5);
  list.SetCount(2, 6);
  list.Remove(0);
  list.FillFlipCounts();
  EXPECT_EQ(Counts(list), (std::vector<int>{4, 5, 6}));  // the left-over count stays
  list.Append("dropped");
  list.FillFlipCounts();
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Counts().Get(2), 6);  // the new third entry takes it over

  // Inserting at position 1 of three entries with counts 7, 8, 9.
  TFrameList l2;
  l2.Sounds = false;
  for (int c : {7, 8, 9}) l2.AppendFrame("e"), l2.SetCount(l2.Count() - 1, c);
  l2.Insert(1, "clip");
  l2.FillFlipCounts();
  EXPECT_EQ(l2.Entry(1), "clip");
  EXPECT_EQ(Counts(l2), (std::vector<int>{7, 8, 9, 1}));
  l2.Insert(99, "end");  // outside the list: appended
  EXPECT_EQ(l2.Entry(l2.Count() - 1), "end");
}

TEST(FrameList, ListenersHearEveryChangeAfterItWasMade) {
  TFrameList list;
  list.Sounds = false;
  ListRecorder r(list);
  list.AddListener(r);
  list.AppendFrame("a");
  list.Append("b");
  list.FillFlipCounts();
  list.Insert(0, "c");
  list.Insert(7, "d");  // outside: appended
  list.FillFlipCounts();
  list.SetCount(2, 9);
  list.Remove(1);
  list.FillFlipCounts();  // a count for every entry already: nothing changes
  list.Clear();
  EXPECT_EQ(r.events, (std::vector<std::string>{"+0 a /1", "#0=1 /1", "+1 b /2", "#1=1 /2",
                                                "+0 c /3", "+3 d /4", "#2=1 /4", "#3=1 /4",
                                                "#2=9 /4", "-1 x1 /3", "clear /0"}));
}

TEST(FrameList, ListenersAreManyAndRemovableAlsoWhileBeingTold) {
  TFrameList list;
  list.Sounds = false;
  ListRecorder before(list), after(list), last(list);
  // Takes `before` and `last` off the list as soon as it hears of the first change.
  struct Remover : engine::TFrameListListener {
    TFrameList* list = nullptr;
    std::vector<engine::TFrameListListener*> victims;
    int heard = 0;
    void EntriesInserted(int, int) override {
      ++heard;
      for (auto* v : victims) list->RemoveListener(*v);
    }
  } remover;
  remover.list = &list;
  remover.victims = {&before, &last};
  for (engine::TFrameListListener* l :
       std::initializer_list<engine::TFrameListListener*>{&before, &remover, &after, &last})
    list.AddListener(*l);
  list.Append("a");  // before heard it already; last was removed before its turn
  list.Append("b");
  list.RemoveListener(remover);
  list.RemoveListener(remover);  // not listening any more: nothing happens
  list.Append("c");
  EXPECT_EQ(before.events, std::vector<std::string>{"+0 a /1"});
  EXPECT_EQ(after.events, (std::vector<std::string>{"+0 a /1", "+1 b /2", "+2 c /3"}));
  EXPECT_TRUE(last.events.empty());
  EXPECT_EQ(remover.heard, 2);

  list.AddListener(last);
  list.RemoveListener(after);
  list.Clear();
  EXPECT_EQ(last.events, std::vector<std::string>{"clear /0"});
  EXPECT_EQ(after.events.size(), 3u);
}

TEST(FrameList, FillFlipCountsBeepsOnceOnlyWithSounds) {
  platform::ScriptedServices ui;
  platform::ScopedServices scope(ui);
  TFrameList list;
  list.AppendFrame("a");  // AppendFrame never beeps
  list.Append("b");
  list.Append("c");
  list.FillFlipCounts();
  EXPECT_EQ(Counts(list), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(ui.Count("beep"), 1);
  list.Sounds = false;
  list.FillFlipCounts();
  EXPECT_EQ(ui.Count("beep"), 1);
}

TEST_F(FrameListFiles, SavedListReopensWithCountsOfOneAndOpeningAppends) {
  std::vector<std::string> names{F("c.bmp"), F("a.bmp"), F("b.bmp")};
  ASSERT_TRUE(engine::SaveListFile(F("p.lst"), names));
  EXPECT_EQ(ReadFile(F("p.lst")), names[0] + "\r\n" + names[1] + "\r\n" + names[2] + "\r\n");

  TFrameList list;
  ListRecorder r(list);
  list.AddListener(r);
  ASSERT_TRUE(engine::OpenListFile(F("p.lst"), list, caption));
  EXPECT_EQ(list.Entries(), names);
  EXPECT_EQ(Counts(list), (std::vector<int>{1, 1, 1}));
  // Each name as it is read, the counts once at the end.
  EXPECT_EQ(r.events,
            (std::vector<std::string>{"+0 " + names[0] + " /1", "+1 " + names[1] + " /2",
                                      "+2 " + names[2] + " /3", "#0=1 /3", "#1=1 /3", "#2=1 /3"}));
  ASSERT_TRUE(engine::OpenListFile(F("p.lst"), list, caption));
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(r.events.size(), 12u);
  EXPECT_EQ(r.events[6], "+3 " + names[0] + " /4");
  EXPECT_EQ(ui.Count("beep"), 2);
  EXPECT_EQ(ui.Count("process"), 6);  // once before every line
  EXPECT_EQ(caption.Caption(), "Reelsmith");
}

TEST_F(FrameListFiles, WindowReaderEndsLinesAnyWayStopsAtNulAndReportsMissingFiles) {
  std::string text = F("a.bmp") + "\n" + F("gone.bmp") + "\r" + F("b.bmp") + "\r\n\r\n" +
                     F("c.bmp") + std::string("\0", 1) + F("a.bmp") + "\n";
  WriteFile(F("mixed.txt"), text);
  TFrameList list;
  ASSERT_TRUE(engine::OpenListFile(F("mixed.txt"), list, caption));
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{F("a.bmp"), F("b.bmp"), F("c.bmp")}));
  EXPECT_EQ(caption.history,
            (std::vector<std::string>{"Adding " + F("a.bmp"), "File Not Found: " + F("gone.bmp"),
                                      "Adding " + F("b.bmp"),
                                      "File Not Found: ", "Adding " + F("c.bmp"), "Reelsmith"}));
}

TEST_F(FrameListFiles, WindowReaderOfAMissingFileStillRestoresTheCaption) {
  TFrameList list;
  EXPECT_FALSE(engine::OpenListFile(F("none.lst"), list, caption));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(caption.Caption(), "Reelsmith");
}

TEST(TextListReader, EndsLinesAtCrLfOrCrLfAndStopsAtCtrlZ) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r\n\r\nc", {"a", "b", "", "c"}},
      {"a\n\x1a"
       "b\n",
       {"a"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"\xff\xfe\xc3(\r\n", {"\xff\xfe\xc3("}},  // not UTF-8: passed on as bytes
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir.File("l.txt"), c.text);
    engine::TTextListReader r;
    ASSERT_TRUE(r.Open(dir.File("l.txt")));
    std::vector<std::string> got;
    for (std::string line; r.ReadLine(line);) got.push_back(line);
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text);
  }
  engine::TTextListReader r;
  EXPECT_FALSE(r.Open(dir.File("missing.txt")));
}

TEST(TextListReader, ReadsALineOfMegabytes) {
  TempDir dir;
  std::string big(5 << 20, 'n');
  WriteFile(dir.File("big.lst"), big + "\r\nnext");
  engine::TTextListReader r;
  ASSERT_TRUE(r.Open(dir.File("big.lst")));
  std::string line;
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line.size(), big.size());
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(r.ReadLine(line));
}
