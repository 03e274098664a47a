// What the engine's worker threads do with an exception: the entry point of every worker runs
// its job through CatchAll, so nothing a job throws (std::bad_alloc included) ends the program.
// The exception is handed to the thread that owns the job, which reports it as the failure of the
// item it was meant for, the way a failed decode or write is reported.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace engine {

// Runs job; the exception it threw, or null when it finished.
template <class Job>
std::exception_ptr CatchAll(Job&& job) noexcept {
  try {
    job();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// The text of a caught exception ("std::bad_alloc"; "unknown exception" for what is no
// std::exception).
std::string FailureText(const std::exception_ptr& failure);

// A way into a worker for tests: called on the worker thread with the number of each item it
// takes up, and with -1 as the worker starts; whatever it throws stands for a failure at that
// point. Empty in the program.
using TWorkerProbe = std::function<void(int32_t item)>;

}  // namespace engine
