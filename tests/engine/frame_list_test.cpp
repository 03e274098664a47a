/*
 * Checks the frame list, the readers that load it from list files and the block operations that
 * move several entries at once. Names and flip counts stand in two parallel sequences whose
 * lengths may differ: the single-entry calls leave counts at their positions, while the block
 * calls carry each count along with its entry. A typical test drives a list through its public
 * calls and compares the outcome as text, from Counts or Show for the contents and from a
 * listener's log for the order of events. Where beeps or captions matter, scripted services are
 * installed before the list is used and asked afterwards.
 */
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

// Walks the length of the counts, not of the list, so counts left behind the last entry show up
// too: a list of two entries can give {4, 5, 6}.
std::vector<int> Counts(const TFrameList& list) {
  std::vector<int> out;
  for (int i = 0; i < list.Counts().Count(); ++i) out.push_back(list.Counts().Get(i));
  return out;
}

// Gives each test three existing files, because the window reader adds a name only when it finds
// the file. One byte of content is enough, as these tests never decode a picture. The order of the
// members matters: scope is declared after ui and so is destroyed before it, which keeps the
// installed services alive as long as they are in use.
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
  // Takes out the name "c" but no count: a and b now stand at counts 4 and 5, and 6 is left behind
  // them.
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
  // The append has to come first, since Count() - 1 must already be the position of the new entry.
  for (int c : {7, 8, 9}) l2.AppendFrame("e"), l2.SetCount(l2.Count() - 1, c);
  l2.Insert(1, "clip");
  l2.FillFlipCounts();
  EXPECT_EQ(l2.Entry(1), "clip");
  // Insert moves names and not counts: the order is now e, clip, e, e, so clip takes over the 8
  // and the second e the 9. The last e has no count until FillFlipCounts adds a 1 at the end.
  EXPECT_EQ(Counts(l2), (std::vector<int>{7, 8, 9, 1}));
  l2.Insert(99, "end");  // outside the list: appended
  EXPECT_EQ(l2.Entry(l2.Count() - 1), "end");
}

// The recorder reads the name and the size from the list inside the call, so an event sent before
// the change was made would show an old name or a size that is off by one.
TEST(FrameList, ListenersHearEveryChangeAfterItWasMade) {
  TFrameList list;
  list.Sounds = false;
  ListRecorder r(list);
  list.AddListener(r);
  // AppendFrame reports twice, the entry and then its count of 1. Append and Insert report the
  // entry alone and leave the count to FillFlipCounts.
  list.AppendFrame("a");
  list.Append("b");
  list.FillFlipCounts();
  list.Insert(0, "c");
  list.Insert(7, "d");  // outside: appended
  // Four entries stand against two counts here, so counts 2 and 3 are added and told. The two that
  // exist are neither changed nor reported.
  list.FillFlipCounts();
  list.SetCount(2, 9);
  // Reports the removed entry but no change of counts, which leaves four counts for three entries.
  list.Remove(1);
  list.FillFlipCounts();  // a count for every entry already: nothing changes
  list.Clear();
  EXPECT_EQ(r.events, (std::vector<std::string>{"+0 a /1", "#0=1 /1", "+1 b /2", "#1=1 /2",
                                                "+0 c /3", "+3 d /4", "#2=1 /4", "#3=1 /4",
                                                "#2=9 /4", "-1 x1 /3", "clear /0"}));
}

// Guards the loop that tells the listeners: a listener may change the set of listeners from inside
// a call without one being skipped, told twice or called after its removal.
TEST(FrameList, ListenersAreManyAndRemovableAlsoWhileBeingTold) {
  TFrameList list;
  list.Sounds = false;
  ListRecorder before(list), after(list), last(list);
  // Takes `before` and `last` off the list as soon as it hears of the first change.
  struct Remover : engine::TFrameListListener {
    TFrameList* list = nullptr;
    // Plain pointers to listeners of the test. From the second append on, the loop below asks to
    // remove the same two again, which has to be harmless.
    std::vector<engine::TFrameListListener*> victims;
    int heard = 0;
    void EntriesInserted(int, int) override {
      ++heard;
      for (auto* v : victims) list->RemoveListener(*v);
    }
  } remover;
  remover.list = &list;
  remover.victims = {&before, &last};
  // Listeners are told in the order they were added, and this test depends on it: before has its
  // turn ahead of remover, while after and last come behind it.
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

  // A listener that was taken off during a call can be added again and hears later changes. It
  // gets no replay of what it missed, so "clear" is its first event.
  list.AddListener(last);
  list.RemoveListener(after);
  list.Clear();
  EXPECT_EQ(last.events, std::vector<std::string>{"clear /0"});
  EXPECT_EQ(after.events.size(), 3u);
}

// The services must be in place before the first call on the list, as its beep goes to whatever
// services are installed at that moment.
TEST(FrameList, FillFlipCountsBeepsOnceOnlyWithSounds) {
  platform::ScriptedServices ui;
  platform::ScopedServices scope(ui);
  TFrameList list;
  list.AppendFrame("a");  // AppendFrame never beeps
  list.Append("b");
  list.Append("c");
  // Two entries, b and c, lack a count. Both are filled in this one call, and the beep comes once
  // for the call, not once for each entry.
  list.FillFlipCounts();
  EXPECT_EQ(Counts(list), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(ui.Count("beep"), 1);
  list.Sounds = false;
  list.FillFlipCounts();
  EXPECT_EQ(ui.Count("beep"), 1);
}

// A list file holds names alone, so flip counts are lost by saving and come back as 1. Each line
// ends with CR LF, the last one too.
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
  // Opening does not clear the list first: the same three names are appended at positions 3 to 5.
  // That adds three insert events and three count events to the six already there, so events[6] is
  // the first insert of this second round.
  ASSERT_TRUE(engine::OpenListFile(F("p.lst"), list, caption));
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(r.events.size(), 12u);
  EXPECT_EQ(r.events[6], "+3 " + names[0] + " /4");
  // One beep for each of the two opens, because the counts are filled in a single call after the
  // last line.
  EXPECT_EQ(ui.Count("beep"), 2);
  EXPECT_EQ(ui.Count("process"), 6);  // once before every line
  EXPECT_EQ(caption.Caption(), "Reelsmith");
}

TEST_F(FrameListFiles, WindowReaderEndsLinesAnyWayStopsAtNulAndReportsMissingFiles) {
  // The text mixes LF, CR and CR LF. The NUL is built with an explicit length of 1, as a string
  // made from the bare literal would end at the NUL and be empty. The name behind the NUL belongs
  // to an existing file, so it would be added if reading went on.
  std::string text = F("a.bmp") + "\n" + F("gone.bmp") + "\r" + F("b.bmp") + "\r\n\r\n" +
                     F("c.bmp") + std::string("\0", 1) + F("a.bmp") + "\n";
  WriteFile(F("mixed.txt"), text);
  TFrameList list;
  ASSERT_TRUE(engine::OpenListFile(F("mixed.txt"), list, caption));
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{F("a.bmp"), F("b.bmp"), F("c.bmp")}));
  // One caption for each line read, then the program's own. The empty line between the two CR LF
  // pairs is looked up like a name and reported with nothing after the colon. Exactly one such
  // entry shows that CR LF counts as one line end and not two.
  EXPECT_EQ(caption.history,
            (std::vector<std::string>{"Adding " + F("a.bmp"), "File Not Found: " + F("gone.bmp"),
                                      "Adding " + F("b.bmp"),
                                      "File Not Found: ", "Adding " + F("c.bmp"), "Reelsmith"}));
}

TEST_F(FrameListFiles, WindowReaderOfAMissingFileStillRestoresTheCaption) {
  TFrameList list;
  // False tells the caller that nothing was read. The list is left as it was, and the caption ends
  // up the same as after a successful open.
  EXPECT_FALSE(engine::OpenListFile(F("none.lst"), list, caption));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(caption.Caption(), "Reelsmith");
}

// This reader differs from the window reader: a NUL is an ordinary byte of the line, and Ctrl-Z
// (0x1A) ends the text instead.
TEST(TextListReader, EndsLinesAtCrLfOrCrLfAndStopsAtCtrlZ) {
  // The cases settle the edges: an empty file has no lines, a last line without a line end still
  // counts, and a line end at the very end adds no empty line. The Ctrl-Z literal is split in two
  // because a hex escape takes in every hex digit that follows, and "b" is one.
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
    // PrintToString escapes control characters, so a failing case can be told from the others in
    // the output.
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text);
  }
  engine::TTextListReader r;
  EXPECT_FALSE(r.Open(dir.File("missing.txt")));
}

TEST(TextListReader, ReadsALineOfMegabytes) {
  TempDir dir;
  // 5 << 20 is 5,242,880 bytes, to show that a line is not cut at some fixed buffer size.
  std::string big(5 << 20, 'n');
  WriteFile(dir.File("big.lst"), big + "\r\nnext");
  engine::TTextListReader r;
  ASSERT_TRUE(r.Open(dir.File("big.lst")));
  std::string line;
  ASSERT_TRUE(r.ReadLine(line));
  // Compares lengths, so a failure prints two numbers and not megabytes of text.
  EXPECT_EQ(line.size(), big.size());
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(r.ReadLine(line));
}

namespace {

using engine::TFrameEntry;

// "name:count" for every entry, then "|" and any counts standing behind the last entry.
std::string Show(const TFrameList& list) {
  std::string out;
  // Reads one count for each entry, so entries added by Append or Insert need their counts before
  // the list is shown, from FillFlipCounts or from a block operation that supplies them.
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += " ";
    out += list.Entry(i) + ":" + std::to_string(list.Counts().Get(i));
  }
  for (int i = list.Count(); i < list.Counts().Count(); ++i)
    out += " |" + std::to_string(list.Counts().Get(i));
  return out;
}

// Expects an empty list, since the counts are set from position 0 on. They become 10, 20, 30 and
// so on, so after any reordering a count still tells where its entry started.
void Fill(TFrameList& list, const std::vector<std::string>& names) {
  list.Sounds = false;
  for (size_t i = 0; i < names.size(); ++i) {
    list.AppendFrame(names[i]);
    list.SetCount(static_cast<int>(i), static_cast<int32_t>(10 * (i + 1)));
  }
}

// Counts every hook, and checks that the "before" and "after" calls come in pairs.
struct CallCounter : engine::TFrameListListener {
  explicit CallCounter(const TFrameList& l) : list(l) {}
  const TFrameList& list;
  // The pairing is not checked here but by comparing this log with the expected one. Changes of
  // counts do not appear in it, as CountsChanged is not overridden.
  std::vector<std::string> calls;
  int sizeBefore = -1;
  void EntriesAboutToBeInserted(int i, int n) override { Before("ins", i, n); }
  void EntriesInserted(int i, int n) override { After("ins", i, n); }
  void EntriesAboutToBeRemoved(int i, int n) override { Before("rem", i, n); }
  void EntriesRemoved(int i, int n) override { After("rem", i, n); }
  void AboutToBeReset() override { Before("reset", 0, 0); }
  void Reset() override { After("reset", 0, 0); }
  void AboutToBeCleared() override { Before("clear", 0, 0); }
  void Cleared() override { After("clear", 0, 0); }
  // Logs "?" with the size before the change, and After logs "!" with the size after it: removing
  // two of six entries at position 1 gives "?rem 1,2 /6" and "!rem 1,2 /4".
  void Before(const char* what, int i, int n) {
    sizeBefore = list.Count();
    calls.push_back(std::string("?") + what + Args(i, n) + " /" + std::to_string(sizeBefore));
  }
  void After(const char* what, int i, int n) {
    calls.push_back(std::string("!") + what + Args(i, n) + " /" + std::to_string(list.Count()));
  }
  static std::string Args(int i, int n) {
    return n ? " " + std::to_string(i) + "," + std::to_string(n) : "";
  }
};

}  // namespace

TEST(FrameListBlocks, EveryOperationCarriesEachCountWithItsEntry) {
  using Op = std::function<void(TFrameList&)>;
  const std::vector<std::string> abcdef{"a", "b", "c", "d", "e", "f"};
  // In the sort case "_z" comes before every letter. That fits a comparison in lower case, as "_"
  // lies between "Z" and "a" in ASCII.
  struct Case {
    const char* what;
    std::vector<std::string> names;
    Op op;
    std::string after;
    std::vector<std::string> calls;
  } cases[] = {
      {"remove scattered set",
       abcdef,
       [](TFrameList& l) {
         // The duplicate 1 and the positions 99 and -1 are ignored, which leaves 1, 3 and 4. They
         // are no single run, so listeners hear a reset instead of a block removal.
         l.RemoveSet({4, 1, 3, 1, 99, -1});
       },
       "a:10 c:30 f:60",
       {"?reset /6", "!reset /3"}},
      {"remove a set that is one block",
       abcdef,
       [](TFrameList& l) {
         // The order of the positions does not matter: 2 and 1 form the run 1 to 2 and are told as
         // one block.
         l.RemoveSet({2, 1});
       },
       "a:10 d:40 e:50 f:60",
       {"?rem 1,2 /6", "!rem 1,2 /4"}},
      {"remove block clipped at the end",
       abcdef,
       [](TFrameList& l) { l.RemoveBlock(4, 9); },
       "a:10 b:20 c:30 d:40",
       {"?rem 4,2 /6", "!rem 4,2 /4"}},
      {"remove nothing",
       abcdef,
       [](TFrameList& l) { l.RemoveSet({}); },
       "a:10 b:20 c:30 d:40 e:50 f:60",
       {}},
      {"insert block inside",
       abcdef,
       [](TFrameList& l) {
         l.InsertBlock(2, {{"x", 7}, {"y", 8}});
       },
       "a:10 b:20 x:7 y:8 c:30 d:40 e:50 f:60",
       {"?ins 2,2 /6", "!ins 2,2 /8"}},
      {"insert block before the first",
       {"a", "b"},
       [](TFrameList& l) {
         l.InsertBlock(-3, {{"x", 7}});
       },
       "x:7 a:10 b:20",
       {"?ins 0,1 /2", "!ins 0,1 /3"}},
      {"insert block past the end appends",
       {"a", "b"},
       [](TFrameList& l) {
         l.InsertBlock(9, {{"x", 7}, {"y", 8}});
       },
       "a:10 b:20 x:7 y:8",
       {"?ins 2,2 /2", "!ins 2,2 /4"}},
      {"sort list ignores case and keeps equals in order",
       {"c.bmp", "b.bmp", "A.bmp", "a.bmp", "_z", "B.BMP"},
       [](TFrameList& l) { l.SortList(); },
       "_z:50 A.bmp:30 a.bmp:40 b.bmp:20 B.BMP:60 c.bmp:10",
       {"?reset /6", "!reset /6"}},
      {"sort by a comparator of the caller",
       {"img10", "img2", "img1"},
       [](TFrameList& l) {
         // Shorter names first, so img2 comes before img10, which a plain comparison of text would
         // put the other way round.
         l.Sort([](const std::string& x, const std::string& y) {
           return x.size() != y.size() ? x.size() < y.size() : x < y;
         });
       },
       "img1:30 img2:20 img10:10",
       {"?reset /3", "!reset /3"}},
      {"reverse list",
       abcdef,
       [](TFrameList& l) { l.ReverseList(); },
       "f:60 e:50 d:40 c:30 b:20 a:10",
       {"?reset /6", "!reset /6"}},
      {"reverse list of one", {"a"}, [](TFrameList& l) { l.ReverseList(); }, "a:10", {}},
      {"reverse selection 1, 4, 6 of eight",
       {"a", "A", "b", "c", "B", "d", "C", "e"},
       [](TFrameList& l) {
         // The selected A, B and C are gathered at the lowest selected position in reverse order,
         // and the others follow in their old order. The return value, 1, is where the gathered
         // block starts.
         EXPECT_EQ(l.ReverseSelection({6, 1, 4}), 1);
       },
       "a:10 C:70 B:50 A:20 b:30 c:40 d:60 e:80",
       {"?reset /8", "!reset /8"}},
      {"reverse selection of the last two",
       {"a", "b", "c", "d"},
       [](TFrameList& l) {
         EXPECT_EQ(l.ReverseSelection({2, 3}), 2);
       },
       "a:10 b:20 d:40 c:30",
       {"?reset /4", "!reset /4"}},
      {"reverse selection of one",
       abcdef,
       [](TFrameList& l) {
         // Both positions are the same one, so there is nothing to reverse: the result is -1 and
         // no listener is told.
         EXPECT_EQ(l.ReverseSelection({3, 3}), -1);
       },
       "a:10 b:20 c:30 d:40 e:50 f:60",
       {}},
      {"reorder refuses what is no permutation",
       {"a", "b", "c"},
       [](TFrameList& l) {
         // A position given twice, one missing and one out of range. Each is refused before
         // listeners hear anything, so the list stays whole.
         EXPECT_FALSE(l.Reorder({0, 0, 1}));
         EXPECT_FALSE(l.Reorder({0, 1}));
         EXPECT_FALSE(l.Reorder({0, 1, 3}));
       },
       "a:10 b:20 c:30",
       {}},
  };
  for (const Case& c : cases) {
    TFrameList list;
    Fill(list, c.names);
    CallCounter calls(list);
    // Added after Fill, so the log holds just the calls of the operation under test.
    list.AddListener(calls);
    c.op(list);
    EXPECT_EQ(Show(list), c.after) << c.what;
    EXPECT_EQ(calls.calls, c.calls) << c.what;
  }
}

TEST(FrameListBlocks, CutAndPasteBackRestoresNamesAndCounts) {
  TFrameList list;
  Fill(list, {"a", "b", "c", "d", "e"});
  // The entries must be copied with their counts before RemoveSet, as the positions 1 and 3 mean
  // other entries afterwards.
  std::vector<TFrameEntry> cut;
  for (int i : {1, 3}) cut.push_back(list.EntryWithCount(i));
  list.RemoveSet({1, 3});
  EXPECT_EQ(Show(list), "a:10 c:30 e:50");
  list.InsertBlock(0, cut);
  list.InsertBlock(list.Count(), cut);  // the same block pasted twice
  EXPECT_EQ(Show(list), "b:20 d:40 a:10 c:30 e:50 b:20 d:40");
}

TEST(FrameListBlocks, EntriesWithoutCountsAndCountsBehindTheLastEntry) {
  TFrameList list;
  Fill(list, {"a", "b", "c"});
  list.Remove(0);  // by position: 30 stays behind the last entry
  EXPECT_EQ(Show(list), "b:10 c:20 |30");
  // Removes b together with its 10. The 30 belongs to no entry and stays at the end.
  list.RemoveSet({0});
  EXPECT_EQ(Show(list), "c:20 |30");
  list.InsertBlock(1, {{"x", 5}});  // appended: in front of the count left behind
  EXPECT_EQ(Show(list), "c:20 x:5 |30");
  // Reverses the two counts that have entries and leaves the 30 in its place.
  list.ReverseList();
  EXPECT_EQ(Show(list), "x:5 c:20 |30");

  // Entries added without counts (before FillFlipCounts) take 1 when a block op needs theirs.
  TFrameList bare;
  bare.Sounds = false;
  for (const char* n : {"p", "q", "r"}) bare.Append(n);
  // The count 9 has to land at position 2, so p and q first get a 1 each.
  bare.InsertBlock(2, {{"x", 9}});
  EXPECT_EQ(bare.Counts().Count(), 3);  // p and q padded, x inserted; r still has none
  EXPECT_EQ(bare.EntryWithCount(3), (TFrameEntry{"r", 1}));
  // Positions 0 and 3 are p, which has a count, and r, which has none. Removing both must not take
  // the count of x.
  bare.RemoveSet({0, 3});
  EXPECT_EQ(bare.Count(), 2);
  bare.FillFlipCounts();
  EXPECT_EQ(Show(bare), "q:1 x:9");
  bare.Append("s");
  bare.SortList();
  EXPECT_EQ(Show(bare), "q:1 s:1 x:9");
}

// The size in each "?" event is still the old one, so a listener can read the entries as they were
// before the change.
TEST(FrameListBlocks, SingleEntryChangesAreAnnouncedBeforeTheyHappen) {
  TFrameList list;
  list.Sounds = false;
  CallCounter calls(list);
  list.AddListener(calls);
  list.Append("a");
  list.Insert(0, "b");
  list.Remove(1);
  list.Clear();
  EXPECT_EQ(calls.calls,
            (std::vector<std::string>{"?ins 0,1 /0", "!ins 0,1 /1", "?ins 0,1 /1", "!ins 0,1 /2",
                                      "?rem 1,1 /2", "!rem 1,1 /1", "?clear /1", "!clear /0"}));
}
