// Builds and imports when the disk refuses more bytes or the source files are cut short.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "build_fixture.h"
#include "engine/avi_reader.h"
#include "engine/frame_import.h"

using namespace engine_testing;
using testing_support::RunProgram;

namespace {

// Runs body in a child process that may write no file larger than `limit` bytes; the child's
// lines of output come back.
std::vector<std::string> WithFileSizeLimit(rlim_t limit, const std::string& out,
                                           const std::function<std::vector<std::string>()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    std::vector<std::string> lines = body();
    r = {RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &r);
    {
      std::ofstream f(out);
      for (const std::string& l : lines) f << l << '\n';
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not finish";
  std::vector<std::string> lines;
  std::ifstream f(out);
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

std::string Wav(const std::string& path, int seconds) {
  RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=22050:duration=" + std::to_string(seconds), "-c:a",
              "pcm_s16le", path});
  return path;
}

}  // namespace

TEST_F(BuildTest, AFullDiskEndsWithTheWriteErrorsAndAReadableFile) {
  REQUIRE_JUDGE("ffprobe");
  std::vector<std::string> images;
  for (int i = 0; i < 40; ++i)
    images.push_back(Solid("f" + std::to_string(i) + ".bmp", i % 2 ? kRed : kBlue));
  // The headers (20 KiB) and a few of the 40 frames of 384 bytes fit, the rest do not.
  auto lines = WithFileSizeLimit(26000, dir.File("child.txt"), [&] {
    ListBuild(images, std::vector<int>(images.size(), 1));
    std::vector<std::string> out;
    for (const auto& c : comment.history)
      if (c.rfind("Error writing image #", 0) == 0) out.push_back(c);
    return out;
  });
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), images.size()) << testing::PrintToString(lines);

  engine::TAVIReader reader;
  ASSERT_TRUE(reader.Open(Avi()));
  ASSERT_GT(reader.FrameCount, 0);
  image::TPackedDIB frame;
  for (int i = 0; i < reader.FrameCount; ++i) EXPECT_TRUE(reader.GetFrame(i, frame)) << i;
  EXPECT_EQ(testing_support::ProbeErrors(Avi()), "");
}

TEST_F(BuildTest, AudioThatDoesNotFitGivesTheFileWriteErrorText) {
  REQUIRE_JUDGE("ffmpeg");
  settings.InsertAudio = true;
  settings.AudioFileName = Wav(dir.File("long.wav"), 20);  // 880 KB of sound
  auto lines = WithFileSizeLimit(300000, dir.File("child.txt"), [&] {
    ListBuild({Solid("a.bmp", kRed), Solid("b.bmp", kBlue)}, {1, 1});
    std::vector<std::string> out;
    for (const std::string& m : ui.Messages()) out.push_back(m);
    return out;
  });
  const std::string indent(18, ' ');
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  EXPECT_EQ(all, "Error Writing Audio to AVI File.\nMore information: \n" + indent +
                     "Unable to write Wave Data.\n" + indent + "File Write Error.\n");
  EXPECT_EQ(SamplePositions(Avi()).size(), 2u);  // the video stays
}

// A source cut short imports the frames whose samples it holds whole, with their pictures,
// and its sound still makes a build: the pictures of the build stay whole and ffprobe reads
// the file cleanly, with sound when the cut holds some.
TEST_F(BuildTest, SourcesCutAtEvery4KiBBoundaryNeitherCrashNorBreakTheBuild) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  std::string source = dir.File("source.avi");
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10",
                        "-f", "lavfi", "-i", "sine=duration=2", "-t", "2", "-c:v", "mjpeg", "-c:a",
                        "pcm_s16le", source}),
            0);
  std::string bytes = testing_support::ReadFile(source);
  const auto decoded = testing_support::DecodeFrames(source, 64, 48);
  ASSERT_EQ(decoded.size(), 20u);
  // Where the video samples end in the source, and where the sound begins.
  std::vector<uint64_t> videoEnds;
  uint64_t soundStart = UINT64_MAX;
  {
    std::string out;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pos,size", "-of",
                "compact=p=0", source},
               &out);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const size_t s = line.find("stream_index="), z = line.find("size="), p = line.find("pos=");
      if (s == std::string::npos || z == std::string::npos || p == std::string::npos) continue;
      const uint64_t pos = std::stoull(line.substr(p + 4));
      if (line[s + 13] == '0') {
        videoEnds.push_back(pos + std::stoull(line.substr(z + 5)));
      } else {
        soundStart = std::min(soundStart, pos);
      }
    }
  }
  ASSERT_EQ(videoEnds.size(), 20u);
  ASSERT_LT(soundStart, bytes.size());
  platform::ScriptedStatusText caption, l1, l2, l3;
  platform::ScriptedGauge g;
  settings.InsertAudio = true;
  for (size_t cut = 4096; cut < bytes.size(); cut += 4096) {
    SCOPED_TRACE(cut);
    std::string cutFile = dir.File("cut.avi");
    testing_support::WriteFile(cutFile, bytes.substr(0, cut));
    engine::TFrameList list;
    list.Sounds = false;
    engine::TFrameImport import({caption, l1, l2, l3, g}, program.tempFiles,
                                program.jpeg.JPEGEncodeSettings);
    const int n = import.ImportFrames(cutFile, list);
    // A sample the cut goes through keeps the bytes before it and may come as a frame too.
    const auto held =
        std::count_if(videoEnds.begin(), videoEnds.end(), [cut](uint64_t e) { return e <= cut; });
    EXPECT_LE(n, held + 1);
    ASSERT_EQ(list.Count(), n);
    // Before the index every sample held comes as a frame; an index cut short is what the
    // reader goes by.
    if (held > 0 && cut < bytes.rfind("idx1")) {
      EXPECT_GE(n, held);
      // The last whole frame, next to the cut, is ffmpeg's picture.
      const auto got =
          testing_support::DecodeFrames(list.Entry(static_cast<int>(held - 1)), 64, 48);
      ASSERT_EQ(got.size(), 1u);
      int worst = 0;
      for (size_t i = 0; i < got[0].size(); ++i) {
        const Rgb a = got[0][i], b = decoded[static_cast<size_t>(held - 1)][i];
        worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      }
      EXPECT_LE(worst, 8);
    }

    settings.AudioFileName = cutFile;
    settings.FrameWidth = settings.FrameHeight = 0;
    ListBuild({Solid("a.bmp", kRed)}, {5});
    EXPECT_EQ(testing_support::ProbeErrors(Avi()), "");
    EXPECT_EQ(testing_support::Probe(Avi(), "v:0", "nb_frames"), "5");
    EXPECT_EQ(CentreColours(Avi()), std::vector<Rgb>{kRed});  // one picture shown five times
    if (soundStart + 4096 < cut) {  // sound the cut holds is the build's sound
      EXPECT_EQ(testing_support::Probe(Avi(), "a:0", "codec_name"), "pcm_s16le");
    }
  }
  program.tempFiles.DeleteTempFiles();
}
