// Makes the copies of a save-all job ahead on worker threads, each into its own staged file in
// the target folder, while the job walks the list in order on the user-interface thread: the
// questions, the labels and the renames into place stay there, in list order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/staged_file.h"

namespace tools {

// One entry's copy, finished but not in place yet.
struct TPrepared {
  std::unique_ptr<TStagedFile> file;  // null: the picture could not be converted
  std::exception_ptr failure;         // a file error on the way; file is then null
};

class TSaveAhead {
 public:
  // Makes entry i's copy; runs on any thread and must not touch the user interface.
  using Work = std::function<std::unique_ptr<TStagedFile>(size_t index)>;

  // One flag per entry: false keeps that entry from being made ahead (it is made when taken,
  // on the caller's thread), for a source that an earlier entry's copy may overwrite.
  // threads 0 makes everything when taken.
  TSaveAhead(std::vector<bool> mayRunAhead, Work work, unsigned threads);
  // Waits for the copies in progress and removes every staged file not taken.
  ~TSaveAhead();
  TSaveAhead(const TSaveAhead&) = delete;
  TSaveAhead& operator=(const TSaveAhead&) = delete;

  // Entry index's copy, waiting for it when needed; indexes in increasing order.
  TPrepared Take(size_t index);
  // The job is done with entries up to index without taking index's copy (its staged file,
  // made or still to come, is removed).
  void Drop(size_t index);

  // Worker threads for this machine: every usable core (the caller mostly waits), none on one.
  static unsigned DefaultThreads();

 private:
  enum class State { Waiting, Running, Done, Gone };
  struct Slot {
    State state = State::Waiting;
    TPrepared prepared;
  };
  TPrepared Run(size_t index) const noexcept;
  void WorkLoop();
  // Moves the window's start to first; the copies it passes over go to garbage, to be removed
  // outside the lock. Called with the lock held.
  void MoveTo(size_t first, std::vector<TPrepared>& garbage);

  std::vector<bool> mayRunAhead_;
  Work work_;
  size_t ahead_;
  std::vector<Slot> slots_;
  size_t first_ = 0;  // the entry the job is at; copies are made up to first_ + ahead_ - 1
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
};

}  // namespace tools
