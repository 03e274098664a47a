#include "platform/profile/profile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scripted_services.h"
#include "support/test_support.h"

using platform::Profile;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(Profile, ValuesRoundTripAndMissingOrBadValuesGiveDefaults) {
  TempDir dir;
  Profile p(dir.File("Reelsmith.ini"));
  EXPECT_EQ(p.ReadInteger("Application", "FPS", 15), 15);  // no file at all
  ASSERT_TRUE(p.WriteInteger("Application", "FPS", -30));
  ASSERT_TRUE(p.WriteBool("Application", "Spawn", false));
  ASSERT_TRUE(p.WriteString("AVI", "AudioFileName", "/music/a b.wav"));
  EXPECT_EQ(p.ReadInteger("Application", "FPS", 15), -30);
  EXPECT_FALSE(p.ReadBool("Application", "Spawn", true));
  EXPECT_EQ(p.ReadString("avi", "audiofilename", ""), "/music/a b.wav");  // names ignore case
  EXPECT_EQ(ReadFile(p.Path()),
            "[Application]\nFPS=-30\nSpawn=0\n[AVI]\nAudioFileName=/music/a b.wav\n");

  WriteFile(p.Path(), "[Application]\nFPS=0x1E\nHints=abc\nBig=4294967296\nOn=7\nHex=0x\n");
  EXPECT_EQ(p.ReadInteger("Application", "FPS", 15), 30);
  EXPECT_EQ(p.ReadInteger("Application", "Hints", 15), 15);
  EXPECT_EQ(p.ReadInteger("Application", "Big", 15), 15);
  EXPECT_EQ(p.ReadInteger("Application", "Hex", 15), 15);
  EXPECT_TRUE(p.ReadBool("Application", "On", false));  // any nonzero value is true
  EXPECT_EQ(p.ReadInteger("Other", "FPS", 5), 5);       // key of another section
}

TEST(Profile, AWriteKeepsEveryOtherByteOfAMessyFile) {
  TempDir dir;
  Profile p(dir.File("Reelsmith.ini"));
  std::string longLine(200000, 'x');
  std::string binary("\x01\xff\x00zz", 5);
  std::string before = "; comment\r\n[Reelpack]\r\nKey=  spaced value  \r\n" + longLine + "\r\n" +
                       binary + "\r\n[AVI]\r\nCompress=1\r\nnot a key line";
  WriteFile(p.Path(), before);

  ASSERT_TRUE(p.WriteBool("AVI", "KeyFrames", false));  // new key in an existing section
  ASSERT_TRUE(p.WriteInteger("Reelpack", "Key", 3));    // replaced in place
  std::string after = ReadFile(p.Path());
  EXPECT_EQ(after, "; comment\r\n[Reelpack]\r\nKey=3\r\n" + longLine + "\r\n" + binary +
                       "\r\n[AVI]\r\nCompress=1\r\nKeyFrames=0\r\nnot a key line\r\n");
  EXPECT_TRUE(p.ReadBool("AVI", "Compress", false));

  // Nothing is left behind by the atomic replace.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++files;
  EXPECT_EQ(files, 1);
}

TEST(Profile, StringsAreReadUpTo1023CharactersAndCannotInjectLines) {
  TempDir dir;
  Profile p(dir.File("sub/dir/Reelsmith.ini"));  // folders are made on the first write
  ASSERT_TRUE(p.WriteString("AVI", "AudioFileName", std::string(3000, 'a')));
  EXPECT_EQ(p.ReadString("AVI", "AudioFileName", "").size(), 1023u);
  ASSERT_TRUE(p.WriteString("AVI", "AudioFileName", "a.wav\nCompress=1"));
  EXPECT_EQ(p.ReadString("AVI", "AudioFileName", ""), "a.wav");
  EXPECT_FALSE(p.ReadBool("AVI", "Compress", false));
}

TEST(Profile, AFailedWriteIsReported) {
  TempDir dir;
  WriteFile(dir.File("plain"), "not a folder");
  platform::ScriptedServices ui;
  platform::ScopedServices scope(ui);
  Profile p(dir.File("plain/Reelsmith.ini"),
            [&](const std::string& message) { ui.ShowMessage(message); });
  EXPECT_FALSE(p.WriteInteger("Application", "FPS", 15));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to write to " + p.Path()});
}

TEST(Profile, DefaultPathFollowsXdgConfigHome) {
  std::string saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", "/cfg/here", 1);
  EXPECT_EQ(Profile::DefaultPath(), "/cfg/here/Reelsmith.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Profile::DefaultPath(), std::string(getenv("HOME")) + "/.config/Reelsmith.ini");
  if (!saved.empty()) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// Many keys written in one edit reach the file together, in one rewrite: the file stays as it was
// until the edit ends, and the result is what the same writes one by one would give.
TEST(Profile, WriteAllRewritesTheFileOnceWithEveryKeyOfTheEdit) {
  TempDir dir;
  const std::string text = "; mine\r\n[Other]\r\nkeep=1\r\n[Application]\r\nFPS=3\r\n";
  WriteFile(dir.File("one.ini"), text);
  WriteFile(dir.File("all.ini"), text);
  Profile one(dir.File("one.ini"));
  one.WriteInteger("Application", "FPS", 25);
  one.WriteString("AVI", "Name", "clip");
  one.WriteBool("Application", "Sounds", false);

  int reports = 0;
  Profile all(dir.File("all.ini"), [&](const std::string&) { ++reports; });
  EXPECT_TRUE(all.WriteAll([&](Profile& copy) {
    copy.WriteInteger("Application", "FPS", 25);
    copy.WriteString("AVI", "Name", "clip");
    EXPECT_EQ(copy.ReadString("AVI", "Name", ""), "clip");  // the edit sees its own writes
    EXPECT_EQ(ReadFile(dir.File("all.ini")), text);         // the file does not, yet
    copy.WriteBool("Application", "Sounds", false);
  }));
  EXPECT_EQ(ReadFile(dir.File("all.ini")), ReadFile(dir.File("one.ini")));
  EXPECT_EQ(reports, 0);

  // An unwritable place: one report for the whole edit.
  WriteFile(dir.File("plain"), "not a folder");
  Profile nowhere(dir.File("plain/Reelsmith.ini"), [&](const std::string&) { ++reports; });
  EXPECT_FALSE(nowhere.WriteAll([](Profile& copy) {
    for (int i = 0; i < 10; ++i) copy.WriteInteger("S", "K" + std::to_string(i), i);
  }));
  EXPECT_EQ(reports, 1);
}

// A snapshot keeps the values the file had when it was taken.
TEST(Profile, ASnapshotReadsTheFileOnce) {
  TempDir dir;
  WriteFile(dir.File("s.ini"), "[A]\nx=7\n");
  const Profile snapshot = Profile(dir.File("s.ini")).Snapshot();
  WriteFile(dir.File("s.ini"), "[A]\nx=8\n");
  EXPECT_EQ(snapshot.ReadInteger("A", "x", 0), 7);
  std::filesystem::remove(dir.File("s.ini"));
  EXPECT_EQ(snapshot.ReadInteger("A", "x", 0), 7);
  EXPECT_EQ(Profile(dir.File("s.ini")).ReadInteger("A", "x", 0), 0);
}
