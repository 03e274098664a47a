#include "app/batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "app/params_file.h"
#include "platform/base/text.h"
#include "support/test_support.h"

using app::TBatchActions;
using app::TBatchRun;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Restores the working folder a DIR option changed.
class KeepCwd {
 public:
  // The folder is read here, so the object has to exist before PrepareBatchRun handles a DIR
  // option.
  KeepCwd() : saved_(std::filesystem::current_path()) {}
  ~KeepCwd() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// Each call starts from a new run and reads no settings file, so a field no option touches shows
// the default of TBatchRun itself.
TBatchRun Scan(std::vector<std::string> args, const TBatchActions& actions = {}) {
  TBatchRun run;
  app::ScanOptions(args, run, actions);
  return run;
}

}  // namespace

// The file name is cut at its first dot, so clip.tar.gz becomes clip.AVI. A name part that already
// holds .avi stays whole, in whatever case, which is why movie.avi2 is kept.
TEST(FixAviName, ForcesTheExtensionOntoTheFileNamePartOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"movie", "movie.AVI"},
      {"movie.mpg", "movie.AVI"},
      {"out.mov", "out.AVI"},
      {"movie.avi2", "movie.avi2"},
      {"clip.tar.gz", "clip.AVI"},
      {"/home/me/a.b/out", "/home/me/a.b/out.AVI"},          // a dot in a folder is never cut
      {"/home/me/x.avi.d/out", "/home/me/x.avi.d/out.AVI"},  // nor does ".avi" there count
      {"/tmp/Film.Avi", "/tmp/Film.Avi"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::FixAviName(c.in), c.out) << c.in;
}

// QUALITY is clamped to 0..10000, and a value that is no number or too large for an int leaves
// 7500. BITS=12 keeps the depth of 16 with conversion on, while 0, abc and 4294967304 turn
// conversion off. That last value is 2^32 + 8, so cutting it to 32 bits would wrongly pass as
// BITS=8.
TEST(BatchScan, QualityAndBitsValues) {
  struct Case {
    const char* arg;
    int quality;
    int bits;
    bool convert;
  } cases[] = {
      {"QUALITY=20000", 10000, 16, true}, {"quality=-5", 0, 16, true},
      {"QUALITY=x", 7500, 16, true},      {"QUALITY=99999999999", 7500, 16, true},
      {"BITS=8", 7500, 8, true},          {"BITS=1", 7500, 1, true},
      {"BITS=4", 7500, 4, true},          {"bits=32", 7500, 32, true},
      {"BITS=24", 7500, 24, true},        {"BITS=16", 7500, 16, true},
      {"BITS=0", 7500, 16, false},        {"BITS=abc", 7500, 16, false},
      {"BITS=12", 7500, 16, true},        {"BITS=4294967304", 7500, 16, false},
      {"HELP=1", 7500, 16, true},  // matches nothing
  };
  for (const Case& c : cases) {
    TBatchRun run = Scan({c.arg});
    EXPECT_EQ(run.Settings.Quality, c.quality) << c.arg;
    EXPECT_EQ(run.Settings.BitsPerPixel, c.bits) << c.arg;
    EXPECT_EQ(run.Settings.ConvertFormat, c.convert) << c.arg;
  }
}

TEST(BatchScan, CompressorOptions) {
  TBatchActions actions;
  std::vector<std::string> asked;
  // Stands in for the compressor catalogue: it knows one code and logs every request, so the test
  // sees which values were looked up at all.
  actions.FindCompressor = [&](const std::string& code) -> std::optional<std::string> {
    asked.push_back(code);
    if (platform::EqualsNoCase(code, "MSVC")) return "MSVC";
    return std::nullopt;
  };
  TBatchRun run = Scan({"COMPRESSOR=msvc"}, actions);
  EXPECT_TRUE(run.Settings.UseCompressorCode);
  EXPECT_EQ(run.Settings.CompressorCode, "MSVC");  // as the catalogue spells it

  // The log still holds msvc from the first scan. WXYZ is looked up and not found, while abc and
  // toolong are dropped before the lookup.
  run = Scan({"COMPRESSOR=abc", "COMPRESSOR=WXYZ", "COMPRESSOR=toolong"}, actions);
  EXPECT_FALSE(run.Settings.UseCompressorCode);
  EXPECT_EQ(asked, (std::vector<std::string>{"msvc", "WXYZ"}));  // only four-letter values

  // Cleared first so that the check below proves "?" set it. The run is reused, as ScanOptions
  // changes the run it is given.
  run.Settings.AskForCompression = false;
  app::ScanOptions({"COMPRESSOR=?", "COMPRESSOR=MSVC"}, run, actions);
  EXPECT_TRUE(run.Settings.AskForCompression);  // both switches on
  EXPECT_TRUE(run.Settings.UseCompressorCode);
}

TEST(BatchScan, KeywordsAreCarriedOutInOrder) {
  TBatchActions actions;
  std::vector<std::string> done;
  actions.WriteParams = [&](bool open) { done.push_back(open ? "showhelp" : "help"); };
  actions.WriteCompressors = [&](bool open) { done.push_back(open ? "showcodecs" : "codecs"); };
  // Eight arguments give six entries: "?" and "/?" count as showhelp, and HELPX and HELP=1 trigger
  // nothing.
  Scan({"help", "?", "/?", "ShowHelp", "Compressors", "SHOWCOMPRESSORS", "HELPX", "HELP=1"},
       actions);
  EXPECT_EQ(done, (std::vector<std::string>{"help", "showhelp", "showhelp", "showhelp", "codecs",
                                            "showcodecs"}));
}

TEST(BatchRun, NamesSettingsAndDirFromOneCommandLine) {
  // Declared first, so it is destroyed last, after the profile and the temporary folder object.
  KeepCwd keep;
  TempDir dir;
  std::string images = dir.File("Images.Dir");  // mixed case must survive
  std::filesystem::create_directory(images);
  WriteFile(dir.File("list.lst"), "");
  // FPS is given in hexadecimal: 0x1E is 1 * 16 + 14 = 30, the rate expected below.
  WriteFile(dir.File("Reelsmith.ini"),
            "[Application]\nFPS=0x1E\nSpawn=0\n[AVI]\nCompress=1\nKeyFrames=0\n"
            "InsertAudioFile=1\nAudioFileName=/m/a.wav\nWriteColorPalettes=0\n");
  platform::Profile profile(dir.File("Reelsmith.ini"));

  TBatchRun run = app::PrepareBatchRun(
      {"QUALITY=20000", "BITS=8", "DIR=" + images, dir.File("list.lst"), dir.File("out")}, profile,
      {});
  EXPECT_EQ(run.ListFile, dir.File("list.lst"));
  EXPECT_EQ(run.AviName, dir.File("out.AVI"));
  EXPECT_EQ(run.Settings.Quality, 10000);
  EXPECT_EQ(run.Settings.BitsPerPixel, 8);
  EXPECT_TRUE(run.Settings.ConvertFormat);
  EXPECT_EQ(std::filesystem::current_path().string(), images);
  EXPECT_EQ(run.Settings.FramesPerSecond, 30);
  EXPECT_FALSE(run.AutoPlay);
  EXPECT_TRUE(run.Settings.AskForCompression);
  EXPECT_FALSE(run.Settings.KeyFrames);
  EXPECT_FALSE(run.Settings.WritePaletteChanges);
  EXPECT_TRUE(run.Settings.InsertAudio);
  EXPECT_EQ(run.Settings.AudioFileName, "/m/a.wav");
  // Compress=1 in the file only asks for the compressor question; using a code outright takes a
  // COMPRESSOR option.
  EXPECT_FALSE(run.Settings.UseCompressorCode);
  EXPECT_EQ(run.Settings.CompressorCode, "MSVC");
}

TEST(BatchRun, DefaultsWithoutSettingsFileAndMissingListOrDir) {
  KeepCwd keep;
  TempDir dir;
  auto before = std::filesystem::current_path();
  platform::Profile none(dir.File("none.ini"));
  WriteFile(dir.File("l.lst"), "");
  TBatchRun run = app::PrepareBatchRun({dir.File("l.lst"), "clip.mpg"}, none, {});
  EXPECT_EQ(run.AviName, "clip.AVI");
  EXPECT_EQ(run.Settings.FramesPerSecond, 15);
  EXPECT_EQ(run.Settings.BitsPerPixel, 24);  // batch builds are true colour by default
  EXPECT_TRUE(run.Settings.ConvertFormat);
  EXPECT_FALSE(run.Settings.AskForCompression);
  EXPECT_TRUE(run.Settings.WritePaletteChanges && run.Settings.KeyFrames);
  EXPECT_FALSE(run.Settings.InsertAudio);
  EXPECT_TRUE(run.AutoPlay);

  // A DIR that does not exist leaves the working folder alone, and the refusal names only the
  // missing list file.
  run = app::PrepareBatchRun({"DIR=" + dir.File("nope"), dir.File("missing.lst"), "out"}, none, {});
  EXPECT_FALSE(run.HaveNames());
  EXPECT_EQ(run.Refusal, dir.File("missing.lst") + " does not exist.");
  EXPECT_EQ(std::filesystem::current_path(), before);
  // A single name is not enough to build, but it gives no refusal text, unlike a list file that is
  // missing.
  run = app::PrepareBatchRun({"out"}, none, {});
  EXPECT_FALSE(run.HaveNames());
  EXPECT_EQ(run.Refusal, "");
}

// Keywords and options count wherever they stand; the two other parameters are the names.
TEST(BatchRun, TheNamesAreTheParametersThatAreNeitherKeywordNorOption) {
  KeepCwd keep;
  TempDir dir;
  std::filesystem::current_path(dir.Path());
  WriteFile("l.lst", "");
  WriteFile("a=b.lst", "");
  platform::Profile none(dir.File("none.ini"));
  const struct {
    std::vector<std::string> args;
    const char* list;  // "" when nothing is built
    const char* avi;
    int bits;
    const char* refusal;
  } cases[] = {
      {{"l.lst", "out", "BITS=4"}, "l.lst", "out.AVI", 4, ""},
      {{"l.lst", "bits=1", "out", "HELP"}, "l.lst", "out.AVI", 1, ""},
      {{"--", "l.lst", "out"}, "l.lst", "out.AVI", 24, ""},
      {{"./a=b.lst", "./c=d"}, "./a=b.lst", "./c=d.AVI", 24, ""},
      {{"a=b.lst", "out"}, "", "", 16, ""},  // an option named "a", and one name
      {{"l.lst", "BITS=4"}, "", "", 4, ""},
      {{"l.lst", "x", "out"},
       "",
       "",
       16,
       "More than two file names: \"l.lst\", \"x\", \"out\".\nGive the list file and the AVI file "
       "to write; keywords and options may stand anywhere."},
      {{"out", "none.lst", "BITS=4"}, "", "", 4, "out does not exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const TBatchRun run = app::PrepareBatchRun(c.args, none, {});
    EXPECT_EQ(run.ListFile, c.list);
    EXPECT_EQ(run.AviName, c.avi);
    EXPECT_EQ(run.Settings.BitsPerPixel, c.bits);
    EXPECT_EQ(run.Refusal, c.refusal);
  }
}
