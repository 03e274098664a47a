#include "engine/build_loop.h"

#include <algorithm>

#include "build_fixture.h"
#include "engine/avi_writer.h"
#include "platform/avifile/save_options.h"
#include "platform/base/text.h"
#include "platform/services/diagnostics.h"
#include "support/scripted_dialogs.h"
#include "support/test_support.h"

using namespace engine_testing;
using testing_support::FrameMd5;
using testing_support::Probe;
using testing_support::ProbeErrors;

namespace {
bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
}  // namespace

TEST_F(BuildTest, FlipCountsPlaceEachImageAndTheLastKeepsItsFrames) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ListBuild({Solid("a.bmp", kRed), Solid("b.bmp", kGreen), Solid("c.bmp", kBlue)}, {3, 1, 2});
  EXPECT_FALSE(session.BuildCancelled);
  EXPECT_EQ(ProbeErrors(Avi()), "");
  // Counts 3, 1 and 2 put the images at 0, 3 and 3 + 1 = 4. No later image marks the end of the
  // last one, so the total of 6 frames is what proves that its 2 frames were kept.
  EXPECT_EQ(SamplePositions(Avi()), (std::vector<int64_t>{0, 3, 4}));
  EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "6");
  EXPECT_EQ(CentreColours(Avi()), (std::vector<Rgb>{kRed, kGreen, kBlue}));

  EXPECT_EQ(fileName.Caption(), "Building out.avi");
  EXPECT_TRUE(Contains(comment.history, "Writing Images."));
  EXPECT_EQ(number.history, (std::vector<std::string>{"Image:  1 out of 3", "Image:  2 out of 3",
                                                      "Image:  3 out of 3"}));
  // Percentages are cut to whole numbers: 1 of 3 gives 33, 2 of 3 gives 66.
  EXPECT_EQ(gauge.history, (std::vector<int>{33, 66, 100}));
  EXPECT_EQ(fileSize.history.front(), "File Size: 0KB");  // 384 bytes so far
  // Three 16x8 pictures at 3 bytes a pixel make 3 * 384 = 1152 bytes, shown as whole kilobytes.
  EXPECT_EQ(fileSize.Caption(), "File Size: 1KB");
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(BuildTest, OneImageWithFlipCountTenIsTenFramesLong) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ListBuild({Solid("a.bmp", kRed)}, {10});
  EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "10");
  // The flip count lengthens the one stored sample; the picture is not written ten times.
  EXPECT_EQ(SamplePositions(Avi()), (std::vector<int64_t>{0}));
}

TEST_F(BuildTest, MissingImagesAreSkippedAndTheirFramesLost) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  std::string gone = dir.File("gone.bmp"), alsoGone = dir.File("also-gone.bmp");
  ListBuild({gone, Solid("a.bmp", kRed), alsoGone, Solid("b.bmp", kBlue)}, {1, 2, 4, 1});
  // The number is the place in the list, not a count of written images, so the first one reported
  // is 2.
  EXPECT_EQ(number.history.front(), "Image:  2 out of 4");
  EXPECT_TRUE(Contains(comment.history, "Can't find " + alsoGone));
  // The counts 1 and 4 of the missing files take no time: a.bmp starts at 0 and b.bmp at 2, for 3
  // frames in all instead of 8.
  EXPECT_EQ(SamplePositions(Avi()), (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "3");

  ListBuild({gone, alsoGone}, {1, 1});
  EXPECT_EQ(ui.Messages().back(), "Unable to locate any image file that exits.");
  EXPECT_TRUE(session.BuildCancelled);
}

TEST_F(BuildTest, AnImageThatDoesNotLoadIsReported) {
  REQUIRE_JUDGE("ffmpeg");
  std::string bad = dir.File("bad.bmp");
  testing_support::WriteFile(bad, "not a bitmap at all");
  // A first image that exists but does not load ends the build, unlike a missing one, which is
  // passed over.
  ListBuild({bad}, {1});
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Unable to load the first image.\nConstruction terminated."});
  EXPECT_TRUE(session.BuildCancelled);

  ui.calls.clear();
  // The session is still marked cancelled from the build before, yet this one must run. A bad
  // image after the first only leaves a status text, and its frame is lost, so b.bmp lands at 1.
  ListBuild({Solid("a.bmp", kRed), bad, Solid("b.bmp", kBlue)}, {1, 1, 1});
  EXPECT_TRUE(Contains(comment.history, "Unable to load " + bad));
  EXPECT_EQ(SamplePositions(Avi()), (std::vector<int64_t>{0, 1}));
}

// A 40-byte format claiming bit fields names no masks, so no reader could show the stream: a
// picture with one (no loader makes it) is refused before the file gets a stream, with every
// compression setting.
TEST_F(BuildTest, APictureWithBitFieldsNeverBecomesTheStreamFormat) {
  for (uint32_t compression : {platform::BI_BITFIELDS, platform::BI_ALPHABITFIELDS}) {
    for (bool compress : {false, true}) {
      SCOPED_TRACE(testing::Message() << compression << (compress ? " compressed" : " plain"));
      std::vector<uint8_t> packed(40 + 16 * 8 * 2, 0);
      platform::BITMAPINFOHEADER h{};
      h.biSize = 40;
      h.biWidth = 16;
      h.biHeight = 8;
      h.biPlanes = 1;
      h.biBitCount = 16;
      h.biCompression = compression;
      std::memcpy(packed.data(), &h, sizeof h);
      image::TPackedDIB picture;
      ASSERT_TRUE(picture.Attach(packed));
      ui.calls.clear();
      {
        engine::TWriteVideo writer(Progress());
        writer.Settings.BitsPerPixel = 16;
        writer.Settings.UseCompressorCode = compress;
        writer.Settings.CompressorCode = "MJPG";
        bool cancelled = false;
        EXPECT_FALSE(writer.Open(Avi(), picture, cancelled));
        EXPECT_FALSE(cancelled);
      }
      EXPECT_TRUE(Contains(ui.Messages(), "Unable to Set the Video Stream Format"));
      EXPECT_FALSE(platform::FileExists(Avi()));  // nothing was written: the file is gone
      picture.Detach();
    }
  }
}

TEST_F(BuildTest, EveryColourDepthDecodesToTheColoursOfItsFrames) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  struct Case {
    // In 16-bit pictures a channel may keep only 5 bits, so 255 can come back as 248; a tolerance
    // of 8 covers that. The other depths must match exactly.
    int bits;
    int tolerance;
  } cases[] = {{1, 0}, {4, 0}, {8, 0}, {16, 8}, {24, 0}, {32, 0}};
  for (const Case& c : cases) {
    settings.BitsPerPixel = static_cast<int8_t>(c.bits);
    // With both sizes at zero each build must still come out at 16x8, the size CentreColours
    // decodes.
    settings.FrameWidth = settings.FrameHeight = 0;
    // The 1-bit case uses black and white, as blue is not expected to survive at that depth.
    Rgb second = c.bits == 1 ? kBlack : kBlue;
    ListBuild({Solid("a.bmp", kWhite), Solid("b.bmp", second)}, {1, 1});
    ASSERT_EQ(ProbeErrors(Avi()), "") << c.bits;
    auto colours = CentreColours(Avi());
    ASSERT_EQ(colours.size(), 2u) << c.bits;
    EXPECT_TRUE(Near(colours[0], kWhite, c.tolerance)) << c.bits;
    EXPECT_TRUE(Near(colours[1], second, c.tolerance)) << c.bits;
  }
}

TEST_F(BuildTest, PaletteChangesAreRecordedFromTheirFrameOn) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  settings.BitsPerPixel = 8;
  // Every pixel in these pictures has index 1 and only the palettes differ, so a lost palette
  // change would show as a wrong colour.
  std::vector<std::string> images = {Solid("a.bmp", kRed, 8), Solid("b.bmp", kGreen, 8),
                                     Solid("c.bmp", kBlue, 8)};
  ListBuild(images, {1, 2, 1});
  // Palette positions count frames from 0: b.bmp starts at 1 and c.bmp at 1 + 2 = 3. The first
  // picture's palette is not reported as a change.
  EXPECT_EQ(palette.history, (std::vector<std::string>{"New palette at #1", "New palette at #3"}));
  EXPECT_EQ(ProbeErrors(Avi()), "");
  EXPECT_EQ(CentreColours(Avi()), (std::vector<Rgb>{kRed, kGreen, kBlue}));

  palette.history.clear();
  settings.WritePaletteChanges = false;
  ListBuild(images, {1, 2, 1});
  EXPECT_TRUE(palette.history.empty());
}

// An 8-bit first picture with a short colour table (16 entries here) still takes the later
// pictures' palettes, full or short, as palette changes: each frame shows its own colours.
TEST_F(BuildTest, AShortFirstColourTableStillTakesLaterPalettes) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  settings.ConvertFormat = false;  // as loaded: every frame keeps the first picture's format
  auto shortTable = [&](const std::string& name, Rgb colour) {
    std::vector<Rgb> table(16, Rgb{1, 2, 3});
    table[1] = colour;
    testing_support::WriteBmp(
        dir.File(name), 16, 8, 8, [](int, int) { return 1u; }, table);
    return dir.File(name);
  };
  // The tables run 16, 256 and 16 entries, so the palette both grows and shrinks after the first
  // frame.
  ListBuild({shortTable("a.bmp", kRed), Solid("b.bmp", kGreen, 8), shortTable("c.bmp", kBlue)},
            {1, 1, 1});
  EXPECT_EQ(palette.history, (std::vector<std::string>{"New palette at #1", "New palette at #2"}));
  EXPECT_EQ(ProbeErrors(Avi()), "");
  EXPECT_EQ(CentreColours(Avi()), (std::vector<Rgb>{kRed, kGreen, kBlue}));
}

TEST_F(BuildTest, CancelKeepsAValidShorterFileWithoutAudio) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  settings.InsertAudio = true;
  // This file does not exist, so trying the audio step would leave a message; the empty message
  // list at the end relies on that.
  settings.AudioFileName = dir.File("none.wav");
  int images = 0;
  ui.onProcessMessages = [&] {
    // Cancelling during the second image still lets that image be written, which is why two
    // samples are expected below and not one.
    if (++images == 3) session.BuildCancelled = true;  // the second written image
  };
  ListBuild({Solid("a.bmp", kRed), Solid("b.bmp", kGreen), Solid("c.bmp", kBlue)}, {1, 1, 1});
  EXPECT_TRUE(session.BuildCancelled);
  EXPECT_EQ(ProbeErrors(Avi()), "");
  EXPECT_EQ(SamplePositions(Avi()).size(), 2u);
  EXPECT_TRUE(ui.Messages().empty());  // no audio was tried
}

TEST_F(BuildTest, CompressorCodesBuildDecodableFilesAndUnknownCodesFallBack) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  struct Case {
    const char* code;
    const char* codec;
  } cases[] = {{"MJPG", "mjpeg"}, {"msvc", "msvideo1"}, {"ZZZZ", "rawvideo"}};
  for (const Case& c : cases) {
    ui.calls.clear();
    settings.UseCompressorCode = true;
    settings.CompressorCode = c.code;
    settings.FrameWidth = settings.FrameHeight = 0;
    ListBuild({Solid("a.bmp", kRed), Solid("b.bmp", kBlue)}, {2, 1});
    EXPECT_EQ(ProbeErrors(Avi()), "") << c.code;
    EXPECT_EQ(Probe(Avi(), "v:0", "codec_name"), c.codec) << c.code;
    auto colours = CentreColours(Avi());
    ASSERT_EQ(colours.size(), 2u) << c.code;
    // Lossy codecs shift the colours a little, so each channel may be off by up to 24.
    EXPECT_TRUE(Near(colours[0], kRed, 24) && Near(colours[1], kBlue, 24)) << c.code;
    if (std::string(c.code) == "ZZZZ") {
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to make stream compressed."});
    }
  }
}

// A compressor that refuses the frame size: the usual message, then the codec's reason to the
// diagnostics; the build goes on uncompressed. A code nobody knows has no reason to add.
TEST_F(BuildTest, ACodecsRefusalGoesToTheDiagnosticsAfterTheMessage) {
  REQUIRE_JUDGE("ffprobe");
  struct Recorder : platform::Diagnostics {
    platform::ScriptedServices* ui = nullptr;
    std::vector<std::string> reports;
    size_t messagesBefore = 0;
    void Report(const std::string& detail) override {
      reports.push_back(detail);
      // Messages and reports go to separate places, so the message count at the time of a report
      // is what shows their order.
      messagesBefore = ui->Messages().size();
    }
  } details;
  details.ui = &ui;
  platform::ScopedDiagnostics scope(details);
  std::vector<std::string> odd;
  for (const char* name : {"a.bmp", "b.bmp"}) {
    odd.push_back(dir.File(name));
    // Neither 17 nor 9 is a multiple of four, which is what makes the codec refuse these frames.
    testing_support::WriteBmp(odd.back(), 17, 9, 24, [](int, int) { return 0xff0000u; });
  }
  settings.UseCompressorCode = true;
  settings.CompressorCode = "cvid";
  ListBuild(odd, {1, 1});
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to make stream compressed."});
  ASSERT_EQ(details.reports.size(), 1u);
  EXPECT_EQ(details.messagesBefore, 1u);  // told after the message
  // Only the first line of the report is compared; text after it may vary.
  EXPECT_EQ(details.reports[0].substr(0, details.reports[0].find('\n')),
            "cinepak: width and height must be multiples of four (got 17x9)");
  EXPECT_EQ(Probe(Avi(), "v:0", "codec_name"), "rawvideo");
  EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "2");

  ui.calls.clear();
  settings.CompressorCode = "ZZZZ";
  settings.FrameWidth = settings.FrameHeight = 0;
  ListBuild(odd, {1, 1});
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to make stream compressed."});
  // Still the one report from the first build: the unknown code adds a message but no reason.
  EXPECT_EQ(details.reports.size(), 1u);
}

TEST_F(BuildTest, TextListBuildCountsNamesAndReportsOnlyAMissingLastLine) {
  REQUIRE_JUDGE("ffmpeg");
  std::string list = dir.File("list.txt");
  std::string a = Solid("a.bmp", kRed), b = Solid("b.bmp", kBlue);
  // Missing names stand first, in the middle and last, and line ends are mixed, CR LF and a bare
  // LF. Only found names are numbered, and only the missing z.bmp at the end is reported.
  testing_support::WriteFile(list, dir.File("x.bmp") + "\r\n" + a + "\n" + dir.File("y.bmp") +
                                       "\r\n" + b + "\r\n" + dir.File("z.bmp") + "\r\n");
  engine::BuildFromTextList(Avi(), list, Progress(), settings, dib, session);
  EXPECT_EQ(number.history, (std::vector<std::string>{"Adding #1", "Adding #2"}));
  EXPECT_FALSE(Contains(comment.history, "Can't find " + dir.File("y.bmp")));
  EXPECT_EQ(comment.Caption(), "Can't find " + dir.File("z.bmp"));
  EXPECT_EQ(SamplePositions(Avi()), (std::vector<int64_t>{0, 1}));

  engine::BuildFromTextList(Avi(), dir.File("nolist.txt"), Progress(), settings, dib, session);
  EXPECT_EQ(ui.Messages().back(), dir.File("nolist.txt") + " does not exist.");
  // The length has to be given because the third byte is zero, where a plain C string would end: 3
  // + 7 + 2 + 1 = 13 bytes.
  testing_support::WriteFile(list, std::string("\x01\xff\x00garbage\r\n\x1a", 13));
  engine::BuildFromTextList(Avi(), list, Progress(), settings, dib, session);
  EXPECT_EQ(ui.Messages().back(), "Unable to locate any image file that exits.");
}

TEST_F(BuildTest, SelectionBuildUsesTheSelectedEntriesInOrder) {
  REQUIRE_JUDGE("ffmpeg");
  std::vector<std::string> names = {Solid("a.bmp", kRed), dir.File("gone.bmp"),
                                    Solid("b.bmp", kGreen), Solid("c.bmp", kBlue)};
  engine::TIntegerList counts;
  for (int c : {1, 1, 3, 1}) counts.Append(c);
  // Selected entries count from 0 but are shown from 1: index 2, b.bmp, reads as image 3.
  engine::BuildFromSelection(Avi(), names, {1, 2, 3}, Progress(), counts, settings, dib, session);
  EXPECT_EQ(number.history, (std::vector<std::string>{"Adding Image:  3", "Adding Image:  4"}));
  // Progress is measured against the three selected entries. The missing one adds no step, so the
  // gauge ends at 66.
  EXPECT_EQ(gauge.history, (std::vector<int>{33, 66}));
  EXPECT_TRUE(Contains(comment.history, "Can't find " + dir.File("gone.bmp")));
  // Flip counts follow the entry's place in the full list: b.bmp takes counts[2] = 3, so c.bmp
  // starts at 3.
  EXPECT_EQ(SamplePositions(Avi()), (std::vector<int64_t>{0, 3}));

  ui.calls.clear();
  engine::BuildFromSelection(Avi(), names, {}, Progress(), counts, settings, dib, session);
  EXPECT_TRUE(session.BuildCancelled);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(BuildTest, WithoutConversionImagesKeepTheirOwnFormat) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  settings.ConvertFormat = false;
  // A depth unlike that of the pictures shows that it is ignored without conversion: the file
  // stays at 24 bits.
  settings.BitsPerPixel = 16;
  ListBuild({Solid("a.bmp", kRed, 24), Solid("b.bmp", kGreen, 24)}, {1, 1});
  EXPECT_EQ(Probe(Avi(), "v:0", "pix_fmt"), "bgr24");
  EXPECT_EQ(CentreColours(Avi()), (std::vector<Rgb>{kRed, kGreen}));
}

TEST_F(BuildTest, TheCompressionDialogDecidesOrCancelsAndIsNeverAskedBelow8Bits) {
  REQUIRE_JUDGE("ffprobe");
  platform::ScriptedSaveOptionsDialog dialog;
  platform::ScopedSaveOptionsDialog scope(dialog);
  settings.AskForCompression = true;
  int window = 0;
  // The address of a local int serves as a recognisable window handle, to be compared with the
  // owner the dialog recorded.
  settings.DialogOwner = reinterpret_cast<platform::Window*>(&window);
  std::vector<std::string> images = {Solid("a.bmp", kRed), Solid("b.bmp", kBlue)};

  dialog.Add({true, platform::mmioStringToFOURCC("MJPG"), 9000});
  ListBuild(images, {1, 1});
  EXPECT_EQ(Probe(Avi(), "v:0", "codec_name"), "mjpeg");
  EXPECT_FALSE(session.BuildCancelled);
  ASSERT_EQ(dialog.calls.size(), 1u);
  EXPECT_EQ(dialog.calls[0].owner, settings.DialogOwner);  // the dialog belongs to that window

  dialog.Add({false, 0, 0});  // the user cancels: no message, the build stops
  ListBuild(images, {1, 1});
  EXPECT_TRUE(session.BuildCancelled);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(dialog.calls.size(), 2u);

  settings.BitsPerPixel = 4;
  // No third answer is queued for the dialog; the call count staying at 2 shows that it was not
  // opened.
  ListBuild(images, {1, 1});
  EXPECT_EQ(dialog.calls.size(), 2u);  // 4-bit videos are never compressed
  EXPECT_EQ(Probe(Avi(), "v:0", "codec_name"), "rawvideo");
}
