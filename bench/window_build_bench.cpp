// One build started from the window program as a user starts it: the list read into the
// window, a make item run with its save dialog answered, the build run to its end inside the
// window's event loop. Prints the build's time (from the item to the finished file).
//   window_build_bench LIST AVI ITEM [CANCEL_MS]
// ITEM: 1..6 for "2 Color" .. "32 bit true color". With CANCEL_MS the Cancel button is clicked
// that long after the start, and the time from the click to the build's end is printed too.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/window_mode.h"
#include "platform/services/dialogs.h"
#include "ui/main_window.h"

namespace {

// The save dialog, answered with the AVI name.
class TAnsweredDialogs : public platform::FileDialogs {
 public:
  explicit TAnsweredDialogs(std::string name) : name_(std::move(name)) {}
  platform::FileDialogResult Run(const platform::FileDialogRequest&) override {
    return {true, name_};
  }

 private:
  std::string name_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: window_build_bench LIST AVI ITEM [CANCEL_MS]\n");
    return 2;
  }
  const std::string list = argv[1];
  const std::string avi = argv[2];
  const int item = std::atoi(argv[3]);
  const int cancelMs = argc == 5 ? std::atoi(argv[4]) : -1;
  if (item < 1 || item > 6) return 2;
  int status = 1;
  const int rc = app::RunWindowMode(1, argv, {}, [&](ui::TAVIListWnd& window) {
    if (window.ReadListFile(list)) {
      TAnsweredDialogs dialogs(avi);
      platform::ScopedFileDialogs scope(dialogs);
      std::chrono::steady_clock::time_point clicked{};
      if (cancelMs >= 0) {
        QTimer::singleShot(cancelMs, &window, [&] {
          clicked = std::chrono::steady_clock::now();
          window.CancelBtn->click();
        });
      }
      const auto t0 = std::chrono::steady_clock::now();
      window.MakeItems[static_cast<size_t>(item)]->trigger();
      const auto t1 = std::chrono::steady_clock::now();
      std::printf("window_build_s=%.3f", std::chrono::duration<double>(t1 - t0).count());
      if (clicked != std::chrono::steady_clock::time_point{})
        std::printf(" cancel_ms=%.1f",
                    std::chrono::duration<double, std::milli>(t1 - clicked).count());
      std::printf("\n");
      std::fflush(stdout);
      status = window.BuildSession().BuildCancelled && cancelMs < 0 ? 1 : 0;
    }
    QApplication::exit(0);
  });
  return rc != 0 ? rc : status;
}
