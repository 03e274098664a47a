#include "engine/main_settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "image/dib_object.h"
#include "platform/profile/profile.h"
#include "support/scripted_services.h"
#include "support/test_support.h"

using engine::TMainSettings;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// What a save of a fresh record puts into a file that did not exist.
const char* const kDefaultFile =
    "[AVIListWnd]\nLeft=0\nTop=0\nWidth=600\nHeight=450\n"
    "[Application]\nShowHints=1\nShowFiles=1\nShowFrames=1\nShowColorDisplay=1\n"
    "ShowAVIOptions=1\nSpawn=1\nWarnings=1\nSounds=1\nFPS=15\nTempFileExt=.BMP\n"
    "FitLargeImages=0\nShowFullPaths=0\n"
    "[Views]\nFramesLeft=1\n"
    "[AVI]\nWriteColorPalettes=1\nCompress=0\nKeyFrames=1\nInsertAudioFile=0\n"
    "AskForAudioFile=0\nAudioFileName=\nAutoSaveAVIFile=0\nAutoSaveAVIName=\n"
    "AutoInsertAudioFile=0\n"
    "[SaveDialog]\nLastFileName=*.AVI\n"
    "[JPEGDecoding]\nFast=1\nGrayScale=0\nNoSmooth=0\nOnePass=0\nQuantize=1\nColors=256\n"
    "SelectIDCT=1\nDCTSlow=0\nDCTFast=1\nDCTFloat=0\nDither=1\nDitherFS=0\nDitherNone=1\n"
    "DitherOrdered=0\n"
    "[JPEGEncoding]\nBaseLine=0\nGrayScale=0\nOptimize=1\nProgressive=0\nSmooth=0\n"
    "SmoothFactor=20\nQuality=100\nSelectIDCT=1\nDCTSlow=0\nDCTFast=1\nDCTFloat=0\n";

// The profile is a temporary that is gone after the Load call, so everything the tests look at
// later has to be in the record itself. A missing file is no error and leaves the defaults.
TMainSettings LoadedFrom(const std::string& path) {
  TMainSettings s;
  s.Load(platform::Profile(path));
  return s;
}

// Opens the file anew, so keys already in it are merged with the saved ones. The profile is still
// alive when the file is read, so Save must have written everything by the time it returns.
std::string SavedText(const TMainSettings& s, const std::string& path) {
  platform::Profile profile(path);
  EXPECT_TRUE(s.Save(profile));
  return ReadFile(path);
}

}  // namespace

TEST(MainSettings, WithoutAFileEverythingHasItsDefaultAndASaveWritesThemInOrder) {
  TempDir dir;
  const TMainSettings s = LoadedFrom(dir.File("Reelsmith.ini"));
  EXPECT_EQ(s.Width, 600);
  EXPECT_EQ(s.Height, 450);
  EXPECT_TRUE(s.ShowHints && s.ShowFiles && s.ShowFrames && s.ShowColorDisplay &&
              s.ShowAVIOptions && s.Spawn && s.Warnings && s.Sounds && s.FramesLeft);
  EXPECT_EQ(s.FPS, 15);
  EXPECT_TRUE(s.WriteColorPalettes && s.KeyFrames);
  EXPECT_FALSE(s.Compress || s.InsertAudioFile || s.AskForAudioFile || s.AutoSaveAVIFile ||
               s.AutoInsertAudioFile || s.FitLargeImages);
  // Both names come from the one key LastFileName and thus share its default.
  EXPECT_EQ(s.LastOpenName, "*.AVI");
  EXPECT_EQ(s.LastSaveName, "*.AVI");
  EXPECT_EQ(s.TempFileExt, ".BMP");
  EXPECT_EQ(s.JPEG.JPEGEncodeSettings.Quality, 100);

  // Compares the whole text, so a new, renamed or moved key has to be entered in kDefaultFile as
  // well.
  EXPECT_EQ(SavedText(s, dir.File("Reelsmith.ini")), kDefaultFile);
}

TEST(MainSettings, ValuesFromTheFileAndWhatTheyBecome) {
  struct Case {
    const char* file;  // the settings file's text
    std::function<bool(const TMainSettings&)> holds;
    const char* written;  // a line the next save writes; "" for none to check
  };
  using S = const TMainSettings&;
  const Case cases[] = {
      {"[Application]\nFPS=0x1E\n", [](S s) { return s.FPS == 30; }, "FPS=30\n"},
      {"[Application]\nFPS=0X0a\n", [](S s) { return s.FPS == 10; }, "FPS=10\n"},
      {"[Application]\nFPS=abc\n", [](S s) { return s.FPS == 15; }, "FPS=15\n"},
      {"[Application]\nFPS=0x\n", [](S s) { return s.FPS == 15; }, ""},
      {"[Application]\nFPS=20000\n", [](S s) { return s.FPS == 10000; }, "FPS=10000\n"},
      {"[Application]\nFPS=0\n", [](S s) { return s.FPS == 1; }, "FPS=1\n"},
      {"[Application]\nFPS=-7\n", [](S s) { return s.FPS == 1; }, ""},
      {"[application]\nfps = 25 \n", [](S s) { return s.FPS == 25; }, ""},
      {"[Views]\nFramesLeft=0\n", [](S s) { return !s.FramesLeft; }, "FramesLeft=0\n"},
      {"[Views]\nFramesLeft=2\n", [](S s) { return s.FramesLeft; }, "FramesLeft=1\n"},
      {"[Views]\nFramesLeft=left\n", [](S s) { return s.FramesLeft; }, ""},
      {"[Application]\nShowHints=0\nSounds=junk\n", [](S s) { return !s.ShowHints && s.Sounds; },
       "ShowHints=0\n"},
      {"[AVIListWnd]\nLeft=-40\nWidth=800\nHeight=0x258\n",
       [](S s) { return s.Left == -40 && s.Width == 800 && s.Height == 600; }, "Height=600\n"},
      {"[AVIListWnd]\nWidth=0\nHeight=99999\n",
       [](S s) { return s.Width == 600 && s.Height == 450; }, "Width=600\n"},
      {"[SaveDialog]\nLastFileName=/video/a b.avi\n",
       [](S s) { return s.LastOpenName == "/video/a b.avi" && s.LastSaveName == s.LastOpenName; },
       "LastFileName=/video/a b.avi\n"},
      {"[SaveDialog]\nLastFileName=\n",
       [](S s) { return s.LastOpenName.empty() && s.LastSaveName.empty(); }, ""},
      {"[Application]\nTempFileExt=.jpg\n", [](S s) { return s.TempFileExt == ".jpg"; },
       "TempFileExt=.jpg\n"},
      {"[Application]\nTempFileExt=.JPG\n", [](S s) { return s.TempFileExt == ".JPG"; }, ""},
      {"[Application]\nTempFileExt=/../../x.sh\n", [](S s) { return s.TempFileExt == ".BMP"; },
       "TempFileExt=.BMP\n"},
      {"[Application]\nTempFileExt=.GIF\n", [](S s) { return s.TempFileExt == ".BMP"; }, ""},
      {"[Application]\nFitLargeImages=1\n", [](S s) { return s.FitLargeImages; },
       "FitLargeImages=1\n"},
      {"[Application]\nShowFullPaths=1\n", [](S s) { return s.ShowFullPaths; },
       "ShowFullPaths=1\n"},
      {"[AVI]\nCompress=1\nKeyFrames=0\nInsertAudioFile=1\nAudioFileName=/m/a.wav\n"
       "AutoSaveAVIFile=1\nAutoSaveAVIName=/v/out.avi\nAskForAudioFile=1\n"
       "AutoInsertAudioFile=1\nWriteColorPalettes=0\n",
       [](S s) {
         return s.Compress && !s.KeyFrames && s.InsertAudioFile && s.AudioFileName == "/m/a.wav" &&
                s.AutoSaveAVIFile && s.AutoSaveAVIName == "/v/out.avi" && s.AskForAudioFile &&
                s.AutoInsertAudioFile && !s.WriteColorPalettes;
       },
       "AutoSaveAVIName=/v/out.avi\n"},
      {"[JPEGEncoding]\nQuality=0x32\n[JPEGDecoding]\nColors=abc\n",
       [](S s) {
         return s.JPEG.JPEGEncodeSettings.Quality == 50 && s.JPEG.JPEGDecodeSettings.Colors == 256;
       },
       "Quality=50\n"},
      // The first of two equal keys counts; keys of the wrong section do not.
      {"[Application]\nFPS=20\nFPS=40\n[AVI]\nFPS=50\n", [](S s) { return s.FPS == 20; }, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("Reelsmith.ini");
    WriteFile(path, c.file);
    const TMainSettings s = LoadedFrom(path);
    EXPECT_TRUE(c.holds(s)) << c.file;
    const std::string text = SavedText(s, path);
    EXPECT_NE(text.find(c.written), std::string::npos) << c.file << "\n" << text;
  }
}

TEST(MainSettings, EveryValueComesBackAndForeignKeysStay) {
  TempDir dir;
  const std::string path = dir.File("Reelsmith.ini");
  // Another program's section, keys nobody knows, a line of binary garbage and a comment.
  const std::string foreign =
      "; kept\n[Reelpack]\nReplaceAudio=1\n[Application]\nUnknownKey=xyz\n\x01\xfe garbage\n";
  WriteFile(path, foreign);

  TMainSettings a;
  a.Left = 12;
  a.Top = -3;
  a.Width = 1024;
  a.Height = 700;
  a.ShowHints = a.ShowFiles = a.ShowFrames = a.ShowColorDisplay = a.ShowAVIOptions = false;
  a.Spawn = a.Warnings = a.Sounds = false;
  a.FPS = 10000;
  a.FramesLeft = false;
  a.WriteColorPalettes = a.KeyFrames = false;
  a.Compress = a.InsertAudioFile = a.AskForAudioFile = a.AutoSaveAVIFile = true;
  a.AutoInsertAudioFile = true;
  a.AudioFileName = "/music/song one.wav";
  a.AutoSaveAVIName = "/video/fixed.avi";
  a.LastOpenName = "/pictures/list.lst";
  a.LastSaveName = "/video/last saved.avi";
  a.JPEG.JPEGDecodeSettings.GrayScale = true;
  a.JPEG.JPEGEncodeSettings.SmoothFactor = 70;
  a.TempFileExt = ".jpg";
  a.FitLargeImages = true;
  a.ShowFullPaths = true;
  const std::string first = SavedText(a, path);
  EXPECT_EQ(first.rfind("; kept\n[Reelpack]\nReplaceAudio=1\n[Application]\nUnknownKey=xyz\n", 0),
            0u)
      << first;
  EXPECT_NE(first.find("\x01\xfe garbage\n"), std::string::npos);

  const TMainSettings b = LoadedFrom(path);
  EXPECT_EQ(b.Left, 12);
  EXPECT_EQ(b.Width, 1024);
  EXPECT_FALSE(b.ShowHints || b.ShowAVIOptions || b.Sounds || b.FramesLeft || b.KeyFrames);
  EXPECT_TRUE(b.Compress && b.AutoInsertAudioFile && b.FitLargeImages && b.ShowFullPaths);
  EXPECT_EQ(b.FPS, 10000);
  EXPECT_EQ(b.AudioFileName, "/music/song one.wav");
  // One key holds both names: the save dialog's.
  EXPECT_EQ(b.LastOpenName, "/video/last saved.avi");
  EXPECT_EQ(b.LastSaveName, "/video/last saved.avi");
  EXPECT_TRUE(b.JPEG.JPEGDecodeSettings.GrayScale);
  EXPECT_EQ(b.JPEG.JPEGEncodeSettings.SmoothFactor, 70);
  EXPECT_EQ(b.TempFileExt, ".jpg");

  // Saving what was read changes nothing: every key came back as it went.
  EXPECT_EQ(SavedText(b, path), first);
}

// The folder part of the path is an ordinary file, so the settings file cannot be created there.
TEST(MainSettings, AnUnwritableFileIsReportedOnce) {
  TempDir dir;
  WriteFile(dir.File("plain"), "a file, not a folder");
  const std::string path = dir.File("plain/Reelsmith.ini");
  // Has to be installed before the save, since the message goes to the services in place at that
  // moment.
  platform::ScriptedServices services;
  platform::ScopedServices scope(services);
  int reporterCalls = 0;
  // This reporter belongs to the profile and is counted to show that Save gives the one message
  // itself.
  platform::Profile profile(path, [&](const std::string&) { ++reporterCalls; });

  EXPECT_FALSE(TMainSettings{}.Save(profile));
  EXPECT_EQ(services.Messages(), std::vector<std::string>{"Unable to write to " + path});
  EXPECT_EQ(reporterCalls, 0);  // not shown a second time through the profile's own reporter
}

TEST(MainSettings, TheBuildAndTheDialogsTakeTheirPart) {
  TMainSettings s;
  s.WriteColorPalettes = false;
  s.Compress = true;
  s.KeyFrames = false;
  s.InsertAudioFile = true;
  s.AudioFileName = "/a.wav";
  s.FPS = 40;
  engine::TBuildSettings build;
  // Neither of these two is taken from the record: after ApplyTo the rate is still 7, not the 40
  // above, and the compressor code is untouched.
  build.FramesPerSecond = 7;
  build.CompressorCode = "MJPG";
  s.ApplyTo(build);
  EXPECT_FALSE(build.WritePaletteChanges || build.KeyFrames);
  EXPECT_TRUE(build.AskForCompression && build.InsertAudio);
  EXPECT_EQ(build.AudioFileName, "/a.wav");
  EXPECT_EQ(build.FramesPerSecond, 7);  // the rate box's, given at each build
  EXPECT_EQ(build.CompressorCode, "MJPG");

  build.AskForCompression = false;
  build.WritePaletteChanges = true;
  build.AudioFileName = "/b.wav";
  // The way back leaves out the rate too, so FPS stays 40 although the build holds 7.
  s.TakeFrom(build);
  EXPECT_FALSE(s.Compress);
  EXPECT_TRUE(s.WriteColorPalettes);
  EXPECT_EQ(s.AudioFileName, "/b.wav");
  EXPECT_EQ(s.FPS, 40);

  image::TSharedDialogs dialogs;
  s.LastOpenName = "/o.lst";
  s.LastSaveName = "/s.avi";
  s.Warnings = false;
  // Starts as the opposite of Warnings, so the false expected below can only come from ApplyTo.
  // The prompt then follows Warnings in both directions.
  dialogs.SaveDialogOverwritePrompt = true;
  s.ApplyTo(dialogs);
  EXPECT_EQ(dialogs.LastOpenName, "/o.lst");
  EXPECT_EQ(dialogs.LastSaveName, "/s.avi");
  EXPECT_FALSE(dialogs.SaveDialogOverwritePrompt);
  s.Warnings = true;
  s.ApplyTo(dialogs);
  EXPECT_TRUE(dialogs.SaveDialogOverwritePrompt);
  dialogs.LastSaveName = "/later.avi";
  // Copies both names back. LastOpenName is still "/o.lst" because ApplyTo gave it to the dialogs
  // earlier; without that call the dialogs' own value would replace it.
  s.TakeFrom(dialogs);
  EXPECT_EQ(s.LastSaveName, "/later.avi");
  EXPECT_EQ(s.LastOpenName, "/o.lst");
}
