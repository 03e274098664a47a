// One save-all job run on a main window as the Save Images window runs it, timed from the call
// to its end (every copy in place). Prints save_all_s=SECONDS.
//   save_all_bench copy|jpeg|bmp LIST OUTDIR
// LIST holds one image file name a line; OUTDIR must exist and is written into. The window's
// settings file is OUTDIR/../Reelsmith.ini, so the user's own is never touched.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/save_all_jobs.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: save_all_bench copy|jpeg|bmp LIST OUTDIR\n");
    return 2;
  }
  const std::string method = argv[1];
  if (method != "copy" && method != "jpeg" && method != "bmp") return 2;
  const std::string out = argv[3];
  QApplication app(argc, argv);
  ui::TMainWindowSetup setup;
  setup.SettingsFile = out + "/../Reelsmith.ini";
  ui::TAVIListWnd window(setup);
  window.show();
  std::ifstream list(argv[2]);
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) window.AppendFrame(line);
  // A fresh folder each run: no question to answer.
  window.Settings().Warnings = false;

  const auto t0 = std::chrono::steady_clock::now();
  const tools::TSaveAllEnd end =
      method == "copy" ? tools::CopyAllFiles(window.ToolServices(), out, true, false)
                       : tools::SaveAllConverted(window.ToolServices(), out,
                                                 method == "jpeg" ? ".JPG" : ".BMP", true, false);
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("save_all_s=%.3f\n", std::chrono::duration<double>(t1 - t0).count());
  return end == tools::TSaveAllEnd::Finished ? 0 : 1;
}
