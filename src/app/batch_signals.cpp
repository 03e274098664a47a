#include "app/batch_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace app {

namespace {

// A signal handler reaches nothing but this; lock-free atomics are safe to use from it.
std::atomic<TStopSignals*> g_active = nullptr;
static_assert(std::atomic<TStopSignals*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void WriteByte(int fd, unsigned char byte) {
  while (write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

TStopSignals::TStopSignals() {
  if (pipe2(pipe_, O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
  // The watcher starts before the handler is in place, so a second signal always finds it.
  if (pipe_[0] >= 0) watcher_ = std::thread([this] { WaitForSecondSignal(); });
  g_active = this;
  struct sigaction action = {};
  action.sa_handler = &TStopSignals::Handle;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

TStopSignals::~TStopSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  g_active = nullptr;
  if (watcher_.joinable()) {
    WriteByte(pipe_[1], 0);
    watcher_.join();
  }
  for (int fd : pipe_)
    if (fd >= 0) close(fd);
}

void TStopSignals::RemoveOnSecondSignal(std::string folder) {
  std::lock_guard lock(folderLock_);
  folder_ = std::move(folder);
}

void TStopSignals::Handle(int sig) {
  const int savedErrno = errno;
  TStopSignals* self = g_active.load();
  if (self && self->requested_.exchange(true) && self->pipe_[1] >= 0)
    WriteByte(self->pipe_[1], static_cast<unsigned char>(sig));
  errno = savedErrno;
}

// On its own thread, since nothing but a byte may be written from the handler.
void TStopSignals::WaitForSecondSignal() {
  unsigned char sig = 0;
  ssize_t n;
  do {
    n = read(pipe_[0], &sig, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1 || sig == 0) return;
  std::string folder;
  {
    std::lock_guard lock(folderLock_);
    folder = folder_;
  }
  std::error_code ec;
  if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  // Ended by the signal itself, so whoever sent it sees it did.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace app
