/*
 * Runs one piece of work per index on worker threads, ahead of a caller that takes the results in
 * rising order. A slot's state, from Waiting through Running and Done to Gone, changes under
 * mutex_, while the work itself runs unlocked. Take and Drop move first_ forward only, which gives
 * up what was passed and opens the window for the workers.
 */
#include "tools/save_ahead.h"

#include <algorithm>

#include "platform/base/cores.h"

namespace tools {

// The window is two wider than the threads asked for, before they are capped: 4 threads and 3
// slots give 3 workers and a window of 6.
TSaveAhead::TSaveAhead(std::vector<bool> mayRunAhead, Work work, unsigned threads)
    : mayRunAhead_(std::move(mayRunAhead)),
      work_(std::move(work)),
      ahead_(threads + 2),
      slots_(mayRunAhead_.size()) {
  threads = static_cast<unsigned>(std::min<size_t>(threads, slots_.size()));
  workers_.reserve(threads);
  for (unsigned k = 0; k < threads; ++k) workers_.emplace_back([this] { WorkLoop(); });
}

TSaveAhead::~TSaveAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  // The slots go with their staged files.
}

unsigned TSaveAhead::DefaultThreads() {
  const unsigned cores = platform::UsableCores();
  // With one core there are no workers, and Take does the work itself.
  return cores > 1 ? cores : 0;
}

// An exception is carried in failure, since one leaving a worker thread would end the program.
TPrepared TSaveAhead::Run(size_t index) const noexcept {
  TPrepared prepared;
  try {
    prepared.file = work_(index);
  } catch (...) {
    prepared.file.reset();
    prepared.failure = std::current_exception();
  }
  return prepared;
}

void TSaveAhead::WorkLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    size_t pick = slots_.size();
    const size_t end = std::min(slots_.size(), first_ + ahead_);
    for (size_t j = first_; j < end; ++j) {
      if (slots_[j].state == State::Waiting && mayRunAhead_[j]) {
        pick = j;
        break;
      }
    }
    if (pick == slots_.size()) {
      wake_.wait(lock);
      continue;
    }
    slots_[pick].state = State::Running;
    lock.unlock();
    TPrepared prepared = Run(pick);
    lock.lock();
    // Take or Drop may have passed this index while the lock was off.
    if (pick < first_ || stopping_) {
      // Nobody will take it any more: remove the staged file outside the lock.
      slots_[pick].state = State::Gone;
      lock.unlock();
      prepared = {};
      lock.lock();
      continue;
    }
    slots_[pick].prepared = std::move(prepared);
    slots_[pick].state = State::Done;
    done_.notify_all();
  }
}

// Call with mutex_ held. Finished results go to garbage, for the caller to destroy unlocked.
void TSaveAhead::MoveTo(size_t first, std::vector<TPrepared>& garbage) {
  for (size_t j = first_; j < first && j < slots_.size(); ++j) {
    Slot& slot = slots_[j];
    if (slot.state == State::Done) garbage.push_back(std::move(slot.prepared));
    // A running copy is thrown away by its worker once it sees it was passed.
    if (slot.state != State::Running) slot.state = State::Gone;
  }
  if (first > first_) first_ = first;
  wake_.notify_all();
}

TPrepared TSaveAhead::Take(size_t index) {
  // Declared before the lock, so it is destroyed after the unlock.
  std::vector<TPrepared> garbage;
  std::unique_lock lock(mutex_);
  MoveTo(index, garbage);
  Slot& slot = slots_.at(index);
  TPrepared prepared;
  if (slot.state == State::Gone) return prepared;  // dropped or taken before
  if (slot.state == State::Waiting) {
    // Marked first, so that no worker picks it while this thread does the work.
    slot.state = State::Running;
    lock.unlock();
    garbage.clear();
    prepared = Run(index);
    lock.lock();
  } else {
    done_.wait(lock, [&] { return slot.state == State::Done; });
    prepared = std::move(slot.prepared);
  }
  slot.state = State::Gone;
  MoveTo(index + 1, garbage);
  return prepared;
}

void TSaveAhead::Drop(size_t index) {
  std::vector<TPrepared> garbage;
  std::lock_guard lock(mutex_);
  MoveTo(index + 1, garbage);
}

}  // namespace tools
