// Full-screen captures through the capture window, each to a temporary BMP and its link in the
// frame list (the destination the window starts with), timed from the command to the new entry
// being current. Needs an X11 display (bench/capture_screen.sh starts a private one). Prints one
// capture_ms=MILLISECONDS line per capture, after one capture that warms up.
//   capture_screen_bench [COUNT]        (COUNT=15)
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/capture_wnd.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 15;
  QApplication app(argc, argv);
  ui::TMainWindowSetup setup;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  setup.SettingsFile = std::string(config ? config : "/tmp") + "/Reelsmith.ini";
  ui::TAVIListWnd window(setup);
  window.show();
  tools::TCaptureTool capture(window.ToolServices(), window.TempFiles(), window.SharedDialogs());
  capture.CreateOptionsWindow();
  capture.Show();
  tools::TCWnd& w = *capture.Window();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  if (!desktop::MakeScreenCapture()->Available()) {
    std::fprintf(stderr, "capture_screen_bench: no X11 display\n");
    return 1;
  }
  for (int i = 0; i <= count; ++i) {
    const int before = window.FrameList().Count();
    const auto t0 = std::chrono::steady_clock::now();
    w.BitBtn3Click();
    const auto t1 = std::chrono::steady_clock::now();
    if (window.FrameList().Count() != before + 1) {
      std::fprintf(stderr, "capture_screen_bench: no link added\n");
      return 1;
    }
    if (i > 0)
      std::printf("capture_ms=%.1f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
  }
  return 0;
}
