#include "app/batch_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace app {

namespace {

// A signal handler reaches nothing but this; lock-free atomics are safe to use from it.
std::atomic<TStopSignals*> g_active = nullptr;
static_assert(std::atomic<TStopSignals*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// One write of at most PIPE_BUF bytes to a pipe is never split or mixed with another.
template <class T>
void WriteWhole(int fd, const T& value) {
  static_assert(sizeof(T) <= PIPE_BUF);
  while (write(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

template <class T>
bool ReadWhole(int fd, T& value) {
  ssize_t n;
  do {
    n = read(fd, &value, sizeof value);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof value);
}

}  // namespace

TStopSignals::TStopSignals() {
  if (pipe2(pipe_, O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
  if (pipe2(first_, O_CLOEXEC | O_NONBLOCK) != 0) first_[0] = first_[1] = -1;
  // The watcher starts before the handler is in place, so a second signal always finds it.
  if (pipe_[0] >= 0) watcher_ = std::thread([this] { Watch(); });
  g_active = this;
  struct sigaction action = {};
  action.sa_sigaction = &TStopSignals::Handle;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

TStopSignals::~TStopSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  g_active = nullptr;
  if (watcher_.joinable()) {
    WriteWhole(pipe_[1], Event{0, 0, 0});
    watcher_.join();
  }
  for (int fd : pipe_)
    if (fd >= 0) close(fd);
  for (int fd : first_)
    if (fd >= 0) close(fd);
}

void TStopSignals::RemoveOnSecondSignal(std::string folder) {
  std::lock_guard lock(folderLock_);
  folder_ = std::move(folder);
}

void TStopSignals::Handle(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (TStopSignals* self = g_active.load()) {
    self->requested_ = true;
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (self->pipe_[1] >= 0)
      WriteWhole(self->pipe_[1], Event{sig, info ? info->si_pid : 0,
                                       int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec});
  }
  errno = savedErrno;
}

// On its own thread, since the handler may do no more than pass the signal on.
void TStopSignals::Watch() {
  std::optional<Event> first;
  Event e;
  while (ReadWhole(pipe_[0], e) && e.sig != 0) {
    if (!first) {
      first = e;
      if (first_[1] >= 0) WriteWhole(first_[1], char{1});
      continue;
    }
    const bool repeat =
        e.sig == first->sig && e.sender == first->sender && e.at - first->at < kRepeatNanoseconds;
    if (!repeat) EndNow(e.sig);
  }
}

void TStopSignals::EndNow(int sig) {
  std::string folder;
  {
    std::lock_guard lock(folderLock_);
    folder = folder_;
  }
  std::error_code ec;
  if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  // Ended by the signal itself, so whoever sent it sees that it did.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace app
