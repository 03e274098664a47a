#include "desktop/save_options_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

#include "desktop/modal_step.h"
#include "desktop/window.h"
#include "engine/build_fixture.h"
#include "platform/avifile/compressed_stream.h"
#include "platform/avifile/save.h"
#include "platform/vcm/compressors.h"
#include "support/test_support.h"

namespace {

using desktop::TSaveOptionsWnd;
using platform::AVICOMPRESSOPTIONS;
using platform::FOURCC;
using platform::mmioStringToFOURCC;
using testing_support::OnModal;

const FOURCC kMJPG = mmioStringToFOURCC("MJPG");

// Packs the fields into a tuple, so that one EXPECT_EQ compares a whole record with its earlier
// copy.
auto Fields(const AVICOMPRESSOPTIONS& o) {
  return std::make_tuple(o.fccType, o.fccHandler, o.dwKeyFrameEvery, o.dwQuality,
                         o.dwBytesPerSecond, o.dwFlags, o.dwInterleaveEvery);
}

template <class T>
T* Find(QWidget* dialog, const char* name) {
  // Searches all descendants, not just direct children. A missing widget is reported here under
  // its name, which tells more than the trouble its null pointer causes later.
  T* w = dialog->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// ---- what a user does -------------------------------------------------------------------------

// Picks the compressor with this code with the arrow keys, from the top of the list.
void PickByKeys(QWidget* dialog, FOURCC code, const char* page = nullptr) {
  // With several streams the search is narrowed to one page, such as "StreamPage0", so that the
  // combo found belongs to that stream.
  QWidget* in = page ? Find<QWidget>(dialog, page) : dialog;
  auto* combo = Find<QComboBox>(in, "CompressorCombo");
  // The rows carry the code as their data, so the row is found without relying on the description
  // text.
  const int target = combo->findData(QVariant::fromValue(code));
  ASSERT_GE(target, 0) << platform::FourCCText(code);
  // Home selects row 0, after which as many Down presses as the row's number land on it.
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < target; ++i) QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->currentIndex(), target);
}

// Opens the list with a click and clicks the compressor's line.
void PickByMouse(QWidget* dialog, FOURCC code) {
  auto* combo = Find<QComboBox>(dialog, "CompressorCombo");
  const int target = combo->findData(QVariant::fromValue(code));
  ASSERT_GE(target, 0);
  QTest::mouseClick(combo, Qt::LeftButton);
  // The list is a popup window of its own and must be on the screen before it can take a click.
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  const QModelIndex index = view->model()->index(target, 0);
  // A row outside the visible part has a rectangle outside the viewport, where the click would
  // miss it.
  view->scrollTo(index);
  // The list takes no click as quick as a double click after it opened (it would be the
  // release of the opening press).
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  EXPECT_EQ(combo->currentIndex(), target);
}

// The quality slider moved with Home, Page Up and the arrow keys (steps of 1000 and 100).
void SetQualityByKeys(QWidget* dialog, int quality) {
  auto* slider = Find<QSlider>(dialog, "QualitySlider");
  // From 0, a quality of 2500 takes two Page Ups to 2000 and five Rights to 2500. The value has to
  // be a multiple of 100, since any remainder is dropped and the check below would then fail.
  QTest::keyClick(slider, Qt::Key_Home);
  for (int i = 0; i < quality / 1000; ++i) QTest::keyClick(slider, Qt::Key_PageUp);
  for (int i = 0; i < quality % 1000 / 100; ++i) QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(slider->value(), quality);
  EXPECT_EQ(Find<QLabel>(dialog, "QualityNumber")->text(), QString::number(quality));
}

void ClickBox(QWidget* dialog, const char* name) {
  auto* box = Find<QCheckBox>(dialog, name);
  // Clicks near the left edge, on the box itself. A check box stretched by its layout can be wider
  // than its text, and a click in the empty part does nothing.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

void TypeNumber(QWidget* dialog, const char* spin, int value) {
  auto* s = Find<QSpinBox>(dialog, spin);
  // Selects the old number so that the digits replace it: typing 12 over 15 must give 12, not a
  // mix of both.
  QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(s, QString::number(value));
  EXPECT_EQ(s->value(), value);
}

void Press(QWidget* dialog, QDialogButtonBox::StandardButton which) {
  QTest::mouseClick(Find<QDialogButtonBox>(dialog, "Buttons")->button(which), Qt::LeftButton);
}

// ---- streams to choose for --------------------------------------------------------------------

class SaveOptionsDialogTest : public ::testing::Test {
 protected:
  // Streams can be created only in an open file. EXPECT is used because ASSERT returns from the
  // function, which a constructor does not allow.
  SaveOptionsDialogTest() {
    EXPECT_EQ(platform::AVIFileOpen(file_.put(), dir_.File("streams.avi"),
                                    platform::OF_WRITE | platform::OF_CREATE),
              platform::AVIERR_OK);
  }
  // Adds one entry to streams, owned_ and records alike, so the same index means the same stream
  // in the first and the last, as the dialog call needs.
  void AddStream(FOURCC type, const char* name = "") {
    platform::AVISTREAMINFO info;
    info.fccType = type;
    info.dwScale = 1;
    // With a scale of 1 the rate is per second: 10 frames for video, 11025 samples for sound.
    info.dwRate = type == platform::streamtypeVIDEO ? 10 : 11025;
    info.rcFrame = platform::RECT{0, 0, 64, 48};
    // Copies at most one byte less than the array holds, leaving the last one for the terminator.
    std::strncpy(info.szName, name, sizeof info.szName - 1);
    platform::AviStreamRef s;
    ASSERT_EQ(platform::AVIFileCreateStream(file_.get(), s.put(), &info), platform::AVIERR_OK);
    // The plain pointer is taken before the reference is moved into owned_, which keeps the stream
    // alive.
    streams.push_back(s.get());
    owned_.push_back(std::move(s));
    records.emplace_back();
  }
  // Shows the dialog through the seam's Qt answer; act plays the user.
  bool Choose(uint32_t flags, const std::function<void(TSaveOptionsWnd*)>& act,
              platform::Window* owner = nullptr) {
    // The dialog gets pointers straight into records, so a confirmed choice shows up there, and
    // the vector must not grow while it is open.
    std::vector<AVICOMPRESSOPTIONS*> pointers;
    for (auto& r : records) pointers.push_back(&r);
    desktop::TQtSaveOptionsDialog dialog;
    auto step = OnModal<TSaveOptionsWnd>(act);
    const bool chosen = dialog.Choose(owner, flags, static_cast<int32_t>(streams.size()),
                                      streams.data(), pointers.data());
    EXPECT_TRUE(step->Ran());
    return chosen;
  }

  std::vector<platform::PAVISTREAM> streams;
  std::vector<AVICOMPRESSOPTIONS> records;

 private:
  // Declared before the file and so destroyed after it: the folder goes away last.
  testing_support::TempDir dir_;
  platform::AviFileRef file_;  // released after its streams
  std::vector<platform::AviStreamRef> owned_;
};

TEST_F(SaveOptionsDialogTest, ListsFullFramesFirstThenTheCatalogueByName) {
  AddStream(platform::streamtypeVIDEO);
  const engine::TCompressors& catalogue = desktop::CompressorCatalogue();
  // With an empty catalogue the loop below would check nothing.
  ASSERT_GT(catalogue.Count, 0);
  EXPECT_FALSE(Choose(0, [&](TSaveOptionsWnd* d) {
    auto* combo = Find<QComboBox>(d, "CompressorCombo");
    // Row 0 is full frames, so catalogue entry k stands in row k + 1 and the list is one longer
    // than the catalogue.
    ASSERT_EQ(combo->count(), catalogue.Count + 1);
    EXPECT_EQ(combo->itemText(0), "Full Frames (Uncompressed)");
    EXPECT_EQ(combo->itemData(0).value<FOURCC>(), platform::kUncompressedHandler);
    for (int k = 0; k < catalogue.Count; ++k) {
      EXPECT_EQ(combo->itemText(k + 1).toStdString(), catalogue.Descriptions()[k]);
      EXPECT_EQ(combo->itemData(k + 1).value<FOURCC>(), mmioStringToFOURCC(catalogue.Codes()[k]));
    }
    QTest::keyClick(d, Qt::Key_Escape);
  }));
}

TEST_F(SaveOptionsDialogTest, TheVideoRecordTakesWhatWasChosen) {
  AddStream(platform::streamtypeVIDEO);
  records[0].fccType = platform::streamtypeVIDEO;
  records[0].dwFlags = 0x10000;  // what the build writes before asking; kept
  records[0].dwQuality = 7500;
  QWidget owner;
  platform::Window window(&owner);
  ASSERT_TRUE(Choose(
      platform::ICMF_CHOOSE_KEYFRAME | platform::ICMF_CHOOSE_DATARATE,
      [&](TSaveOptionsWnd* d) {
        EXPECT_EQ(d->parentWidget(), &owner);
        EXPECT_TRUE(d->isModal());
        auto* slider = Find<QSlider>(d, "QualitySlider");
        // The record has no code yet, so the dialog opens on full frames; picking MJPG then
        // enables the slider.
        EXPECT_FALSE(slider->isEnabled()) << "full frames have no quality";
        PickByKeys(d, kMJPG);
        EXPECT_TRUE(slider->isEnabled());
        SetQualityByKeys(d, 2500);
        // The number is locked until its check box is on, so the click has to come before the
        // typing.
        EXPECT_FALSE(Find<QSpinBox>(d, "KeyFrameSpin")->isEnabled());
        ClickBox(d, "KeyFrameCheck");
        TypeNumber(d, "KeyFrameSpin", 12);
        ClickBox(d, "DataRateCheck");
        TypeNumber(d, "DataRateSpin", 250);
        Press(d, QDialogButtonBox::Ok);
      },
      &window));
  const AVICOMPRESSOPTIONS& r = records[0];
  EXPECT_EQ(r.fccType, platform::streamtypeVIDEO);
  EXPECT_EQ(r.fccHandler, kMJPG);
  EXPECT_EQ(r.dwQuality, 2500u);
  EXPECT_EQ(r.dwKeyFrameEvery, 12u);
  // The spin box counts kilobytes and the record bytes: 250 becomes 256000.
  EXPECT_EQ(r.dwBytesPerSecond, 250u * 1024);
  // The bit that was there before stays, next to one for each switch and the one that marks the
  // record as valid.
  EXPECT_EQ(r.dwFlags, 0x10000u | platform::AVICOMPRESSF_KEYFRAMES |
                           platform::AVICOMPRESSF_DATARATE | platform::AVICOMPRESSF_VALID);
}

// The quality is offered only where the compressor has one; key frames are for every compressor.
TEST_F(SaveOptionsDialogTest, TheQualityIsOfferedOnlyWhereTheCompressorTakesOne) {
  AddStream(platform::streamtypeVIDEO);
  const struct {
    FOURCC code;
    bool quality;
  } cases[] = {
      {mmioStringToFOURCC("MSVC"), false}, {kMJPG, true}, {platform::kUncompressedHandler, false}};
  EXPECT_FALSE(Choose(platform::ICMF_CHOOSE_KEYFRAME, [&](TSaveOptionsWnd* d) {
    for (const auto& c : cases) {
      SCOPED_TRACE(platform::FourCCText(c.code));
      PickByKeys(d, c.code);
      for (const char* name : {"QualitySlider", "QualityNumber"})
        EXPECT_EQ(Find<QWidget>(d, name)->isEnabled(), c.quality) << name;
      EXPECT_EQ(Find<QCheckBox>(d, "KeyFrameCheck")->isEnabled(),
                c.code != platform::kUncompressedHandler);
    }
    QTest::keyClick(d, Qt::Key_Escape);
  }));
}

// What the records hold is what the dialog opens with; confirmed as it opened, the record says
// the same again (an unknown code becomes full frames).
TEST_F(SaveOptionsDialogTest, OpensOnTheRecordsChoice) {
  AddStream(platform::streamtypeVIDEO);
  const uint32_t both = platform::ICMF_CHOOSE_KEYFRAME | platform::ICMF_CHOOSE_DATARATE;
  const uint32_t kf = platform::AVICOMPRESSF_KEYFRAMES, dr = platform::AVICOMPRESSF_DATARATE;
  // The given record lists type, code, key frame distance, quality, bytes per second and flags.
  // 512000 bytes show as 500 kilobytes. A zero distance or rate shows the dialog's own 15 or 300,
  // but a quality of 0 is a real value and stays 0. The quality 0xFFFFFFFF opens as 7500.
  const struct Case {
    const char* what;
    AVICOMPRESSOPTIONS given;
    int quality;  // the slider's
    bool keyFrames, dataRate;
    int every, kilobytes;
    FOURCC stored;
  } cases[] = {
      {"lower-case code, every switch on",
       {platform::streamtypeVIDEO, mmioStringToFOURCC("mjpg"), 7, 3000, 512000, kf | dr},
       3000,
       true,
       true,
       7,
       500,
       kMJPG},
      {"no code yet",
       {platform::streamtypeVIDEO, 0, 0, 7500, 0, 0x10000},
       7500,
       false,
       false,
       15,
       300,
       platform::kUncompressedHandler},
      {"full frames",
       {platform::streamtypeVIDEO, platform::kUncompressedHandler, 0, 0, 0, 0},
       0,
       false,
       false,
       15,
       300,
       platform::kUncompressedHandler},
      {"unknown code, the codec's own quality",
       {platform::streamtypeVIDEO, mmioStringToFOURCC("QQQQ"), 0, 0xFFFFFFFF, 0, 0},
       7500,
       false,
       false,
       15,
       300,
       platform::kUncompressedHandler},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    records[0] = c.given;
    ASSERT_TRUE(Choose(both, [&](TSaveOptionsWnd* d) {
      auto* combo = Find<QComboBox>(d, "CompressorCombo");
      // Compared in upper case, as the first record gives its code in lower case.
      EXPECT_EQ(platform::UpperFourCC(combo->currentData().value<FOURCC>()),
                platform::UpperFourCC(c.stored));
      EXPECT_EQ(Find<QSlider>(d, "QualitySlider")->value(), c.quality);
      EXPECT_EQ(Find<QLabel>(d, "QualityNumber")->text(), QString::number(c.quality));
      EXPECT_EQ(Find<QCheckBox>(d, "KeyFrameCheck")->isChecked(), c.keyFrames);
      EXPECT_EQ(Find<QCheckBox>(d, "DataRateCheck")->isChecked(), c.dataRate);
      EXPECT_EQ(Find<QSpinBox>(d, "KeyFrameSpin")->value(), c.every);
      EXPECT_EQ(Find<QSpinBox>(d, "DataRateSpin")->value(), c.kilobytes);
      // Enter pressed on the closed list goes on to the dialog and confirms it.
      QTest::keyClick(Find<QComboBox>(d, "CompressorCombo"), Qt::Key_Return);
    }));
    EXPECT_EQ(records[0].fccHandler, c.stored);
    // The quality is stored for full frames too, though their slider is disabled.
    EXPECT_EQ(records[0].dwQuality, static_cast<uint32_t>(c.quality));
    EXPECT_EQ((records[0].dwFlags & kf) != 0, c.keyFrames);
    EXPECT_EQ((records[0].dwFlags & dr) != 0, c.dataRate);
  }
}

TEST_F(SaveOptionsDialogTest, CancelLeavesEveryRecordAsItWas) {
  AddStream(platform::streamtypeVIDEO, "Camera");
  AddStream(platform::streamtypeAUDIO);
  const AVICOMPRESSOPTIONS video{
      platform::streamtypeVIDEO,       mmioStringToFOURCC("MSVC"), 4, 6000, 1000,
      platform::AVICOMPRESSF_KEYFRAMES};
  // Its type is left unset on purpose: a confirmed dialog would fill it in, so a cancelled one
  // that touched the record would show.
  const AVICOMPRESSOPTIONS audio{};
  const struct {
    const char* what;
    std::function<void(QWidget*)> leave;
  } ways[] = {
      {"Cancel button", [](QWidget* d) { Press(d, QDialogButtonBox::Cancel); }},
      {"Escape", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"close box", [](QWidget* d) { d->close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    // Both records start afresh, so that one way of leaving cannot hide what another changed.
    records = {video, audio};
    EXPECT_FALSE(Choose(platform::ICMF_CHOOSE_KEYFRAME, [&](TSaveOptionsWnd* d) {
      PickByKeys(d, kMJPG, "StreamPage0");
      SetQualityByKeys(d, 1200);
      ClickBox(d, "KeyFrameCheck");
      // Ctrl+Tab turns to the sound page, whose check box must be showing to take the click. Both
      // pages are changed before the dialog is left.
      QTest::keyClick(Find<QTabWidget>(d, "StreamTabs"), Qt::Key_Tab, Qt::ControlModifier);
      ClickBox(d, "InterleaveCheck");
      EXPECT_TRUE(Find<QCheckBox>(d, "InterleaveCheck")->isChecked());
      way.leave(d);
    }));
    EXPECT_EQ(Fields(records[0]), Fields(video));
    EXPECT_EQ(Fields(records[1]), Fields(audio));
  }
}

// Key frames and data rate are offered only when the caller asks for them; what is not offered
// stays in the record as it was.
TEST_F(SaveOptionsDialogTest, FlagsOfferKeyFramesAndDataRate) {
  AddStream(platform::streamtypeVIDEO);
  using platform::ICMF_CHOOSE_DATARATE, platform::ICMF_CHOOSE_KEYFRAME,
      platform::ICMF_CHOOSE_PREVIEW;
  // The preview flag brings up neither pair of controls.
  const struct {
    uint32_t flags;
    bool keyFrames, dataRate;
  } cases[] = {
      {0, false, false},
      {ICMF_CHOOSE_KEYFRAME, true, false},
      {ICMF_CHOOSE_DATARATE, false, true},
      {ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, true, true},
      {ICMF_CHOOSE_PREVIEW, false, false},
  };
  // Switched on without numbers: a page that offers them shows its own (15 frames, 300 KB/sec).
  const AVICOMPRESSOPTIONS given{
      platform::streamtypeVIDEO,
      kMJPG,
      0,
      5000,
      0,
      platform::AVICOMPRESSF_KEYFRAMES | platform::AVICOMPRESSF_DATARATE};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    records[0] = given;
    ASSERT_TRUE(Choose(c.flags, [&](TSaveOptionsWnd* d) {
      // Asks whether the control shows within the dialog, so a control hidden by the dialog or by
      // a parent inside it counts as not offered.
      for (const char* name : {"KeyFrameCheck", "KeyFrameSpin"})
        EXPECT_EQ(Find<QWidget>(d, name)->isVisibleTo(d), c.keyFrames) << name;
      for (const char* name : {"DataRateCheck", "DataRateSpin"})
        EXPECT_EQ(Find<QWidget>(d, name)->isVisibleTo(d), c.dataRate) << name;
      // Switching both off: only those offered change.
      if (c.keyFrames) ClickBox(d, "KeyFrameCheck");
      if (c.dataRate) ClickBox(d, "DataRateCheck");
      Press(d, QDialogButtonBox::Ok);
    }));
    // Both bits were on. The step switches off what is offered, so a bit is still set exactly
    // where its control was not offered.
    EXPECT_EQ((records[0].dwFlags & platform::AVICOMPRESSF_KEYFRAMES) != 0, !c.keyFrames);
    EXPECT_EQ((records[0].dwFlags & platform::AVICOMPRESSF_DATARATE) != 0, !c.dataRate);
    // An offered control writes its number even when switched off: 15 frames, or 300 times 1024,
    // which is 307200 bytes. One that is not offered leaves the 0 it was given.
    EXPECT_EQ(records[0].dwKeyFrameEvery, c.keyFrames ? 15u : 0u);
    EXPECT_EQ(records[0].dwBytesPerSecond, c.dataRate ? 300u * 1024 : 0u);
  }
}

TEST_F(SaveOptionsDialogTest, SeveralStreamsGetAPageEachTitledByNameOrKind) {
  const struct {
    const char *videoName, *audioName;
    QStringList titles;
  } cases[] = {
      {"Camera", "", {"Camera", "Audio"}},
      {"", "Narration", {"Video", "Narration"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.titles.join(",").toStdString());
    // Both lists are emptied together to keep their indexes in step. The earlier streams stay
    // referenced by owned_ until the test ends.
    streams.clear();
    records.clear();
    AddStream(platform::streamtypeVIDEO, c.videoName);
    AddStream(platform::streamtypeAUDIO, c.audioName);
    // Only the number is set, not the flag, so the page must show 9 with its check box off.
    records[1].dwInterleaveEvery = 9;  // the spin box starts there, switched off
    ASSERT_TRUE(Choose(0, [&](TSaveOptionsWnd* d) {
      auto* tabs = Find<QTabWidget>(d, "StreamTabs");
      ASSERT_EQ(tabs->count(), 2);
      EXPECT_EQ(tabs->tabText(0), c.titles[0]);
      EXPECT_EQ(tabs->tabText(1), c.titles[1]);
      EXPECT_EQ(tabs->currentIndex(), 0);
      PickByKeys(d, kMJPG, "StreamPage0");
      SetQualityByKeys(d, 4300);
      QTabBar* bar = tabs->tabBar();
      // The tab's rectangle is in the tab bar's coordinates, so the bar gets the click and not the
      // tab widget.
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
      ASSERT_EQ(tabs->currentIndex(), 1);
      auto* frames = Find<QSpinBox>(d, "InterleaveSpin");
      EXPECT_EQ(frames->value(), 9);
      EXPECT_FALSE(frames->isEnabled());
      ClickBox(d, "InterleaveCheck");
      EXPECT_TRUE(frames->isEnabled());
      TypeNumber(d, "InterleaveSpin", 4);
      Press(d, QDialogButtonBox::Ok);
    }));
    EXPECT_EQ(records[0].fccHandler, kMJPG);
    EXPECT_EQ(records[0].dwQuality, 4300u);
    EXPECT_EQ(records[1].fccType, platform::streamtypeAUDIO);
    // Sound gets no compressor code; its record takes the type, the interleave number and the
    // flags.
    EXPECT_EQ(records[1].fccHandler, 0u);
    EXPECT_EQ(records[1].dwInterleaveEvery, 4u);
    EXPECT_EQ(records[1].dwFlags, platform::AVICOMPRESSF_INTERLEAVE | platform::AVICOMPRESSF_VALID);
  }
  // One stream: its page without tabs.
  streams.resize(1);
  records.resize(1);
  // The video stream is the one left, so its combo must be found without a tab widget around it.
  EXPECT_FALSE(Choose(0, [&](TSaveOptionsWnd* d) {
    EXPECT_EQ(d->findChild<QTabWidget*>(), nullptr);
    EXPECT_NE(d->findChild<QComboBox*>("CompressorCombo"), nullptr);
    QTest::keyClick(d, Qt::Key_Escape);
  }));
}

// Window mode installs the dialog once; calls without an owner of their own get its window.
TEST_F(SaveOptionsDialogTest, TheInstalledDialogAnswersTheServiceOverItsWindow) {
  AddStream(platform::streamtypeVIDEO);
  QWidget mainWindow;
  desktop::InstallQtSaveOptionsDialog(&mainWindow);
  // Shows that the platform's service now leads to the Qt dialog, before a call goes through it.
  EXPECT_NE(dynamic_cast<desktop::TQtSaveOptionsDialog*>(&platform::saveOptionsDialog()), nullptr);
  auto step = OnModal<TSaveOptionsWnd>([&](TSaveOptionsWnd* d) {
    EXPECT_EQ(d->parentWidget(), &mainWindow);
    PickByKeys(d, kMJPG);
    Press(d, QDialogButtonBox::Ok);
  });
  AVICOMPRESSOPTIONS* pointers[1] = {&records[0]};
  // The null owner makes the dialog fall back to the window it was installed with. A result of 1
  // means the choice was confirmed.
  const int32_t result = platform::AVISaveOptions(nullptr, 0, 1, streams.data(), pointers);
  // Taken out again before mainWindow is destroyed, so that no later call finds a dialog tied to a
  // window that is gone.
  platform::Seam<platform::SaveOptionsDialog>::Install(nullptr);
  EXPECT_TRUE(step->Ran());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(records[0].fccHandler, kMJPG);
}

// ---- the choice reaches the file --------------------------------------------------------------

class SaveOptionsBuildTest : public engine_testing::BuildTest {
 protected:
  // Noisy pictures, so that the quality shows in the size.
  std::vector<std::string> Pictures() {
    std::vector<std::string> names;
    for (int n = 0; n < 3; ++n) {
      const std::string path = dir.File("noise" + std::to_string(n) + ".bmp");
      // The seed is fixed but differs for each picture: the three are unlike one another and the
      // same in every run.
      uint32_t seed = 12345u + static_cast<uint32_t>(n);
      testing_support::WriteBmp(path, 96, 64, 24, [&](int x, int y) {
        seed = seed * 1103515245u + 12345u;
        // The noise is at most 63 in each colour byte. On it lies a slope of at most 95 * 2 = 190
        // in the lowest byte and 63 * 3 = 189 in the next, 0x300 being 3 in that byte. The sums
        // reach 253 and 252, so no byte spills into its neighbour.
        return ((seed >> 8) & 0x3F3F3Fu) + static_cast<uint32_t>(x * 2 + y * 0x300);
      });
      names.push_back(path);
    }
    return names;
  }
  // Builds with the dialog answered by act; returns whether the build went on.
  bool Build(const std::vector<std::string>& names,
             const std::function<void(TSaveOptionsWnd*)>& act) {
    desktop::TQtSaveOptionsDialog dialog;
    // Declared after the dialog and so destroyed before it.
    platform::ScopedSaveOptionsDialog installed(dialog);
    auto step = OnModal<TSaveOptionsWnd>(act);
    settings.AskForCompression = true;
    settings.DialogOwner = &window;
    // Passes a 1 for each picture; three pictures give the three frames checked later.
    ListBuild(names, std::vector<int>(names.size(), 1));
    EXPECT_TRUE(step->Ran());
    return !session.BuildCancelled;
  }
  // Must come before window, which is built from its address.
  QWidget owner;
  platform::Window window{&owner};
};

TEST_F(SaveOptionsBuildTest, MJPGAtTheChosenQualityOrNothingOnCancel) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  const std::vector<std::string> names = Pictures();
  std::uintmax_t sizes[2] = {};
  const int qualities[2] = {2500, 9000};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(qualities[k]);
    ASSERT_TRUE(Build(names, [&](TSaveOptionsWnd* d) {
      EXPECT_EQ(d->parentWidget(), &owner);
      PickByMouse(d, kMJPG);
      SetQualityByKeys(d, qualities[k]);
      Press(d, QDialogButtonBox::Ok);
    }));
    EXPECT_EQ(testing_support::Probe(Avi(), "v:0", "codec_name"), "mjpeg");
    EXPECT_EQ(testing_support::Probe(Avi(), "v:0", "nb_frames"), "3");
    EXPECT_EQ(testing_support::DecodeErrors(Avi()), "");
    // Read inside the loop, because the next build writes to the same path.
    sizes[k] = std::filesystem::file_size(Avi());
  }
  // The pictures are the same in both builds, so the difference in size comes from the quality.
  EXPECT_LT(sizes[0], sizes[1]) << "quality 2500 gives the smaller file";
  EXPECT_TRUE(ui.Messages().empty());

  // Removes the file of the last build; otherwise it would still be there after the cancelled one
  // and the check would fail.
  std::filesystem::remove(Avi());
  EXPECT_FALSE(Build(names, [&](TSaveOptionsWnd* d) {
    PickByKeys(d, kMJPG);
    Press(d, QDialogButtonBox::Cancel);
  }));
  EXPECT_FALSE(std::filesystem::exists(Avi())) << "a cancelled dialog builds nothing";
  EXPECT_TRUE(ui.Messages().empty());
}

// Through the save service: both pages of a file with sound, then the file written with them.
TEST_F(SaveOptionsBuildTest, TheSaveServiceWritesWhatBothPagesChose) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  const std::string src = dir.File("src.avi"), dst = dir.File("dst.avi");
  // Makes one second of 64x48 uncompressed video at 10 frames a second, with 16-bit sound at 11025
  // samples a second.
  ASSERT_EQ(
      testing_support::RunProgram(
          {"ffmpeg", "-v",        "error",    "-y",
           "-f",     "lavfi",     "-i",       "testsrc=size=64x48:rate=10:duration=1",
           "-f",     "lavfi",     "-i",       "sine=frequency=300:sample_rate=11025:duration=1",
           "-c:v",   "rawvideo",  "-pix_fmt", "bgr24",
           "-c:a",   "pcm_s16le", "-f",       "avi",
           src}),
      0);
  // Declared before its streams, so they are released first.
  platform::AviFileRef file;
  ASSERT_EQ(platform::AVIFileOpen(file.put(), src, platform::OF_READ), platform::AVIERR_OK);
  platform::AviStreamRef video, audio;
  ASSERT_EQ(platform::AVIFileGetStream(file.get(), video.put(), platform::streamtypeVIDEO, 0),
            platform::AVIERR_OK);
  ASSERT_EQ(platform::AVIFileGetStream(file.get(), audio.put(), platform::streamtypeAUDIO, 0),
            platform::AVIERR_OK);
  platform::PAVISTREAM both[2] = {video.get(), audio.get()};
  AVICOMPRESSOPTIONS records[2];
  // The same records go to the dialog and then to the save, so the file can follow the choice with
  // nothing copied in between.
  AVICOMPRESSOPTIONS* pointers[2] = {&records[0], &records[1]};

  desktop::TQtSaveOptionsDialog dialog;
  platform::ScopedSaveOptionsDialog installed(dialog);
  auto step = OnModal<TSaveOptionsWnd>([](TSaveOptionsWnd* d) {
    PickByKeys(d, kMJPG, "StreamPage0");
    SetQualityByKeys(d, 2500);
    auto* tabs = Find<QTabWidget>(d, "StreamTabs");
    // The sound page has to be in front before its check box can be clicked.
    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    ClickBox(d, "InterleaveCheck");
    TypeNumber(d, "InterleaveSpin", 2);
    Press(d, QDialogButtonBox::Ok);
  });
  // One call covers both streams, and its 1 for a confirmed choice is needed before the save makes
  // sense.
  ASSERT_EQ(platform::AVISaveOptions(nullptr, platform::ICMF_CHOOSE_PREVIEW, 2, both, pointers), 1);
  EXPECT_TRUE(step->Ran());
  ASSERT_EQ(platform::AVISaveV(dst, nullptr, nullptr, 2, both, pointers), platform::AVIERR_OK);
  EXPECT_EQ(testing_support::Probe(dst, "v:0", "codec_name"), "mjpeg");
  // The sound keeps its PCM format, as its page chose only the interleaving, while the video
  // becomes MJPG.
  EXPECT_EQ(testing_support::Probe(dst, "a:0", "codec_name"), "pcm_s16le");
  EXPECT_EQ(testing_support::DecodeErrors(dst), "");
}

}  // namespace
