/*
 * Makes the tests' media with ffmpeg and turns the output of ffmpeg and ffprobe into values a test
 * can compare. The makers build an argument list and pass it to one helper that reports success by
 * the exit status, while the readers capture the text and take the figure out of it. A separate
 * runner starts the program under test through fork and a pipe, so that a caller can follow its
 * error text and act on the process while it still runs.
 */
#include "reelpack/fixtures.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "support/media_judge.h"
#include "support/test_support.h"

namespace reelpack_test {

using testing_support::RunProgram;

namespace {

// The options go in front of the caller's: -nostdin keeps ffmpeg from reading the test's input,
// and -y overwrites an existing file instead of asking.
bool Ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
  return RunProgram(args) == 0;
}

}  // namespace

bool MakeSource(const std::string& path, int frames, int hertz, int width, int height) {
  // Both sources end by their own length: when the output is cut by a frame count instead, how
  // much audio ffmpeg has muxed by then depends on timing, and so would the tests' results.
  const std::string seconds = std::to_string(frames / 10.0);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> a = {"-f", "lavfi", "-i",
                                "testsrc=size=" + size + ":rate=10:duration=" + seconds};
  if (hertz)
    a.insert(a.end(), {"-f", "lavfi", "-i",
                       "sine=frequency=" + std::to_string(hertz) +
                           ":sample_rate=22050:duration=" + seconds});
  a.insert(a.end(), {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  if (hertz) a.insert(a.end(), {"-c:a", "pcm_s16le"});
  a.push_back(path);
  return Ffmpeg(a);
}

bool MakeWav(const std::string& path, int hertz, double seconds) {
  return Ffmpeg({"-f", "lavfi", "-i",
                 "sine=frequency=" + std::to_string(hertz) + ":sample_rate=11025", "-t",
                 std::to_string(seconds), "-c:a", "pcm_s16le", path});
}

bool MakeThreeAudioAvi(const std::string& path) {
  std::vector<std::string> a;
  for (int hz : {300, 600, 900})
    a.insert(a.end(), {"-f", "lavfi", "-i",
                       "sine=frequency=" + std::to_string(hz) + ":sample_rate=22050:duration=2"});
  // Without the explicit maps ffmpeg would pick a single audio stream for the output; their order
  // is also the order of the streams in the file.
  a.insert(a.end(), {"-map", "0", "-map", "1", "-map", "2", "-c:a", "pcm_s16le", path});
  return Ffmpeg(a);
}

std::string StreamMd5(const std::string& file, const std::string& stream) {
  std::string out;
  if (RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-map", "0:" + stream, "-f",
                  "md5", "-"},
                 &out) != 0)
    return {};
  return out;
}

int StreamCount(const std::string& file) {
  std::string out;
  RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=index", "-of", "csv=p=0", file},
             &out);
  // ffprobe prints one index per line, so the lines that are not empty are the count. If it fails,
  // there are none and the result is 0.
  int n = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) ++n;
  return n;
}

double Psnr(const std::string& a, const std::string& b) {
  std::string out, err;
  // The log level is info because the filter reports its average there, on standard error.
  if (RunProgram({"ffmpeg", "-nostdin", "-v", "info", "-i", a, "-i", b, "-lavfi", "psnr", "-f",
                  "null", "-"},
                 &out, &err) != 0)
    return -1;
  const size_t at = err.rfind("average:");
  if (at == std::string::npos) return -1;
  // "average:" has 8 characters. With it at 10 and the next space at 23, the value starts at 18
  // and is 23 - 10 - 8 = 5 long, such as "41.25".
  const std::string value = err.substr(at + 8, err.find(' ', at) - at - 8);
  if (value == "inf") return 1000;
  return std::stod(value);
}

bool SamePictures(const std::string& a, const std::string& b, int width, int height) {
  const auto fa = testing_support::DecodeFrames(a, width, height);
  // Two files that both fail to decode would compare equal, so an empty result counts as
  // different.
  return !fa.empty() && fa == testing_support::DecodeFrames(b, width, height);
}

int RunReelpack(const std::string& program, const std::vector<std::string>& args,
                const std::string& dir, const std::function<void()>& prepare,
                const std::function<void(const std::string& err, pid_t child)>& watch,
                std::string* err) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(pipeFd[1], 2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(pipeFd[0]);
    // Runs after the folder and the outputs are set, so it can still change what the program will
    // inherit.
    if (prepare) prepare();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFd[1]);
  char buf[4096];
  // The read ends when no process holds the writing end any more, which is why the parent has
  // closed its own copy. watch runs between reads, while the child has not yet been waited for and
  // its pid is still its own.
  for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) {
    err->append(buf, static_cast<size_t>(n));
    if (watch) watch(*err, pid);
  }
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace reelpack_test
