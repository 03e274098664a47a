// Where the technical details of a failure go: what a library said when it refused, after the
// user was told in the program's own words. Batch mode prints them on standard error after the
// message; the windows keep them in a debug log when REELSMITH_DEBUG is set; with nothing
// installed they go nowhere.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/seam.h"

namespace platform {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // One or more lines, without the last line end.
  virtual void Report(const std::string& detail) = 0;
};

// The diagnostics in use; never null (one that keeps nothing by default).
Diagnostics& diagnostics();

using ScopedDiagnostics = Seam<Diagnostics>::Scoped;

// Batch mode: each line of a report on its own line of out, indented by two spaces, so that it
// reads as the detail of the message printed just before.
class StreamDiagnostics : public Diagnostics {
 public:
  explicit StreamDiagnostics(std::FILE* out = stderr);
  void Report(const std::string& detail) override;

 private:
  std::FILE* out_;
};

// The windows' debug log: when REELSMITH_DEBUG is set (to any value, even an empty one) each
// line goes to log (standard error by default) as "reelsmith debug: <line>"; otherwise nothing
// is written.
class DebugLogDiagnostics : public Diagnostics {
 public:
  // debugSetting: the variable's value, nullptr when it is not set.
  explicit DebugLogDiagnostics(const char* debugSetting = std::getenv("REELSMITH_DEBUG"),
                               std::FILE* log = stderr);
  bool Enabled() const { return enabled_; }
  void Report(const std::string& detail) override;

 private:
  bool enabled_;
  std::FILE* log_;
};

}  // namespace platform
