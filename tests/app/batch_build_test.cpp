// Batch builds through the program itself, judged by ffprobe and ffmpeg.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/batch_build.h"
#include "image/jpeg.h"
#include "platform/base/text.h"
#include "support/media_judge.h"
#include "support/png_kinds.h"
#include "support/program_run.h"
#include "support/test_support.h"

using testing_support::Probe;
using testing_support::ProbeErrors;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class BatchBuild : public testing_support::ProgramRun {
 protected:
  std::string Image(const std::string& name, uint32_t colour, int w = 32, int h = 24) {
    std::string path = dir.File(name);
    testing_support::WriteBmp(path, w, h, 24, [&](int x, int) { return x < w / 2 ? colour : 0; });
    return path;
  }
  std::string List(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += n + "\n";
    WriteFile(dir.File("list.lst"), text);
    return dir.File("list.lst");
  }
};

}  // namespace

TEST_F(BatchBuild, BuildsTheListIntoAnAviWithTheOptionsGiven) {
  REQUIRE_JUDGE("ffprobe");
  std::string list =
      List({Image("a.bmp", 0xff0000), dir.File("missing.bmp"), Image("b.bmp", 0x0000ff)});
  std::string err;
  ASSERT_EQ(Run({"BITS=32", list, dir.File("movie.mpg")}, &err), 0) << err;
  std::string avi = dir.File("movie.AVI");
  EXPECT_EQ(ProbeErrors(avi), "");
  EXPECT_EQ(Probe(avi, "v:0", "nb_frames"), "2");
  EXPECT_EQ(Probe(avi, "v:0", "pix_fmt"), "bgra");  // ffmpeg's name for 32-bit BI_RGB
  EXPECT_NE(err.find("Building movie.AVI"), std::string::npos) << err;
  EXPECT_NE(err.find("Adding #2"), std::string::npos) << err;

  ASSERT_EQ(Run({"COMPRESSOR=mjpg", "QUALITY=9000", list, dir.File("mj")}, &err), 0) << err;
  EXPECT_EQ(Probe(dir.File("mj.AVI"), "v:0", "codec_name"), "mjpeg");
  ASSERT_EQ(Run({"COMPRESSOR=msvc", list, dir.File("ms")}, &err), 0) << err;
  EXPECT_EQ(Probe(dir.File("ms.AVI"), "v:0", "codec_name"), "msvideo1");
  EXPECT_EQ(ProbeErrors(dir.File("ms.AVI")), "");
}

TEST_F(BatchBuild, FailuresGiveStatusOneAndTheirMessages) {
  std::string list = List({Image("a.bmp", 0xff0000)});
  std::string err;
  EXPECT_EQ(Run({list, dir.File("no/such/folder/out")}, &err), 1);
  EXPECT_NE(err.find("Unable To Open " + dir.File("no/such/folder/out.AVI")), std::string::npos)
      << err;
  WriteFile(dir.File("garbage.lst"), std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
  EXPECT_EQ(Run({dir.File("garbage.lst"), dir.File("g")}, &err), 1);
  EXPECT_NE(err.find("Unable to locate any image file that exits."), std::string::npos) << err;
}

// Options after the names are options: the file has their depth and compressor.
TEST_F(BatchBuild, OptionsAfterTheNamesStillCount) {
  REQUIRE_JUDGE("ffprobe");
  std::string list = List({Image("a.bmp", 0xff0000), Image("b.bmp", 0x0000ff)});
  std::string err;
  ASSERT_EQ(Run({list, dir.File("out"), "BITS=8"}, &err), 0) << err;
  EXPECT_EQ(Probe(dir.File("out.AVI"), "v:0", "pix_fmt,nb_frames"), "pal8\n2");
  ASSERT_EQ(Run({list, "COMPRESSOR=MJPG", dir.File("mj")}, &err), 0) << err;
  EXPECT_EQ(Probe(dir.File("mj.AVI"), "v:0", "codec_name"), "mjpeg");
}

// Names that cannot be built, or more than two: a message, status 1 and no file. Fewer than two
// names (keywords and options aside) leave the run a silent success.
TEST_F(BatchBuild, NamesThatCannotBeBuiltAreRefusedWithStatusOne) {
  std::string list = List({Image("a.bmp", 0xff0000)});
  std::filesystem::create_directory(dir.File("out"));
  std::filesystem::create_directory(dir.File("images"));
  WriteFile(dir.File("images/rel.lst"), dir.File("a.bmp") + "\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the whole of standard error
  } cases[] = {
      {{dir.File("none.lst"), dir.File("n")}, 1, dir.File("none.lst") + " does not exist.\n"},
      {{"BITS=4", "none.lst", "n.avi"}, 1, "none.lst does not exist.\n"},
      // The list is looked for before DIR= changes folder; the message says so.
      {{"DIR=" + dir.File("images"), "rel.lst", "n"},
       1,
       "rel.lst does not exist.\n"
       "The list file is looked for in the folder the program was started in; DIR= changes "
       "folder only after that.\n"},
      {{list, ""},
       1,
       "No AVI file name in \"\": the last parameter names the AVI file to write.\n"},
      {{list, dir.File("out/")},
       1,
       "No AVI file name in \"" + dir.File("out/") +
           "\": the last parameter names the AVI file to write.\n"},
      {{list, "."},
       1,
       "No AVI file name in \".\": the last parameter names the AVI file to write.\n"},
      {{list, "x", "n", "BITS=4"},
       1,
       "More than two file names: \"" + list +
           "\", \"x\", \"n\".\nGive the list file and the AVI file to write; keywords and "
           "options may stand anywhere.\n"},
      {{"none.lst", "QUALITY=5"}, 0, ""},
      {{"BITS=4", "none.avi"}, 0, ""},
      {{"none.lst"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::string err;
    EXPECT_EQ(Run(c.args, &err), c.status);
    EXPECT_EQ(err, c.err);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
      EXPECT_FALSE(platform::UpperCase(entry.path().filename().string()).ends_with(".AVI"))
          << entry.path();
  }
}

// Nobody can answer the compression dialog without a display or a terminal: the run says how to
// choose a compressor instead and ends as a cancelled dialog ends it, leaving no file.
TEST_F(BatchBuild, AskingForACompressorWithNobodyToAskSaysHowToChooseOne) {
  std::string list = List({Image("a.bmp", 0xff0000), Image("b.bmp", 0x0000ff)});
  struct Case {
    const char* settings;
    std::vector<std::string> options;
    bool settingsAsk;  // the settings file asks for it, so a code alone does not help
  } cases[] = {
      {"", {"COMPRESSOR=?"}, false},
      {"[AVI]\nCompress=1\n", {"COMPRESSOR=MSVC"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteFile(dir.File("config/Reelsmith.ini"), c.settings);
    std::vector<std::string> args = c.options;
    args.push_back(list);
    args.push_back(dir.File("ask"));
    std::string err;
    EXPECT_EQ(Run(args, &err), 1);
    std::string expected =
        "There is no way to ask for a compressor here: no terminal to answer on.\n"
        "Choose one with COMPRESSOR=CODE instead (COMPRESSORS writes the codes to CODECS.TXT).\n";
    if (c.settingsAsk)
      expected += "The settings file asks every time: set Compress=0 under [AVI] in " +
                  dir.File("config/Reelsmith.ini") + ".\n";
    EXPECT_EQ(err, expected);
    EXPECT_FALSE(std::filesystem::exists(dir.File("ask.AVI")));
  }
}

// A compressor that refuses the pictures' size: the message as always, then libav's reason on
// lines of their own, and the build goes on uncompressed. Codecs that open say nothing at all:
// their runs print exactly what an uncompressed run prints.
TEST_F(BatchBuild, ACodecsRefusalIsExplainedAfterTheMessageAndLibavSaysNothingElse) {
  REQUIRE_JUDGE("ffprobe");
  std::string list = List({Image("a.bmp", 0xff0000, 17, 9), Image("b.bmp", 0x00ff00, 17, 9)});
  std::string plain, err;
  ASSERT_EQ(Run({list, dir.File("out")}, &plain), 0) << plain;
  ASSERT_NE(plain.find("Adding #2"), std::string::npos) << plain;

  ASSERT_EQ(Run({"COMPRESSOR=cvid", list, dir.File("out")}, &err), 0) << err;
  EXPECT_EQ(err,
            "Unable to make stream compressed.\n"
            "  cinepak: width and height must be multiples of four (got 17x9)\n"
            "  cinepak: could not open the encoder: Invalid argument\n" +
                plain);
  EXPECT_EQ(Probe(dir.File("out.AVI"), "v:0", "codec_name"), "rawvideo");

  // x264 talks much at libav's default level; MJPG's converter warns of its pixel format. The
  // file sizes shown differ by codec.
  auto withoutSizes = [](const std::string& text) {
    std::string kept;
    for (size_t pos = 0, end; pos < text.size(); pos = end + 1) {
      end = std::min(text.find('\n', pos), text.size());
      if (text.compare(pos, 11, "File Size: ") != 0) kept += text.substr(pos, end - pos) + "\n";
    }
    return kept;
  };
  std::string even = List({Image("c.bmp", 0xff0000, 32, 24), Image("d.bmp", 0x0000ff, 32, 24)});
  ASSERT_EQ(Run({even, dir.File("out")}, &plain), 0) << plain;
  ASSERT_NE(withoutSizes(plain), plain);
  for (const char* code : {"MJPG", "FMP4", "H264"}) {
    ASSERT_EQ(Run({std::string("COMPRESSOR=") + code, even, dir.File("out")}, &err), 0) << err;
    EXPECT_EQ(withoutSizes(err), withoutSizes(plain)) << code;
    EXPECT_NE(Probe(dir.File("out.AVI"), "v:0", "codec_name"), "rawvideo") << code;
  }
}

// BITS=0 takes the first image's format; a later image of another size or depth is brought to
// it, so ffmpeg decodes the whole file.
TEST_F(BatchBuild, BitsZeroBringsEveryImageToTheFirstOnesFormat) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  auto bmp = [&](const std::string& name, int w, int h, int bits) {
    std::string path = dir.File(name);
    std::vector<testing_support::Rgb> table;
    if (bits <= 8) table.assign(static_cast<size_t>(1) << bits, {0, 128, 255});
    testing_support::WriteBmp(
        path, w, h, bits, [](int x, int) { return x % 2 ? 0x00ff00u : 0u; }, table);
    return path;
  };
  struct Case {
    const char* what;
    std::vector<std::string> images;
  } cases[] = {
      {"sizes", {bmp("big.bmp", 320, 240, 24), bmp("small.bmp", 200, 150, 24)}},
      {"depths", {bmp("true.bmp", 320, 240, 24), bmp("palette.bmp", 320, 240, 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    ASSERT_EQ(Run({"BITS=0", List(c.images), dir.File("out")}, &err), 0) << err;
    const std::string avi = dir.File("out.AVI");
    EXPECT_EQ(testing_support::DecodeErrors(avi), "");
    EXPECT_EQ(Probe(avi, "v:0", "width,height,pix_fmt,nb_frames"), "320\n240\nbgr24\n2");
  }
}

// A build that fails before its first frame leaves no AVI, also where an older one stood.
TEST_F(BatchBuild, InitializationFailedLeavesNoAvi) {
  const std::string four = dir.File("four.bmp");
  testing_support::WriteBmp(
      four, 32, 24, 4, [](int, int) { return 1u; }, std::vector<testing_support::Rgb>(16));
  const std::string avi = dir.File("out.AVI");
  WriteFile(avi, "an older file");
  std::string err;
  // A 4-bit stream taken as loaded, which MJPG does not accept.
  EXPECT_EQ(Run({"BITS=0", "COMPRESSOR=MJPG", List({four}), dir.File("out")}, &err), 1);
  EXPECT_NE(err.find("Initialization failed."), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(avi));
}

TEST_F(BatchBuild, ShowCompressorsWritesTheListAndOpensIt) {
  TempDir bin;
  std::string exe = bin.File("reelsmith");
  std::filesystem::copy_file(REELSMITH_EXE, exe);
  // A stand-in for the desktop's opener that notes what it was asked to open.
  WriteFile(bin.File("xdg-open"),
            "#!/bin/sh\nprintf '%s' \"$1\" > \"" + bin.File("opened") + "\"\n");
  std::filesystem::permissions(bin.File("xdg-open"), std::filesystem::perms::owner_all);
  std::vector<std::string> e = env;
  e.push_back("PATH=" + bin.Path() + ":" + getenv("PATH"));
  ASSERT_EQ(RunProgram({exe, "showcompressors", "COMPRESSOR=abc", "COMPRESSOR=QQQQ"}, nullptr,
                       nullptr, dir.Path(), e),
            0);
  EXPECT_EQ(ReadFile(bin.File("opened")), bin.File("CODECS.TXT"));
  EXPECT_NE(ReadFile(bin.File("CODECS.TXT")).find("compressor=MSVC"), std::string::npos);
}

// A build long enough to stop in the middle: 4-bit frames of noise take a palette search each.
class StoppedBuild : public BatchBuild {
 protected:
  StoppedBuild() {
    std::filesystem::create_directory(tmp);
    for (auto& e : env)
      if (e.rfind("TMPDIR=", 0) == 0) e = "TMPDIR=" + tmp;
    uint32_t seed = 1;
    testing_support::WriteBmp(dir.File("noise.bmp"), 640, 480, 24, [&](int, int) {
      seed = seed * 1664525 + 1013904223;
      return seed >> 8;
    });
    List(std::vector<std::string>(kFrames, dir.File("noise.bmp")));
  }
  // Starts the build, under timeout when asked, and returns once it has written three images.
  pid_t Start(bool underTimeout = false) {
    std::filesystem::remove(errFile);  // the last run's lines must not count
    std::vector<std::string> argv = {REELSMITH_EXE, "BITS=4", dir.File("list.lst"),
                                     dir.File("cut")};
    if (underTimeout) argv.insert(argv.begin(), {"timeout", "600"});
    pid_t pid = fork();
    if (pid == 0) {
      if (!freopen(errFile.c_str(), "w", stderr) || chdir(dir.Path().c_str()) != 0) _exit(127);
      for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(errFile).find("Adding #3") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pid;
  }
  bool TempFolderEmpty() const { return std::filesystem::is_empty(tmp); }

  static constexpr int kFrames = 400;
  std::string tmp = dir.File("tmp");
  std::string errFile = dir.File("err.txt");
};

// Ctrl+C, kill and timeout, and a closed terminal all stop the build as the Cancel button does.
// A timeout that is itself stopped passes the signal on twice, to the program and to its process
// group, and then ends as the program does.
TEST_F(StoppedBuild, EachStopSignalFinishesAValidShorterFileAndRemovesTheTemporaryFolder) {
  REQUIRE_JUDGE("ffprobe");
  struct Case {
    int sig;
    bool underTimeout;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}, {SIGHUP, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.underTimeout ? " to timeout" : ""));
    pid_t pid = Start(c.underTimeout);
    kill(pid, c.sig);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << ReadFile(errFile);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string avi = dir.File("cut.AVI");
    EXPECT_EQ(ProbeErrors(avi), "");
    int frames = std::stoi(Probe(avi, "v:0", "nb_frames"));
    EXPECT_GE(frames, 3);
    EXPECT_LT(frames, kFrames);
    EXPECT_TRUE(TempFolderEmpty());
  }
}

// Two signals: the second ends the program at once, by that signal, and the folder still goes.
// The two differ so that neither is merged into the other while pending.
TEST_F(StoppedBuild, ASecondSignalEndsAtOnceAndStillRemovesTheTemporaryFolder) {
  for (auto [first, second] : {std::pair{SIGTERM, SIGHUP}, std::pair{SIGHUP, SIGINT}}) {
    SCOPED_TRACE(std::string(strsignal(first)) + ", " + strsignal(second));
    pid_t pid = Start();
    kill(pid, first);
    kill(pid, second);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << ReadFile(errFile);
    EXPECT_TRUE(WTERMSIG(status) == first || WTERMSIG(status) == second) << WTERMSIG(status);
    EXPECT_TRUE(TempFolderEmpty());
  }
}

// JPEG images are quantized by default in every build; the batch mode says so once per run, and
// only when a JPEG image really was decoded that way.
TEST_F(BatchBuild, QuantizedJpegDecodingIsNotedOncePerRun) {
  std::vector<std::string> jpegs;
  for (int i = 0; i < 3; ++i) {
    std::string bmp = Image("j" + std::to_string(i) + ".bmp", 0x3060c0 + i);
    jpegs.push_back(dir.File("j" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(image::EncodeJPEGFile(bmp, jpegs.back(), {}));
  }
  WriteFile(dir.File("broken.jpg"), "not a JPEG");
  std::string settings = dir.File("config/Reelsmith.ini");
  auto note = [&](int colours) {
    std::string n = std::to_string(colours);
    return "JPEG images are decoded to " + n + " colours (Quantize=1, Colors=" + n +
           " under [JPEGDecoding] in " + settings +
           ").\nFor full colour set Quantize=0 and Colors=0 there, or choose \"Default (True "
           "Color)\" in the JPEG Decoding window; Quantize=0 alone is undone by that window at "
           "the next start, as it turns quantizing on whenever Colors is not 0.\n";
  };
  struct Case {
    const char* settings;
    std::vector<std::string> list;
    int colours;  // 0: no note
  } cases[] = {
      {"", jpegs, 256},
      {"[JPEGDecoding]\nColors=16\n", {dir.File("a.bmp"), jpegs[0], jpegs[1]}, 16},
      {"[JPEGDecoding]\nQuantize=0\nColors=0\n", jpegs, 0},
      {"", {dir.File("a.bmp"), dir.File("b.bmp")}, 0},
      {"", {dir.File("a.bmp"), dir.File("broken.jpg")}, 0},  // nothing was decoded
  };
  Image("a.bmp", 0xff0000);
  Image("b.bmp", 0x00ff00);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list));
    WriteFile(settings, c.settings);
    std::string err;
    ASSERT_EQ(Run({List(c.list), dir.File("out")}, &err), 0) << err;
    size_t at = err.find("JPEG images are decoded");
    if (c.colours == 0) {
      EXPECT_EQ(at, std::string::npos) << err;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.substr(at, note(c.colours).size()), note(c.colours));
    EXPECT_EQ(err.find("JPEG images are decoded", at + 1), std::string::npos) << err;
  }
}

// The batch mode's objects take the settings file's options as the main window does, and the
// temporary files keep the file's extension through the start-up and the build. Only the two
// picture formats count: anything else would name files whose contents it does not describe.
TEST(BatchState, TheSettingsFilesTempFileExtAndJpegOptionsSurviveStartUp) {
  struct Case {
    const char* written;
    const char* ext;
  } cases[] = {{nullptr, ".BMP"},
               {".JPG", ".JPG"},
               {".jpg", ".jpg"},
               {".PNG", ".BMP"},
               {"/../x.sh", ".BMP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    TempDir dir;
    std::string text = "[JPEGEncoding]\nQuality=55\n[JPEGDecoding]\nQuantize=0\n";
    if (c.written) text += "[Application]\nTempFileExt=" + std::string(c.written) + "\n";
    WriteFile(dir.File("Reelsmith.ini"), text);
    platform::Profile profile(dir.File("Reelsmith.ini"));
    app::TBatchState state(profile);
    app::TBatchRun run;
    run.ListFile = dir.File("none.lst");
    run.AviName = dir.File("none.AVI");
    std::atomic<bool> stop = false;
    EXPECT_FALSE(app::RunBatchBuild(run, state, stop));
    EXPECT_EQ(state.TempFiles.TempFileExt, c.ext);
    EXPECT_EQ(state.TempFiles.MakeTempFileName(),
              state.TempFiles.TempFolder() + "000000t1" + c.ext);
    EXPECT_EQ(state.JPEG.JPEGEncodeSettings.Quality, 55);
    EXPECT_FALSE(state.JPEG.JPEGDecodeSettings.Quantize);
  }
}

// Every kind of PNG: alone at the first image's format (its own depth) and all in one list at 24
// bits. ffprobe reads each AVI whole and ffmpeg's decode of every frame has ImageMagick's pixels.
TEST_F(BatchBuild, EveryKindOfPngBuildsWithImageMagicksPixels) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  if (!testing_support::MakePngKinds(dir.Path())) return;
  const int w = testing_support::kPngKindWidth, h = testing_support::kPngKindHeight;
  const auto pixels = [](const std::vector<testing_support::Rgb>& frame) {
    std::vector<uint8_t> rgb;
    for (const testing_support::Rgb& c : frame) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    return rgb;
  };
  std::vector<std::string> all;
  std::string err;
  for (const testing_support::PngKind& kind : testing_support::PngKinds()) {
    SCOPED_TRACE(kind.name);
    const std::string png = dir.File(kind.name);
    all.push_back(png);
    const std::string avi = dir.File("own.AVI");
    ASSERT_EQ(Run({"BITS=0", List({png}), avi}, &err), 0) << err;
    EXPECT_EQ(ProbeErrors(avi), "");
    EXPECT_EQ(Probe(avi, "v:0", "nb_frames"), "1");
    const auto frames = testing_support::DecodeFrames(avi, w, h);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(pixels(frames[0]), testing_support::MagickPixels(png));
  }
  const std::string avi = dir.File("all.AVI");
  ASSERT_EQ(Run({"BITS=24", List(all), avi}, &err), 0) << err;
  EXPECT_EQ(ProbeErrors(avi), "");
  EXPECT_EQ(Probe(avi, "v:0", "pix_fmt"), "bgr24");
  const auto frames = testing_support::DecodeFrames(avi, w, h);
  ASSERT_EQ(frames.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(pixels(frames[i]), testing_support::MagickPixels(all[i])) << all[i];
}
