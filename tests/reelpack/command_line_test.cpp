// The reelpack program run as a script runs it, its files judged by ffprobe and ffmpeg.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/base/avi_types.h"
#include "platform/vcm/compressors.h"
#include "reelpack/command_line.h"
#include "reelpack/fixtures.h"
#include "support/media_judge.h"
#include "support/riff_walker.h"
#include "support/test_support.h"

namespace {

using testing_support::Probe;
using testing_support::ReadFile;

// Runs the built program with a fresh temporary folder as its working directory, so the tests can
// pass bare file names and find the same names in the messages.
class Reelpack : public ::testing::Test {
 protected:
  // args is taken by value because the program's own path has to be put in front of it.
  int Run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    args.insert(args.begin(), REELPACK_EXE);
    return testing_support::RunProgram(args, out, err, dir.Path());
  }
  std::string F(const std::string& name) const { return dir.File(name); }
  testing_support::TempDir dir;
};

TEST_F(Reelpack, RecompressingKeepsTheSourcesAudioAndLeavesTheSourceAlone) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 20, 440));
  // The whole content is kept, so that any change to the source shows, not just one of size.
  const std::string before = ReadFile(F("src.avi"));
  std::string out, err;
  ASSERT_EQ(Run({"src.avi", "out.avi"}, &out, &err), 0) << err;
  EXPECT_EQ(ReadFile(F("src.avi")), before);
  EXPECT_EQ(reelpack_test::StreamCount(F("out.avi")), 2);
  EXPECT_EQ(Probe(F("out.avi"), "v:0", "codec_tag_string"), "MSVC");
  const std::string md5 = reelpack_test::StreamMd5(F("src.avi"), "a:0");
  // StreamMd5 gives an empty string on failure, and two failures would compare equal; this check
  // makes the next one mean something.
  ASSERT_FALSE(md5.empty());
  EXPECT_EQ(reelpack_test::StreamMd5(F("out.avi"), "a:0"), md5);
  EXPECT_EQ(testing_support::ProbeErrors(F("out.avi")), "");
  EXPECT_NE(out.find("out.avi "), std::string::npos) << out;
  EXPECT_NE(out.find(" is now %"), std::string::npos) << out;
  EXPECT_NE(out.find(" smaller than src.avi "), std::string::npos) << out;
  EXPECT_NE(err.find("100%"), std::string::npos) << "progress goes to standard error: " << err;
}

TEST_F(Reelpack, NewAudioComesFromAWavOrTheFirstStreamOfAnAvi) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 20, 440));
  ASSERT_TRUE(reelpack_test::MakeWav(F("tone.wav"), 1000, 2));
  ASSERT_TRUE(reelpack_test::MakeThreeAudioAvi(F("three.avi")));
  std::string err;
  ASSERT_EQ(Run({"AUDIO=tone.wav", "src.avi", "wav.avi"}, nullptr, &err), 0) << err;
  EXPECT_EQ(reelpack_test::StreamCount(F("wav.avi")), 2);
  EXPECT_EQ(reelpack_test::StreamMd5(F("wav.avi"), "a:0"),
            reelpack_test::StreamMd5(F("tone.wav"), "a:0"));
  // The WAV is made at 11025 Hz and the source at 22050, so the rate too shows where the sound
  // came from.
  EXPECT_EQ(Probe(F("wav.avi"), "a:0", "sample_rate"), "11025");

  // The parameter name is in lower case here and in capitals above; both are accepted.
  ASSERT_EQ(Run({"audio=three.avi", "src.avi", "three_out.avi"}, nullptr, &err), 0) << err;
  // More than one audio stream is only a warning: the text goes to standard error while the exit
  // status stays 0.
  EXPECT_NE(err.find("This File contains more than 2 wave or audio streams."), std::string::npos)
      << err;
  EXPECT_EQ(reelpack_test::StreamCount(F("three_out.avi")), 2);
  const std::string first = reelpack_test::StreamMd5(F("three.avi"), "a:0");
  // Makes sure the streams differ at all; if they did not, the check below could not tell the
  // first from the second.
  EXPECT_NE(first, reelpack_test::StreamMd5(F("three.avi"), "a:1"));
  EXPECT_EQ(reelpack_test::StreamMd5(F("three_out.avi"), "a:0"), first);
}

TEST_F(Reelpack, TheChosenCompressorIsWhatTheFileHolds) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  // Hertz 0 makes a source without sound, as only the pictures are compared here.
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 10, 0, 64, 48));
  const struct {
    const char* code;
    const char* quality;
    const char* tag;
    double minPsnr;  // 0: lossless, the pictures must be identical
  } cases[] = {
      {"MJPG", "9000", "MJPG", 35.0},
      {"FFV1", "10000", "FFV1", 0},
      {"DIB", "10000", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // DIB is not looked up as a compressor and so runs everywhere; a codec that is not installed
    // passes over its own case and leaves the others running.
    if (std::string(c.code) != "DIB" &&
        !testing_support::Installed(
            platform::FindCompressor(platform::mmioStringToFOURCC(c.code)) != nullptr, c.code))
      continue;
    const std::string target = std::string(c.code) + ".avi";
    std::string err;
    ASSERT_EQ(Run({std::string("COMPRESSOR=") + c.code, std::string("QUALITY=") + c.quality,
                   "src.avi", target},
                  nullptr, &err),
              0)
        << err;
    // DIB has no tag to compare, so its empty entry leaves this check out.
    if (*c.tag) {
      EXPECT_EQ(Probe(F(target), "v:0", "codec_tag_string"), c.tag);
    }
    EXPECT_EQ(Probe(F(target), "v:0", "nb_frames"), "10");
    // A lossy codec has to come close enough in decibels, while a lossless one has to give back
    // the same pixels.
    if (c.minPsnr > 0) {
      EXPECT_GE(reelpack_test::Psnr(F("src.avi"), F(target)), c.minPsnr);
    } else {
      EXPECT_TRUE(reelpack_test::SamePictures(F("src.avi"), F(target), 64, 48));
    }
  }
}

// The lengths of the runs of video chunks in file order ("pos"), and whether each stream's
// timestamps rise.
std::vector<int> VideoRuns(const std::string& file, bool* rising) {
  // The packets are asked for with type, timestamp and file position, then sorted by position,
  // since the order on disk is what shows the interleaving.
  std::string packets;
  testing_support::RunProgram({"ffprobe", "-v", "error", "-show_entries",
                               "packet=codec_type,pts,pos", "-of", "csv=p=0", file},
                              &packets);
  // The position stands first in the tuple, so the plain sort puts the rows in file order.
  std::vector<std::tuple<long long, std::string, long long>> rows;  // pos, type, pts
  std::istringstream in(packets);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string type, pts, pos;
    std::getline(l, type, ',');
    std::getline(l, pts, ',');
    std::getline(l, pos, ',');
    // Rows without a position or a timestamp are left out, since stoll throws on an empty string.
    if (!pos.empty() && !pts.empty()) rows.emplace_back(std::stoll(pos), type, std::stoll(pts));
  }
  std::sort(rows.begin(), rows.end());
  std::vector<int> runs;
  std::map<std::string, long long> last;
  *rising = !rows.empty();
  std::string previous;
  for (const auto& [pos, type, pts] : rows) {
    // Timestamps are compared only within one stream type, because video and audio count in
    // different units. An equal timestamp counts as not rising.
    if (last.count(type) && pts <= last[type]) *rising = false;
    last[type] = pts;
    if (type == "video") {
      // A run begins at a video packet that does not follow another one. The order V V A V V A V
      // gives the runs 2, 2 and 1.
      if (previous != "video") runs.push_back(0);
      ++runs.back();
    }
    previous = type;
  }
  return runs;
}

TEST_F(Reelpack, AudioIsInterleavedEveryNFramesAsAsked) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 30, 440));
  // The value 5 is the one run without the parameter, so it checks the default; 0 stands for no
  // interleaving within the video.
  for (int every : {2, 7, 5, 0}) {
    SCOPED_TRACE(every);
    std::vector<std::string> args = {"COMPRESSOR=MJPG", "src.avi", "out.avi"};
    if (every != 5) args.insert(args.begin(), "INTERLEAVE=" + std::to_string(every));
    ASSERT_EQ(Run(args), 0);
    bool rising = false;
    const std::vector<int> runs = VideoRuns(F("out.avi"), &rising);
    EXPECT_TRUE(rising);
    ASSERT_FALSE(runs.empty());
    // With 0 all 30 frames lie in a single run.
    if (every == 0) {
      EXPECT_EQ(runs, std::vector<int>{30});
    } else {
      // The last run is left out because it holds only what remains: 30 frames at every 7 give 7,
      // 7, 7, 7 and 2.
      for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], every) << i;
      // Division rounded up: for 7 it is (30 + 6) / 7 = 5 runs, for 2 it is 31 / 2 = 15.
      EXPECT_EQ(runs.size(), size_t((30 + every - 1) / every));
    }
    EXPECT_EQ(testing_support::ProbeErrors(F("out.avi")), "");
    EXPECT_EQ(testing_support::DecodeErrors(F("out.avi")), "");
  }
}

// Each group's audio ends at the last whole sample the group's frames play through: at 10 frames
// a second, 11025 Hz audio is 1102.5 samples a frame, so every other group of 7 frames ends half
// a sample short of its time and the next group takes that sample.
TEST_F(Reelpack, EachInterleaveGroupsAudioEndsAtTheLastWholeSampleOfItsFrames) {
  REQUIRE_JUDGE("ffmpeg");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 40, 0));
  ASSERT_TRUE(reelpack_test::MakeWav(F("tone.wav"), 300, 5));  // longer than the video
  std::string err;
  ASSERT_EQ(Run({"INTERLEAVE=7", "AUDIO=tone.wav", "src.avi", "out.avi"}, nullptr, &err), 0) << err;
  const testing_support::RiffWalk walk = testing_support::WalkRiff(F("out.avi"));
  ASSERT_EQ(walk.faults, std::vector<std::string>{});
  // The audio written before each run of video chunks after the first, in samples (16-bit mono).
  std::vector<int64_t> ends;
  int64_t samples = 0;
  bool inVideo = false, sawVideo = false;
  for (const testing_support::MoviChunk& c : walk.movi) {
    const std::string kind = c.id.substr(2);
    const bool video = kind == "dc" || kind == "db";
    if (video && !inVideo && sawVideo) ends.push_back(samples);
    if (kind == "wb") samples += c.size / 2;
    sawVideo = sawVideo || video;
    inVideo = video;
  }
  // After 7, 14, 21, 28 and 35 frames: 7717.5, 15435, 23152.5, 30870 and 38587.5 samples.
  EXPECT_EQ(ends, (std::vector<int64_t>{7717, 15435, 23152, 30870, 38587}));
  EXPECT_EQ(samples, 5 * 11025);  // and all of it, the rest after the last frame
}

TEST_F(Reelpack, QualityReachesTheCompressor) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 10, 0));
  ASSERT_EQ(Run({"COMPRESSOR=MJPG", "QUALITY=2000", "src.avi", "low.avi"}), 0);
  ASSERT_EQ(Run({"COMPRESSOR=MJPG", "QUALITY=9000", "src.avi", "high.avi"}), 0);
  // The two qualities are held to their effect, not to exact figures: the lower one must give both
  // the smaller file and the pictures further from the source.
  EXPECT_LT(std::filesystem::file_size(F("low.avi")), std::filesystem::file_size(F("high.avi")));
  EXPECT_LT(reelpack_test::Psnr(F("src.avi"), F("low.avi")),
            reelpack_test::Psnr(F("src.avi"), F("high.avi")));
}

TEST_F(Reelpack, ExitStatusesAndMessages) {
  REQUIRE_JUDGE("ffmpeg");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 5, 0));
  testing_support::WriteFile(F("text.avi"), "no movie");
  testing_support::WriteFile(F("notes.txt"), "no movie");
  testing_support::WriteFile(F("-x.avi"), "no movie");
  ASSERT_EQ(::symlink(F("src.avi").c_str(), F("link.avi").c_str()), 0);
  const std::string before = ReadFile(F("src.avi"));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error
  } cases[] = {
      {{"src.avi", "missing folder/out.avi"}, 2, "missing folder/out.avi"},
      {{"text.avi", "out.avi"}, 1, " Unable to Open text.avi"},
      {{"gone.avi", "out.avi"}, 1, "gone.avi does not exist."},
      {{"src.avi", "link.avi"}, 1, "src.avi must be save to a new file."},
      {{"src.avi", "src.avi"}, 1, "src.avi must be save to a new file."},
      {{"COMPRESSOR=QQQQ", "src.avi", "out.avi"}, 1, "QQQQ is not installed"},
      {{"QUALITY=10001", "src.avi", "out.avi"}, 1, "QUALITY"},
      {{"SPEED=3", "src.avi", "out.avi"}, 1, "Unknown parameter SPEED=3"},
      {{"src.avi", "out.avi", "QUALITY=10001"}, 1, "QUALITY"},
      {{"src.avi", "junk", "out.avi"},
       1,
       "More than two file names: \"src.avi\", \"junk\", \"out.avi\". Name only the source "
       "and the target AVI."},
      {{"gone.avi"}, 1, "Usage: reelpack"},
      {{"notes.txt"}, 1, "Usage: reelpack"},
      {{"-x.avi"}, 1, "Usage: reelpack"},
      {{"AUDIO=none.wav", "src.avi", "out.avi"}, 1, " Unable to Open Wave File none.wav"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(Run(c.args, &out, &err), c.status) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(out, "");
    EXPECT_FALSE(std::filesystem::exists(F("out.avi")));
  }
  EXPECT_EQ(ReadFile(F("src.avi")), before);
  EXPECT_TRUE(std::filesystem::is_symlink(F("link.avi")));

  std::string out;
  EXPECT_EQ(Run({"--help"}, &out), 0);
  EXPECT_EQ(out, reelpack::UsageText());
}

// Options count before, between and after the names; a "=" behind a folder part is a name's.
TEST(ParseCommandLine, OptionsAnywhereAndTheTwoOtherParametersAreTheNames) {
  const struct {
    std::vector<std::string> args;
    std::string source, target, compressor;
    int quality;
  } cases[] = {
      {{"COMPRESSOR=MJPG", "in.avi", "out.avi"}, "in.avi", "out.avi", "MJPG", 10000},
      {{"in.avi", "out.avi", "compressor=MJPG"}, "in.avi", "out.avi", "MJPG", 10000},
      {{"in.avi", "QUALITY=5", "out.avi", "COMPRESSOR=DIB"}, "in.avi", "out.avi", "DIB", 5},
      {{"./a=b.avi", "/tmp/x=y/out.avi"}, "./a=b.avi", "/tmp/x=y/out.avi", "MSVC", 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    reelpack::TCommandLine line;
    std::string error;
    ASSERT_TRUE(reelpack::ParseCommandLine(c.args, &line, &error)) << error;
    EXPECT_EQ(std::tie(line.source, line.target, line.compressor, line.quality),
              std::tie(c.source, c.target, c.compressor, c.quality));
  }
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"in.avi", "COMPRESSOR=MJPG"}, "Name the source and the target AVI."},
      {{"a.avi", "b.avi", "c.avi"},
       "More than two file names: \"a.avi\", \"b.avi\", \"c.avi\". Name only the source and "
       "the target AVI."},
      {{"a.avi", "b.avi", "a=b.avi"}, "Unknown parameter a=b.avi."},
  };
  for (const auto& c : refused) {
    reelpack::TCommandLine line;
    std::string error;
    EXPECT_FALSE(reelpack::ParseCommandLine(c.args, &line, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(Reelpack, OptionsAfterTheNamesReachTheFile) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 5, 0));
  std::string err;
  ASSERT_EQ(Run({"src.avi", "out.avi", "COMPRESSOR=DIB"}, nullptr, &err), 0) << err;
  EXPECT_EQ(Probe(F("out.avi"), "v:0", "codec_name"), "rawvideo");  // not the default MSVC
}

// No parameters, or one existing AVI in any case of its extension, ask for the window: without a
// display that says so and fails, and nothing is saved or printed.
TEST_F(Reelpack, NoParametersOrOneAviAskForTheWindow) {
  // Four bytes are no complete AVI, but the choice of the window is made without reading a movie.
  testing_support::WriteFile(F("src.avi"), "RIFF");
  // A link gives the same file a name in capitals, so the extension is tested in both cases.
  ASSERT_EQ(::symlink(F("src.avi").c_str(), F("UPPER.AVI").c_str()), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"src.avi"}, {"UPPER.AVI"}}) {
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), REELPACK_EXE);
    std::string out, err;
    // RunProgram is called directly because Run has no way to pass an environment. The empty
    // DISPLAY with the xcb platform makes opening the window fail even on a machine that has a
    // screen.
    EXPECT_EQ(testing_support::RunProgram(argv, &out, &err, dir.Path(),
                                          {"DISPLAY=", "QT_QPA_PLATFORM=xcb"}),
              1);
    EXPECT_NE(err.find("reelpack: cannot open the display"), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  EXPECT_TRUE(reelpack::StartsWindow({}));
  // These calls run in the test's own process, which is not in the temporary folder, so they need
  // full paths.
  EXPECT_TRUE(reelpack::StartsWindow({F("src.avi")}));
  EXPECT_FALSE(reelpack::StartsWindow({F("src.avi"), F("out.avi")}));
  // A folder exists too, but it is not an AVI file.
  EXPECT_FALSE(reelpack::StartsWindow({dir.Path()}));
}

// Runs the program; once `cue` shows on its standard error, sends it `sig`. -2 when the cue
// never came.
int RunAndSignal(const std::vector<std::string>& args, const std::string& dir, const char* cue,
                 int sig, std::string* err) {
  // The text handed to the callback grows and keeps containing the cue, so without this flag every
  // later read would send the signal again.
  bool sent = false;
  const int status = reelpack_test::RunReelpack(
      REELPACK_EXE, args, dir, nullptr,
      [&](const std::string& text, pid_t child) {
        if (!sent && text.find(cue) != std::string::npos) {
          ::kill(child, sig);
          sent = true;
        }
      },
      err);
  // The value -2 stays apart from the -1 that RunReelpack returns when the program did not exit by
  // itself.
  return sent ? status : -2;
}

TEST_F(Reelpack, SigtermStopsTheSaveLikeTheCancelButton) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  // At 600 larger frames the save should still have most of its work ahead when 10% is shown,
  // which leaves time for the signal to act.
  ASSERT_TRUE(reelpack_test::MakeSource(F("src.avi"), 600, 440, 160, 120));
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    // Each signal starts without a target, so the file judged below was written in this round.
    std::filesystem::remove(F("out.avi"));
    std::string err;
    // Status 1 means the program handled the signal and exited; one killed by it would give -1.
    EXPECT_EQ(RunAndSignal({"src.avi", "out.avi"}, dir.Path(), "Saving 10%", sig, &err), 1) << err;
    EXPECT_NE(err.find("The save was stopped"), std::string::npos) << err;
    EXPECT_EQ(testing_support::ProbeErrors(F("out.avi")), "");
    const int frames = std::stoi(Probe(F("out.avi"), "v:0", "nb_frames"));
    // Some frames but fewer than 600: the save was cut short, yet what it had written was kept.
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 600);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison,
    // which would also show a staging file left behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.avi", "src.avi"}));
  }
}

}  // namespace
