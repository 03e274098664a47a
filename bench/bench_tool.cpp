// Runs engine jobs that have no command line of their own, for the benchmarks.
//   reelsmith_bench import AVI FOLDER         every frame of AVI as BMP files in FOLDER
//   reelsmith_bench flips A.BMP B.BMP OUT.AVI  A for 1,000,000 frames, then B for one
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/build_loop.h"
#include "engine/frame_import.h"
#include "image/image_context.h"

namespace {

// Runs one engine job per process, picked by the first argument together with the exact argument
// count. The engine reports its progress to objects that merely remember the last text or
// percentage, so no window is needed. Importing leaves its pictures in the given folder, while the
// flip job prints how long the build took. The exit status is 0 on success, 1 when no frame came
// in or the build was cancelled, and 2 for wrong usage.
struct Quiet : platform::StatusText {
  void SetCaption(const std::string& t) override { text = t; }
  std::string Caption() const override { return text; }
  void Repaint() override {}
  std::string text;
};
// Visible answers true even after Hide, because neither Hide nor Show keeps any state.
struct QuietGauge : platform::Gauge {
  void SetProgress(int p) override { percent = p; }
  int Progress() const override { return percent; }
  void Hide() override {}
  void Show() override {}
  bool Visible() const override { return true; }
  int percent = 0;
};

int Import(const std::string& avi, const std::string& folder) {
  // Gets the same folder the pictures are later renamed into; rename throws when source and target
  // lie on different file systems.
  image::TTempFiles temp(".BMP", folder);
  image::TJPEGSettings jpeg;
  Quiet caption, l1, l2, l3;
  QuietGauge gauge;
  engine::TFrameImport import({caption, l1, l2, l3, gauge}, temp, jpeg.JPEGEncodeSettings);
  engine::TFrameList list;
  list.Sounds = false;
  int n = import.ImportFrames(avi, list);
  std::fprintf(stderr, "imported %d frames\n", n);
  // Kept in FOLDER: the private folder goes with temp.
  for (const std::string& name : list.Entries())
    std::filesystem::rename(name, folder + "/" + std::filesystem::path(name).filename().string());
  return n > 0 ? 0 : 1;
}

int Flips(const std::string& a, const std::string& b, const std::string& out) {
  Quiet l[6];
  QuietGauge gauge;
  engine::TBuildProgress progress{l[0], l[1], l[2], l[3], l[4], l[5], gauge};
  engine::TBuildSettings settings;
  engine::PrepareBuildSettings(settings, 15, 0);
  // Nobody is there to answer a question, and waiting for one would count in the measured time.
  settings.AskForCompression = false;
  engine::TIntegerList counts;
  // Counts pair with the pictures by position: 1,000,000 goes with A and 1 with B.
  counts.Append(1000000);
  counts.Append(1);
  image::TTempFiles temp;
  image::TJPEGSettings jpeg;
  image::TRandom random;
  image::TDIBObject dib({temp, jpeg, random});
  engine::TBuildSession session;
  // The clock starts after all the setup, so only BuildFromList is measured.
  auto start = std::chrono::steady_clock::now();
  engine::BuildFromList(out, {a, b}, progress, counts, settings, dib, session);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("flip counts 1000000 and 1: %.3f s\n", s);
  // The time is printed for a cancelled build too; only the exit status tells the two apart.
  return session.BuildCancelled ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "import") == 0) return Import(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "flips") == 0) return Flips(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: reelsmith_bench import AVI FOLDER | flips A B OUT\n");
  return 2;
}
