/*
 * Turns stop signals into a cancel flag through file-wide state, as a signal handler is given no
 * object.
 */
#include "reelpack/stop_signals.h"

#include <signal.h>

#include <iterator>

namespace reelpack {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<bool>* g_cancel = nullptr;
std::atomic<int> g_count = 0;
struct sigaction g_previous[std::size(kSignals)];

void Handle(int sig) {
  static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
  if (g_count.fetch_add(1) > 0) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    // The signal is blocked while its handler runs, so the raised one ends the program on return.
    return;
  }
  if (g_cancel) g_cancel->store(true);
}

}  // namespace

// Flag and count are set before the handlers go in, since a signal may come at once.
TStopSignals::TStopSignals(std::atomic<bool>& cancel) {
  g_cancel = &cancel;
  g_count = 0;
  struct sigaction sa = {};
  sa.sa_handler = Handle;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, &g_previous[i]);
}

TStopSignals::~TStopSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
  g_cancel = nullptr;
}

}  // namespace reelpack
