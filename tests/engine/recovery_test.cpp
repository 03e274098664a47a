#include "engine/recovery.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

using engine::TLivenessLock;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::string MakeFolder(const TempDir& dir, const std::string& name) {
  const std::string folder = dir.File(name) + "/";
  mkdir(folder.c_str(), 0700);
  return folder;
}

bool Exists(const std::string& path) {
  return std::filesystem::exists(path);
}

// A child process that takes the folder's lock and holds it until it is killed; its pid once
// the lock is held.
pid_t HoldLockInChild(const std::string& folder) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    auto lock = TLivenessLock::Take(folder);
    const char c = lock ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    for (;;) pause();
  }
  char c = 0;
  (void)!read(ready[0], &c, 1);
  close(ready[0]);
  close(ready[1]);
  return c == 'y' ? pid : -1;
}

// As a crash ends it.
void KillChild(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// Kills every child it was given when it goes, so a failed assertion never leaves one behind.
struct Children {
  std::vector<pid_t> pids;
  pid_t Add(pid_t pid) {
    if (pid > 0) pids.push_back(pid);
    return pid;
  }
  ~Children() {
    for (pid_t pid : pids) KillChild(pid);
  }
};

}  // namespace

TEST(Recovery, TemporaryImagesAreTheNumberedNamesDirectlyInTheFolder) {
  const std::string t = "/s/reelsmith-ab/";
  EXPECT_TRUE(engine::IsTemporaryImage(t + "000000t1.BMP", t));
  EXPECT_TRUE(engine::IsTemporaryImage(t + "t12.jpg", t));
  EXPECT_FALSE(engine::IsTemporaryImage(t + "temp.bmp", t));
  EXPECT_FALSE(engine::IsTemporaryImage(t + "000000t1.png", t));
  EXPECT_FALSE(engine::IsTemporaryImage(t + "sub/000000t1.BMP", t));
  EXPECT_FALSE(engine::IsTemporaryImage("/s/reelsmith-abc/000000t1.BMP", t));
  EXPECT_FALSE(engine::IsTemporaryImage(t + "000000t1.BMP", ""));

  engine::TFrameList list;
  list.Sounds = false;
  list.AppendFrame("/p/a.bmp");
  list.AppendFrame(t + "000000t2.BMP");
  list.SetCount(1, 9);
  const engine::TProjectRecord record = engine::SnapshotRecord(list, 12, t);
  EXPECT_EQ(record.FramesPerSecond, 12);
  EXPECT_EQ(record.Entries, (std::vector<engine::TRecordEntry>{{"/p/a.bmp", 1, false},
                                                               {t + "000000t2.BMP", 9, true}}));
}

TEST(Recovery, BaseFolderFollowsXdgStateHome) {
  const char* saved = std::getenv("XDG_STATE_HOME");
  const std::string keep = saved ? saved : "";
  setenv("XDG_STATE_HOME", "/x/state", 1);
  EXPECT_EQ(engine::RecoveryBaseFolder(), "/x/state/Reelsmith/");
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", std::getenv("HOME"), 1);
  EXPECT_EQ(engine::RecoveryBaseFolder(),
            std::string(std::getenv("HOME")) + "/.local/state/Reelsmith/");
  if (saved)
    setenv("XDG_STATE_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
}

// A live holder keeps its folder out of the orphans; once it has ended, the folder is one, with
// its record read, and the orphan's lock keeps a second finder away.
TEST(Recovery, OrphansAreTheFoldersWhoseLockNobodyHolds) {
  TempDir dir;
  const std::string live = MakeFolder(dir, "reelsmith-live01");
  const std::string dead = MakeFolder(dir, "reelsmith-dead01");
  const std::string broken = MakeFolder(dir, "reelsmith-brokn1");
  const std::string fresh = MakeFolder(dir, "reelsmith-fresh1");  // no lock yet: being made
  MakeFolder(dir, "reelsmith-test.Ab12Cd");
  Children children;
  const pid_t liveOwner = children.Add(HoldLockInChild(live));
  const pid_t deadOwner = HoldLockInChild(dead);
  const pid_t brokenOwner = HoldLockInChild(broken);
  children.Add(deadOwner);
  children.Add(brokenOwner);
  ASSERT_GT(liveOwner, 0);
  ASSERT_GT(deadOwner, 0);
  ASSERT_GT(brokenOwner, 0);
  engine::TProjectRecord record;
  record.Entries = {{dead + "000000t1.BMP", 4, true}};
  WriteFile(dead + engine::kRecordFileName, engine::WriteProjectRecord(record));
  WriteFile(broken + engine::kRecordFileName, "[Reelsmith Project]\nVersion=1\n");
  EXPECT_TRUE(engine::FindOrphans(dir.Path()).empty());
  KillChild(deadOwner);
  KillChild(brokenOwner);
  children.pids = {liveOwner};

  std::vector<engine::TOrphan> orphans = engine::FindOrphans(dir.Path());
  ASSERT_EQ(orphans.size(), 2u);
  std::sort(orphans.begin(), orphans.end(),
            [](const auto& a, const auto& b) { return a.Folder < b.Folder; });
  EXPECT_EQ(orphans[0].Folder, broken);
  EXPECT_TRUE(orphans[0].HasRecord);
  EXPECT_FALSE(orphans[0].Record);
  EXPECT_NE(orphans[0].Error.find("cut short"), std::string::npos) << orphans[0].Error;
  EXPECT_EQ(orphans[1].Folder, dead);
  ASSERT_TRUE(orphans[1].Record) << orphans[1].Error;
  EXPECT_EQ(*orphans[1].Record, record);
  EXPECT_GT(orphans[1].SavedAt, 0);
  // Held by this finder now: another finder (another starting window) does not get them.
  const pid_t other = fork();
  if (other == 0) _exit(engine::FindOrphans(dir.Path()).empty() ? 0 : 1);
  children.Add(other);
  int status = -1;
  waitpid(other, &status, 0);
  children.pids.pop_back();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Old enough, a folder without a lock file (left by a program before the lock) is one too.
  EXPECT_EQ(engine::FindOrphans(dir.Path(), 0).size(), 1u);  // fresh; the others are held here
  EXPECT_TRUE(Exists(fresh));
  orphans.clear();
}

TEST(Recovery, RemovingAPrivateFolderLeavesALinkAndItsTargetAlone) {
  TempDir dir;
  const std::string target = MakeFolder(dir, "keep");
  WriteFile(target + "x", "1");
  std::filesystem::create_directory_symlink(target, dir.File("reelsmith-link"));
  engine::RemovePrivateFolder(dir.File("reelsmith-link") + "/");
  EXPECT_TRUE(Exists(target + "x"));
  const std::string own = MakeFolder(dir, "reelsmith-own");
  WriteFile(own + "000000t1.BMP", "1");
  engine::RemovePrivateFolder(own);
  EXPECT_FALSE(Exists(own));
}

TEST(Recovery, WriterKeepsTheLatestRecordAndRemovesItForAnEmptyList) {
  TempDir dir;
  const std::string path = dir.File("sub/frames.reelsmith");
  engine::TRecordWriter writer(path);
  engine::TProjectRecord record;
  for (int i = 1; i <= 50; ++i) {
    record.Entries.push_back({"/p/" + std::to_string(i) + ".bmp", i, false});
    writer.Submit(record);
  }
  ASSERT_TRUE(writer.Flush());
  EXPECT_GE(writer.Written(), 1);
  EXPECT_LE(writer.Written(), 50);
  const engine::TRecordReading reading = engine::ReadProjectRecord(ReadFile(path));
  ASSERT_TRUE(reading.Record) << reading.Error;
  EXPECT_EQ(*reading.Record, record);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("sub")))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  writer.Submit(engine::TProjectRecord{});
  ASSERT_TRUE(writer.Flush());
  EXPECT_FALSE(Exists(path));
  writer.Submit(record);
  writer.Remove();
  ASSERT_TRUE(writer.Flush());
  EXPECT_FALSE(Exists(path));
}
