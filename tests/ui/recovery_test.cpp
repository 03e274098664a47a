// The window's recovery record, the session end and the restore at start, on the offscreen
// platform with the window's folder under a test state folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/project_record.h"
#include "engine/recovery.h"
#include "platform/profile/profile.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_support.h"
#include "ui/main_window.h"

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

bool Exists(const std::string& path) {
  return std::filesystem::exists(path);
}

class Recovery : public ::testing::Test {
 protected:
  Recovery() : services(scripted), dialogs(scriptedDialogs) {
    std::filesystem::create_directories(State());
  }
  void SetUp() override { Open(); }

  void Open(std::function<ui::TRestoreAnswer(const std::string&, int)> ask = {}) {
    window.reset();
    ui::TMainWindowSetup setup;
    setup.SettingsFile = dir.File("Reelsmith.ini");
    setup.InstallDesktopServices = false;
    setup.RecoveryFolder = State();
    window = std::make_unique<ui::TAVIListWnd>(setup);
    window->AskRestore = [this, ask](const std::string& question, int older) {
      questions.push_back(question);
      return ask ? ask(question, older) : ui::TRestoreAnswer::Keep;
    };
    window->FrameList().Sounds = false;
    window->show();
    window->OfferRestore();
  }
  std::string State() const { return dir.File("state") + "/"; }
  // A temporary image of the window's own, with its bytes.
  std::string TempImage(const std::string& bytes) {
    const std::string name = window->TempFiles().MakeTempFileName();
    WriteFile(name, bytes);
    return name;
  }
  std::optional<engine::TProjectRecord> Record(const std::string& path) {
    if (!Exists(path)) return std::nullopt;
    return engine::ReadProjectRecord(ReadFile(path)).Record;
  }
  // A folder left by a window that ended, with a record of one entry and its time.
  std::string Orphan(const std::string& name, const std::string& entry, int64_t savedAt) {
    const std::string folder = State() + name + "/";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "lock", "");
    engine::TProjectRecord record;
    record.Entries = {{entry, 2, false}};
    WriteFile(folder + engine::kRecordFileName, engine::WriteProjectRecord(record));
    const timespec times[2] = {{savedAt, 0}, {savedAt, 0}};
    utimensat(AT_FDCWD, (folder + engine::kRecordFileName).c_str(), times, 0);
    return folder;
  }

  testing_support::TempDir dir;
  platform::ScriptedServices scripted;
  platform::ScriptedFileDialogs scriptedDialogs;
  platform::ScopedServices services;
  platform::ScopedFileDialogs dialogs;
  std::unique_ptr<ui::TAVIListWnd> window;
  std::vector<std::string> questions;
};

}  // namespace

// The record follows edits once the debounce has passed, never inside the edit itself, and
// Start New Project takes it away.
TEST_F(Recovery, RecordFollowsEditsAfterThePauseAndGoesWithANewProject) {
  const std::string path = window->RecordPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.rfind(State() + "reelsmith-", 0), 0u) << path;
  const std::string temp = TempImage("BM-one");
  window->FrameList().AppendFrame("/p/a.bmp");
  window->FrameList().AppendFrame(temp);
  window->FrameList().SetCount(1, 6);
  window->DPanel->FPSSpin()->setValue(24);
  EXPECT_FALSE(Exists(path));  // written later, off the edit's path
  ASSERT_TRUE(QTest::qWaitFor([&] { return Record(path).has_value(); }, 5000));
  engine::TProjectRecord expected;
  expected.FramesPerSecond = 24;
  expected.Entries = {{"/p/a.bmp", 1, false}, {temp, 6, true}};
  EXPECT_EQ(*Record(path), expected);

  window->AskAboutTempImages = [](int) { return ui::TTempImagesAnswer::Discard; };
  window->StartNewProject();
  EXPECT_FALSE(Exists(path));
  QTest::qWait(1200);
  EXPECT_FALSE(Exists(path));  // an empty list has nothing to keep
}

// A session end closes the open message box as Cancel, asks nothing, writes the settings and
// leaves the record with its images for the next start, which restores them.
TEST_F(Recovery, SessionEndClosesTheDialogKeepsTheRecordAndTheNextStartRestoresIt) {
  const std::string temp = TempImage("BM-pasted");
  window->FrameList().AppendFrame("/p/a.bmp");
  window->FrameList().AppendFrame(temp);
  window->FrameList().SetCount(1, 4);
  window->DPanel->FPSSpin()->setValue(9);
  int asked = 0;
  window->AskAboutTempImages = [&asked](int) {
    ++asked;
    return ui::TTempImagesAnswer::Discard;
  };
  const std::string folder = window->TempFiles().PrivateFolder();
  QTimer::singleShot(0, window.get(), [this] { window->EndSession(); });
  {
    QMessageBox box(QMessageBox::Question, "Reelsmith", "open",
                    QMessageBox::Ok | QMessageBox::Cancel, window.get());
    EXPECT_EQ(box.exec(), QMessageBox::Cancel);  // closed by the session end, as by Cancel
  }
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Record(folder + engine::kRecordFileName).has_value(); }, 5000));
  EXPECT_EQ(asked, 0);
  EXPECT_NE(ReadFile(dir.File("Reelsmith.ini")).find("FPS=9"), std::string::npos);
  window.reset();
  ASSERT_TRUE(Exists(temp)) << "the session end took the temporary image";
  // Another rate in the settings: the restore brings back the list's own.
  platform::Profile(dir.File("Reelsmith.ini")).WriteInteger("Application", "FPS", 20);

  Open([](const std::string&, int) { return ui::TRestoreAnswer::Restore; });
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Reelsmith was not closed normally. Restore the frame list of "),
            std::string::npos);
  EXPECT_NE(questions[0].find(" (2 images, 1 of them temporary)?"), std::string::npos)
      << questions[0];
  EXPECT_EQ(questions[0].find("older"), std::string::npos);
  engine::TFrameList& list = window->FrameList();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Entry(0), "/p/a.bmp");
  EXPECT_EQ(list.Counts().Get(1), 4);
  EXPECT_EQ(window->DPanel->FPSSpin()->value(), 9);
  // The picture now lives in this window's folder; the old folder is gone.
  EXPECT_EQ(list.Entry(1).rfind(window->TempFiles().PrivateFolder(), 0), 0u) << list.Entry(1);
  EXPECT_EQ(ReadFile(list.Entry(1)), "BM-pasted");
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(window->NamedTempImages().size(), 1u);
}

// With several records the newest is offered and the others counted; Restore takes the newest
// and leaves the others for later, Discard all removes every one; a closed question keeps all.
TEST_F(Recovery, SeveralRecordsOfferTheNewestAndCountTheOthers) {
  const std::string a = Orphan("reelsmith-Aaaaa1", "/p/old.bmp", 1000);
  const std::string b = Orphan("reelsmith-Bbbbb1", "/p/older.bmp", 500);
  const std::string c = Orphan("reelsmith-Ccccc1", "/p/new.bmp", 2000);
  Open();  // closed unanswered
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("(1 images, 0 of them temporary)?"), std::string::npos);
  EXPECT_NE(questions[0].find("and 2 older ones"), std::string::npos) << questions[0];
  EXPECT_TRUE(Exists(a) && Exists(b) && Exists(c));

  questions.clear();
  Open([](const std::string&, int older) {
    EXPECT_EQ(older, 2);
    return ui::TRestoreAnswer::Restore;
  });
  ASSERT_EQ(window->FrameList().Count(), 1);
  EXPECT_EQ(window->FrameList().Entry(0), "/p/new.bmp");
  EXPECT_FALSE(Exists(c));
  EXPECT_TRUE(Exists(a) && Exists(b));

  questions.clear();
  window->AskAboutTempImages = [](int) { return ui::TTempImagesAnswer::Discard; };
  window->StartNewProject();
  Open([](const std::string&, int) { return ui::TRestoreAnswer::Discard; });
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("and 1 older one."), std::string::npos) << questions[0];
  EXPECT_FALSE(Exists(a) || Exists(b));
  EXPECT_EQ(window->FrameList().Count(), 0);
}

// A damaged record: one message, the folder deleted, nothing loaded; folders without a record
// go silently, and a live window's folder is never touched.
TEST_F(Recovery, DamagedRecordIsRefusedWithOneMessageAndDeleted) {
  const std::string bad = Orphan("reelsmith-Bad001", "/p/x.bmp", 1000);
  std::string text = ReadFile(bad + engine::kRecordFileName);
  WriteFile(bad + engine::kRecordFileName, text.substr(0, text.find("[End]")));
  const std::string empty = State() + "reelsmith-Empty1/";
  std::filesystem::create_directories(empty);
  WriteFile(empty + "lock", "");
  const std::string live = window->TempFiles().PrivateFolder();
  window->FrameList().AppendFrame("/p/live.bmp");
  window->SaveRecordNow();
  ui::TAVIListWnd* first = window.release();  // still running while another starts
  Open();
  EXPECT_TRUE(questions.empty());
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0],
            "The frame list left by an earlier Reelsmith cannot be restored: the record is cut "
            "short: it has no [End] line.\n\nIt has been deleted.");
  EXPECT_FALSE(Exists(bad));
  EXPECT_FALSE(Exists(empty));
  EXPECT_TRUE(Exists(live + engine::kRecordFileName));
  EXPECT_EQ(window->FrameList().Count(), 0);
  delete first;
}

// The session manager's quit: allowed to ask, the window closes as the user would (a Cancel
// keeps it and cancels the logout); not allowed to ask, it ends without a question.
TEST_F(Recovery, SessionManagerAsksOnlyWhenItMay) {
  window->FrameList().AppendFrame(TempImage("BM"));
  int asked = 0;
  ui::TTempImagesAnswer answer = ui::TTempImagesAnswer::Cancel;
  window->AskAboutTempImages = [&](int) {
    ++asked;
    return answer;
  };
  EXPECT_FALSE(window->CommitSession(true));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->SessionEnding());

  const std::string record = window->RecordPath();
  EXPECT_TRUE(window->CommitSession(false));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->SessionEnding());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Record(record).has_value(); }, 5000));
}
