// Batch builds through the program itself, judged by ffprobe and ffmpeg.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "app/batch_build.h"
#include "image/jpeg.h"
#include "image/jpeg_test_support.h"
#include "platform/base/text.h"
#include "support/bmp_fixtures.h"
#include "support/bmp_judge.h"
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

// BMP kinds that other programs write, built as loaded and at 24 bits: every stream is plain RGB
// (the RIFF walk behind each judge faults any video format with bit fields), ffprobe, mediainfo
// and GStreamer read it (GStreamer has no decoder for raw 16-bit streams), and its first frame
// decodes to what ImageMagick or Pillow read in the file, every later frame taking its format.
TEST_F(BatchBuild, OutsideBmpKindsMakeStreamsEveryReaderShows) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe", "convert", "mediainfo", "gst-discoverer-1.0");
  using testing_support::Rgba;
  constexpr int kW = 37, kH = 13;  // odd: every row of the stream is padded
  std::mt19937 rng(37);
  auto random = [&](int, int) {
    return Rgba{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
  };
  testing_support::WritePam(dir.File("rgb.pam"), kW, kH, false, random);
  testing_support::WritePam(dir.File("rgba.pam"), kW, kH, true, random);
  auto randomRows = [&](uint16_t bits) {
    std::vector<uint8_t> rows(static_cast<size_t>((kW * bits + 31) / 32 * 4) * kH);
    for (uint8_t& b : rows) b = static_cast<uint8_t>(rng());
    return rows;
  };

  struct Kind {
    std::string name, file;
    std::vector<Rgba> reference;  // top row first
    std::string asLoaded;         // ffprobe's pix_fmt of the stream at BITS=0
  };
  std::vector<Kind> kinds;
  auto magick = [&](const std::string& subtype, const std::string& prefix, const char* source,
                    const std::string& pixFmt, const testing_support::BitMasks& masks) {
    const std::string file = dir.File("im" + std::to_string(kinds.size()) + ".bmp");
    ASSERT_TRUE(testing_support::ImageMagickBmp(dir.File(std::string(source) + ".pam"), subtype,
                                                prefix, file));
    std::vector<Rgba> reference = masks[0] ? testing_support::ImageMagickScaled(file, kW, kH, masks)
                                           : testing_support::PillowRgb(file, kW, kH);
    kinds.push_back({prefix + subtype, file, reference, pixFmt});
  };
  auto written = [&](const std::string& name, uint16_t bits, std::vector<uint32_t> masks,
                     const std::string& pixFmt) {
    fixtures::BmpSpec s{.width = kW, .height = kH, .bitCount = bits};
    s.compression = platform::BI_ALPHABITFIELDS;
    s.masks = masks;
    s.pixels = randomRows(bits);
    const std::string file = dir.File("w" + std::to_string(kinds.size()) + ".bmp");
    WriteFile(file, fixtures::AsString(fixtures::MakeBmp(s)));
    // No judge reads BI_ALPHABITFIELDS: ImageMagick reads the same masks from a V4 header.
    s.compression = platform::BI_BITFIELDS;
    s.headerSize = 108;
    WriteFile(file + ".v4.bmp", fixtures::AsString(fixtures::MakeBmp(s)));
    kinds.push_back({name, file,
                     testing_support::ImageMagickScaled(file + ".v4.bmp", kW, kH,
                                                        {masks[0], masks[1], masks[2], masks[3]}),
                     pixFmt});
  };
  magick("RGB565", "", "rgb", "bgr24", {0xF800, 0x07E0, 0x001F, 0});
  magick("ARGB4444", "", "rgba", "bgra", {0x0F00, 0x00F0, 0x000F, 0xF000});
  magick("ARGB1555", "", "rgba", "bgra", {0x7C00, 0x03E0, 0x001F, 0x8000});
  magick("", "bmp2:", "rgb", "bgr24", {});  // OS/2 1.x, judged by Pillow
  written("1-5-5-5 BI_ALPHABITFIELDS", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, "bgra");
  written("8-8-8-8 high to low, BI_ALPHABITFIELDS", 32, {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
          "bgra");
  {
    std::vector<uint32_t> table(6);
    for (uint32_t& c : table) c = rng() & 0xFFFFFF;
    std::vector<uint8_t> rows(static_cast<size_t>((kW + 3) / 4 * 4) * kH, 0);
    for (size_t y = 0; y < kH; ++y)
      for (size_t x = 0; x < kW; ++x) rows[y * ((kW + 3) / 4 * 4) + x] = rng() % 6;
    const std::string file = dir.File("os2.bmp");
    WriteFile(file, fixtures::AsString(fixtures::MakeCoreBmp(kW, kH, 8, table, rows)));
    kinds.push_back(
        {"OS/2 1.x, 6 colours", file, testing_support::PillowRgb(file, kW, kH), "pal8"});
  }
  {
    // The plain 5-5-5 layout stays 16 bits as loaded; readers show a field's bits copied down.
    const testing_support::BitMasks masks = {0x7C00, 0x03E0, 0x001F, 0};
    magick("RGB555", "", "rgb", "rgb555le", masks);
    Kind& k = kinds.back();
    k.reference.clear();
    for (const auto& f : testing_support::ImageMagickFields(k.file, kW, kH, masks)) {
      auto copied = [](uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
      k.reference.push_back({copied(f[0]), copied(f[1]), copied(f[2]), 255});
    }
  }

  // A second, plain picture: each frame after the first is brought to the first one's format.
  testing_support::WriteBmp(dir.File("plain.bmp"), kW, kH, 24, [](int x, int y) {
    return static_cast<uint32_t>(x * 0x0604 + y * 17);
  });
  for (const Kind& k : kinds) {
    ASSERT_EQ(k.reference.size(), static_cast<size_t>(kW * kH)) << k.name << ": no reference";
    for (const char* bits : {"BITS=0", "BITS=24"}) {
      SCOPED_TRACE(k.name + " " + bits);
      const std::string pixFmt = std::string(bits) == "BITS=0" ? k.asLoaded : "bgr24";
      std::string err;
      ASSERT_EQ(Run({bits, List({k.file, dir.File("plain.bmp")}), dir.File("out.avi")}, &err), 0)
          << err;
      const std::string avi = dir.File("out.avi");
      EXPECT_EQ(ProbeErrors(avi), "");
      EXPECT_EQ(Probe(avi, "v:0", "codec_tag"), "0x0000");
      EXPECT_EQ(Probe(avi, "v:0", "pix_fmt"), pixFmt);
      const auto frames = testing_support::DecodeFrames(avi, kW, kH);
      ASSERT_EQ(frames.size(), 2u);
      int wrong = 0;
      for (size_t i = 0; i < frames[0].size(); ++i) {
        const Rgba& want = k.reference[i];
        if (frames[0][i] != testing_support::Rgb{want.r, want.g, want.b} && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << i % kW << "," << i / kW;
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(testing_support::MediaInfoVideo(avi).substr(0, 6), "37x13 ");
      EXPECT_EQ(testing_support::DiscoveredVideo(avi),
                pixFmt == "rgb555le" ? "missing decoder" : "37x13");
    }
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

namespace {

// Pillow's decode of a w x h picture as RGB, top row first.
std::vector<testing_support::Rgb> PillowPixels(const std::string& file, int w, int h) {
  std::vector<testing_support::Rgb> pixels;
  for (const testing_support::Rgba& c : testing_support::PillowRgb(file, w, h))
    pixels.push_back({c.r, c.g, c.b});
  return pixels;
}

// djpeg's full-colour decode with the accurate DCT, as RGB, top row first.
std::vector<testing_support::Rgb> DjpegPixels(const std::string& file, const std::string& bmp) {
  testing_support::RunProgram({"djpeg", "-bmp", "-dct", "int", "-outfile", bmp, file});
  const testing_support::BmpView v = testing_support::ParseBmp(ReadFile(bmp));
  std::vector<testing_support::Rgb> pixels;
  for (int y = 0; v.ok && y < v.info.biHeight; ++y)
    for (int x = 0; x < v.info.biWidth; ++x) {
      const auto c = v.Colour(x, y);
      pixels.push_back({c[2], c[1], c[0]});
    }
  return pixels;
}

}  // namespace

// Pictures of the kinds other programs write and this one used to misread or refuse: CMYK and
// YCCK JPEGs named .jpeg and .JPE, a Targa stored right to left, a grey Targa with alpha; a
// 12-bit JPEG in the list is passed over with its own text. Built as loaded and at 24 bits,
// every frame is what Pillow or djpeg decode from the file, and ffprobe, ffmpeg, mediainfo and
// GStreamer all read the AVI.
TEST_F(BatchBuild, PicturesFromOtherProgramsBuildAsTheirJudgesDecodeThem) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe", "convert", "djpeg", "cjpeg", "mediainfo",
                "gst-discoverer-1.0");
  if (testing_support::PillowPython().empty()) return;
  const int w = 32, h = 24;
  const std::string png = dir.File("source.png");
  ASSERT_EQ(
      RunProgram({"convert", "-size", "32x24", "gradient:#e02010-#1040c0", "-swirl", "150", png}),
      0);
  auto pillowSave = [&](const std::string& convertTo, const std::string& name,
                        const std::string& options) {
    ASSERT_EQ(RunProgram({testing_support::PillowPython(), "-c",
                          "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('" +
                              convertTo + "').save(sys.argv[2]" + options + ")",
                          png, dir.File(name)}),
              0);
  };
  pillowSave("CMYK", "cmyk.jpeg", ", quality=92");  // CMYK with the Adobe marker
  ASSERT_EQ(RunProgram({"convert", png, "-colorspace", "CMYK", dir.File("ycck.JPE")}), 0);  // YCCK
  ASSERT_EQ(RunProgram({"convert", png, "-type", "TrueColor", "-orient", "TopRight", "-compress",
                        "RLE", dir.File("right.tga")}),
            0);
  pillowSave("LA", "greyalpha.tga", "");
  Image("plain.bmp", 0x102030, w, h);
  ASSERT_EQ(RunProgram({"cjpeg", "-outfile", dir.File("eight.jpg"), dir.File("plain.bmp")}), 0);
  WriteFile(dir.File("twelve.jpg"),
            testing_support::ToString(testing_support::AsTwelveBitJpeg(
                testing_support::ToBytes(ReadFile(dir.File("eight.jpg"))))));
  const std::vector<std::vector<testing_support::Rgb>> expected = {
      DjpegPixels(dir.File("cmyk.jpeg"), dir.File("judge.bmp")),
      DjpegPixels(dir.File("ycck.JPE"), dir.File("judge.bmp")),
      PillowPixels(dir.File("right.tga"), w, h),
      PillowPixels(dir.File("greyalpha.tga"), w, h),
  };
  for (const auto& e : expected) ASSERT_EQ(e.size(), size_t(w) * h);
  ASSERT_NE(expected[2], PillowPixels(png, w, h));  // the Targa really runs right to left

  const std::string list =
      List({dir.File("cmyk.jpeg"), dir.File("ycck.JPE"), dir.File("twelve.jpg"),
            dir.File("right.tga"), dir.File("greyalpha.tga")});
  WriteFile(dir.File("config/Reelsmith.ini"),
            "[JPEGDecoding]\nQuantize=0\nColors=0\nFast=0\nDCTSlow=1\nDCTFast=0\n");
  for (const char* bits : {"BITS=0", "BITS=24"}) {
    SCOPED_TRACE(bits);
    std::string err;
    ASSERT_EQ(Run({bits, list, dir.File("out")}, &err), 0) << err;
    EXPECT_NE(err.find("12-bit JPEG is not supported"), std::string::npos) << err;
    EXPECT_EQ(err.find("Unable to Decode JPEG."), std::string::npos) << err;
    const std::string avi = dir.File("out.AVI");
    EXPECT_EQ(ProbeErrors(avi), "");
    EXPECT_EQ(testing_support::DecodeErrors(avi), "");
    EXPECT_EQ(Probe(avi, "v:0", "width,height,pix_fmt,nb_frames"), "32\n24\nbgr24\n4");
    EXPECT_EQ(testing_support::DecodeFrames(avi, w, h), expected);
    EXPECT_EQ(testing_support::MediaInfoVideo(avi).substr(0, 6), "32x24 ");
    EXPECT_EQ(testing_support::DiscoveredVideo(avi), "32x24");
  }

  // As loaded from a grey picture: a 256-colour stream whose first frame is the grey itself.
  // The default decoding of a CMYK file gives 256 colours chosen for it, close to its colours.
  WriteFile(dir.File("config/Reelsmith.ini"), "");
  std::string err;
  ASSERT_EQ(
      Run({"BITS=0", List({dir.File("greyalpha.tga"), dir.File("cmyk.jpeg")}), dir.File("grey")},
          &err),
      0)
      << err;
  ASSERT_EQ(Run({"BITS=0", List({dir.File("cmyk.jpeg")}), dir.File("quantized")}, &err), 0) << err;
  for (const char* name : {"grey.AVI", "quantized.AVI"}) {
    SCOPED_TRACE(name);
    const std::string avi = dir.File(name);
    EXPECT_EQ(ProbeErrors(avi), "");
    EXPECT_EQ(testing_support::DecodeErrors(avi), "");
    EXPECT_EQ(Probe(avi, "v:0", "pix_fmt"), "pal8");
    EXPECT_EQ(testing_support::MediaInfoVideo(avi).substr(0, 6), "32x24 ");
    EXPECT_EQ(testing_support::DiscoveredVideo(avi), "32x24");
  }
  const auto grey = testing_support::DecodeFrames(dir.File("grey.AVI"), w, h);
  ASSERT_EQ(grey.size(), 2u);
  EXPECT_EQ(grey[0], expected[3]);
  const auto quantized = testing_support::DecodeFrames(dir.File("quantized.AVI"), w, h);
  ASSERT_EQ(quantized.size(), 1u);
  double total = 0;
  for (size_t i = 0; i < quantized[0].size(); ++i) {
    const auto &a = quantized[0][i], &b = expected[0][i];
    total += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  }
  EXPECT_LT(total / (3.0 * w * h), 4.0);  // the fast DCT and a palette for a smooth picture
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
