// What a build leaves on disk: a stream every frame of which fits, or no file at all.
#include <algorithm>
#include <filesystem>

#include "build_fixture.h"
#include "platform/avifile/save_options.h"
#include "support/scripted_dialogs.h"

using namespace engine_testing;
using testing_support::DecodeErrors;
using testing_support::Probe;
using testing_support::WriteFile;

namespace {

// A picture of one colour at bits 4, 8 (the colour in a table of its own), 24 or 32.
std::string Picture(const std::string& path, int w, int h, int bits, Rgb colour) {
  std::vector<Rgb> table;
  if (bits <= 8) {
    table.assign(static_cast<size_t>(1) << bits, Rgb{9, 9, 9});
    table[3] = colour;
  }
  testing_support::WriteBmp(
      path, w, h, bits, [&](int, int) { return bits <= 8 ? 3u : testing_support::Pack(colour); },
      table);
  return path;
}

bool Exists(const std::string& path) {
  return std::filesystem::exists(path);
}

}  // namespace

// Without conversion the first image fixes the stream; an image of another size or depth is
// brought to it, so the whole file decodes and every frame shows its own picture.
TEST_F(BuildTest, WithoutConversionEveryFrameTakesTheFirstImagesFormat) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  struct Image {
    int w, h, bits;
    Rgb colour;
  };
  struct Case {
    const char* what;
    std::vector<Image> images;
    const char* pixFmt;
  } cases[] = {
      {"smaller second image",
       {{40, 30, 24, kRed}, {25, 15, 24, kGreen}, {40, 30, 24, kBlue}},
       "bgr24"},
      {"larger second image", {{25, 15, 24, kRed}, {40, 30, 24, kGreen}}, "bgr24"},
      {"8-bit after 24-bit",
       {{40, 30, 24, kRed}, {40, 30, 8, kGreen}, {40, 30, 24, kBlue}},
       "bgr24"},
      {"24-bit after 8-bit", {{40, 30, 8, kRed}, {40, 30, 24, kGreen}, {40, 30, 8, kBlue}}, "pal8"},
      {"32-bit after 4-bit", {{40, 30, 4, kRed}, {40, 30, 32, kWhite}}, "pal8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.ConvertFormat = false;
    settings.BitsPerPixel = 16;
    settings.FrameWidth = settings.FrameHeight = 0;
    std::vector<std::string> names;
    for (const Image& i : c.images)
      names.push_back(Picture(dir.File("p" + std::to_string(names.size()) + ".bmp"), i.w, i.h,
                              i.bits, i.colour));
    ListBuild(names, std::vector<int>(names.size(), 1));
    ASSERT_FALSE(session.BuildCancelled);
    EXPECT_EQ(DecodeErrors(Avi()), "");
    const Image& first = c.images.front();
    EXPECT_EQ(Probe(Avi(), "v:0", "width,height,pix_fmt"),
              std::to_string(first.w) + "\n" + std::to_string(first.h) + "\n" + c.pixFmt);
    auto colours = CentreColours(Avi(), first.w, first.h);
    EXPECT_EQ(colours.size(), c.images.size());
    for (size_t k = 0; k < std::min(colours.size(), c.images.size()); ++k)
      EXPECT_TRUE(Near(colours[k], c.images[k].colour, 0))
          << k << ": " << int{colours[k].r} << "," << int{colours[k].g} << "," << int{colours[k].b};
  }
}

// The file is opened before the compression dialog and the stream format, so a build that ends
// there has already replaced what stood under the name: it leaves nothing at all, through every
// kind of build.
TEST_F(BuildTest, ABuildThatEndsBeforeItsFirstFrameLeavesNoFile) {
  platform::ScriptedSaveOptionsDialog dialog;
  platform::ScopedSaveOptionsDialog scope(dialog);
  const std::string a = Solid("a.bmp", kRed), b = Solid("b.bmp", kBlue);
  const std::string list = dir.File("list.txt");
  WriteFile(list, a + "\n" + b + "\n");
  const std::string fourBit = Picture(dir.File("four.bmp"), 16, 8, 4, kGreen);
  engine::TIntegerList counts;
  counts.Append(1);
  counts.Append(1);

  enum class End { DialogCancelled, InitializationFailed, NothingWritten };
  enum class Entry { List, Selection, TextList };
  struct Case {
    const char* what;
    End end;
    Entry entry;
  } cases[] = {
      {"dialog cancelled, list", End::DialogCancelled, Entry::List},
      {"dialog cancelled, selection", End::DialogCancelled, Entry::Selection},
      {"dialog cancelled, text list", End::DialogCancelled, Entry::TextList},
      {"initialization failed, list", End::InitializationFailed, Entry::List},
      {"initialization failed, text list", End::InitializationFailed, Entry::TextList},
      {"every image gone once the file was made", End::NothingWritten, Entry::List},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.calls.clear();
    ui.onProcessMessages = nullptr;
    settings = {};
    engine::PrepareBuildSettings(settings, 10, nullptr);
    settings.AskForCompression = false;
    std::vector<std::string> names = {a, b};
    std::vector<std::string> expected;
    switch (c.end) {
      case End::DialogCancelled:
        settings.AskForCompression = true;
        dialog.Add({false, 0, 0});
        break;
      case End::InitializationFailed:
        // A 4-bit stream taken as loaded, which no codec accepts.
        settings.ConvertFormat = false;
        settings.UseCompressorCode = true;
        settings.CompressorCode = "MJPG";
        names = {fourBit, b};
        WriteFile(list, fourBit + "\n" + b + "\n");
        expected = {"Unable to Set the Video Stream Format", "Initialization failed."};
        break;
      case End::NothingWritten: {
        const std::string gone = Solid("gone.bmp", kGreen);
        names = {gone, dir.File("never.bmp")};
        ui.onProcessMessages = [gone] { std::filesystem::remove(gone); };
        break;
      }
    }
    WriteFile(Avi(), "an older file under the same name");
    if (c.entry == Entry::List) {
      ListBuild(names, {1, 1});
    } else if (c.entry == Entry::Selection) {
      engine::BuildFromSelection(Avi(), names, {0, 1}, Progress(), counts, settings, dib, session);
    } else {
      engine::BuildFromTextList(Avi(), list, Progress(), settings, dib, session);
    }
    EXPECT_TRUE(session.BuildCancelled);
    EXPECT_FALSE(Exists(Avi()));
    EXPECT_EQ(ui.Messages(), expected);
    WriteFile(list, a + "\n" + b + "\n");
  }
}

// Only the build's own file goes: one put under the name while the dialog was open stays.
TEST_F(BuildTest, AFilePutInTheTargetsPlaceDuringTheDialogIsKept) {
  struct Swapping : platform::SaveOptionsDialog {
    std::string target;
    bool Choose(platform::Window*, uint32_t, int32_t, platform::PAVISTREAM*,
                platform::AVICOMPRESSOPTIONS**) override {
      std::filesystem::rename(target, target + ".moved");
      WriteFile(target, "somebody else's");
      return false;
    }
  } dialog;
  dialog.target = Avi();
  platform::ScopedSaveOptionsDialog scope(dialog);
  settings.AskForCompression = true;
  ListBuild({Solid("a.bmp", kRed)}, {1});
  EXPECT_TRUE(session.BuildCancelled);
  EXPECT_EQ(testing_support::ReadFile(Avi()), "somebody else's");
}

// Cancelled once frames are written, the shorter file stays and plays.
TEST_F(BuildTest, ACancelAfterTheFirstFrameKeepsAFileThatDecodes) {
  REQUIRE_JUDGE("ffmpeg");
  ui.onProcessMessages = [&] { session.BuildCancelled = true; };
  ListBuild({Solid("a.bmp", kRed), Solid("b.bmp", kBlue)}, {3, 1});
  EXPECT_TRUE(session.BuildCancelled);
  ASSERT_TRUE(Exists(Avi()));
  EXPECT_EQ(DecodeErrors(Avi()), "");
  EXPECT_EQ(CentreColours(Avi()), (std::vector<Rgb>{kRed}));
}
