// One "Print All" job on a main window, printed to a PDF file as the print dialog's "Print to
// File" would (Letter paper at 300 dpi), timed from the command to the finished file. Prints
// print_all_s=SECONDS maxrss_kb=PEAK (the peak resident memory of the whole run).
//   print_all_bench rows|columns|row|column|fit|screen LIST OUT.PDF
// LIST holds one image file name a line. The window's settings file is beside OUT.PDF, so the
// user's own is never touched.
#include <sys/resource.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tools/printing.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  const std::map<std::string, tools::TPrintLayout> layouts = {
      {"rows", tools::TPrintLayout::Rows},
      {"columns", tools::TPrintLayout::Columns},
      {"row", tools::TPrintLayout::OneRowPerPage},
      {"column", tools::TPrintLayout::OneColumnPerPage},
      {"fit", tools::TPrintLayout::EachFitToPage},
      {"screen", tools::TPrintLayout::EachScreenSize}};
  if (argc != 4 || !layouts.count(argv[1])) {
    std::fprintf(stderr,
                 "usage: print_all_bench rows|columns|row|column|fit|screen LIST OUT.PDF\n");
    return 2;
  }
  const std::string pdf = argv[3];
  QApplication app(argc, argv);
  ui::TMainWindowSetup setup;
  setup.SettingsFile = (std::filesystem::path(pdf).parent_path() / "Reelsmith.ini").string();
  ui::TAVIListWnd window(setup);
  window.show();
  std::ifstream list(argv[2]);
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) window.AppendFrame(line);
  tools::ScopedPrinterChoice choice(tools::PdfFileChoice(pdf, 8.5, 11, 300));

  const auto t0 = std::chrono::steady_clock::now();
  tools::PrintAll(window.ToolServices(), layouts.at(argv[1]));
  const auto t1 = std::chrono::steady_clock::now();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("print_all_s=%.3f maxrss_kb=%ld\n", std::chrono::duration<double>(t1 - t0).count(),
              usage.ru_maxrss);
  return std::filesystem::exists(pdf) ? 0 : 1;
}
