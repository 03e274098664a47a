/*
 * Prints which seam was called from the wrong thread, then aborts the process.
 */
#include "platform/base/seam.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

void SeamReachedFromWrongThread(const char* interfaceTypeName) {
  int status = 0;
  // The demangler returns malloc memory, hence free as deleter; on failure it gives null and the
  // raw type name is printed instead.
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(interfaceTypeName, nullptr, nullptr, &status), &std::free);
  std::fprintf(stderr,
               "reelsmith: the %s seam was reached from a thread that does not own it; worker "
               "threads must hand their news to the thread that installed it\n",
               status == 0 && readable ? readable.get() : interfaceTypeName);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
