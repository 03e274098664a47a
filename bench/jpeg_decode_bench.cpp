// Times loading one JPEG frame into BMP data (quantizing off) against djpeg doing the same job
// in the same run. Usage: jpeg_decode_bench FILE.jpg [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/jpeg.h"

// Measures one JPEG decoded by the image library, to a file and to memory, and by djpeg run as a
// child process. Each job goes through all its rounds before the next begins, and a failing job
// ends the program, so no median includes a failed run. The cost of starting djpeg is measured
// separately, because the library's calls have no such cost. Finally the BMP files left by the two
// decoders are compared, and that comparison alone decides the exit status once the timings are
// done; the ratios are only printed.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which is a copy taken by value, so they stay valid
  // and writable until Run returns. The null added afterwards marks the end of the list for
  // posix_spawnp.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Descriptors 1 and 2 are standard output and standard error; silencing them keeps djpeg's own
  // text out of the report.
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  // posix_spawnp returns an error number rather than -1, so anything but zero means that no child
  // was started.
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal counts as failed, just like one with a nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Median of the rounds, each round timing one job.
template <typename Job>
double Median(int rounds, Job job) {
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    if (!job()) {
      std::fprintf(stderr, "job failed\n");
      std::exit(1);
    }
    t.push_back(Ms(Clock::now() - start));
  }
  std::sort(t.begin(), t.end());
  // With 50 rounds this is index 25, the upper of the two middle values.
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.jpg [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string source = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  const std::string ours = source + ".reelsmith.bmp", theirs = source + ".djpeg.bmp";
  image::TJPEGDecodeSettings settings;
  settings.Quantize = false;

  std::ifstream in(source, std::ios::binary);
  // Read in full beforehand, so the in-memory job times no file reading.
  const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
  std::vector<uint8_t> bmp;

  // Interleaved warm-up so both start with a warm page cache.
  image::DecodeJPEGFile(source, ours, settings);
  Run({"djpeg", "-bmp", "-dct", "fast", "-outfile", theirs, source});

  const double file = Median(rounds, [&] { return image::DecodeJPEGFile(source, ours, settings); });
  const double memory =
      Median(rounds, [&] { return image::DecodeJPEGStream(jpeg, bmp, settings); });
  const double djpeg = Median(rounds, [&] {
    return Run({"djpeg", "-bmp", "-dct", "fast", "-outfile", theirs, source});
  });
  // The same decode written as PPM: djpeg's decoding with its cheapest writer.
  const double ppm = Median(rounds, [&] {
    return Run({"djpeg", "-ppm", "-dct", "fast", "-outfile", theirs + ".ppm", source});
  });
  std::remove((theirs + ".ppm").c_str());
  // What starting a djpeg process costs without decoding anything.
  const double start = Median(rounds, [&] { return Run({"djpeg", "-version"}); });

  std::ifstream a(ours, std::ios::binary), b(theirs, std::ios::binary);
  const std::vector<char> mine((std::istreambuf_iterator<char>(a)), {});
  const std::vector<char> peer((std::istreambuf_iterator<char>(b)), {});
  // The first 54 bytes are the two BMP headers, 14 + 40, whose fields may differ without changing
  // the picture. The sizes are checked first because std::equal reads as many bytes from peer as
  // from mine, and requiring more than 54 stops two empty files from counting as equal.
  const bool samePixels = mine.size() == peer.size() && mine.size() > 54 &&
                          std::equal(mine.begin() + 54, mine.end(), peer.begin() + 54);
  std::remove(ours.c_str());
  std::remove(theirs.c_str());

  std::printf("rounds %d, median ms per frame\n", rounds);
  std::printf("reelsmith DecodeJPEGFile   %8.3f\n", file);
  std::printf("reelsmith DecodeJPEGStream %8.3f\n", memory);
  std::printf("djpeg -bmp -dct fast       %8.3f  (process start alone %.3f)\n", djpeg, start);
  std::printf("djpeg -ppm -dct fast       %8.3f  (for reference)\n", ppm);
  std::printf("ratio file / djpeg                 %.3f\n", file / djpeg);
  // With 5 ms for the file, 12 for djpeg and 2 for its start, this gives 5 / 10 = 0.500 where the
  // line before gives 0.417. The floor prevents dividing by zero or less.
  std::printf("ratio file / (djpeg - start)       %.3f\n", file / std::max(0.001, djpeg - start));
  std::printf("same pixels as djpeg: %s\n", samePixels ? "yes" : "NO");
  return samePixels ? 0 : 1;
}
