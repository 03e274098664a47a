// Start of the window program to its first painted main window. Prints the wall clock at the
// first paint (nanoseconds since the epoch, for the caller who noted when it started the
// process) and the time since main began, then leaves without waiting for a user.
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "app/window_mode.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  return app::RunWindowMode(argc, argv, {}, [started](ui::TAVIListWnd&) {
    const auto now = std::chrono::steady_clock::now();
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    std::printf(
        "painted_ns=%lld in_process_ms=%.1f\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()),
        std::chrono::duration<double, std::milli>(now - started).count());
    std::fflush(stdout);
    QApplication::exit(0);
  });
}
