/*
 * Chooses where failure details go and prints them line by line; with no receiver installed, a
 * silent one swallows them.
 */
#include "platform/services/diagnostics.h"

namespace platform {

namespace {

class SilentDiagnostics : public Diagnostics {
 public:
  void Report(const std::string&) override {}
};

void WriteLines(std::FILE* out, const char* prefix, const std::string& detail) {
  size_t pos = 0;
  // The <= matters: "a\n" has size 2, so after "a" pos is 2 and one more line, just the prefix, is
  // printed. For "a\nb" pos goes 0, 2, 4 and the loop ends.
  while (pos <= detail.size()) {
    size_t end = detail.find('\n', pos);
    if (end == std::string::npos) end = detail.size();
    std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(end - pos), detail.data() + pos);
    pos = end + 1;
  }
  std::fflush(out);
}

}  // namespace

Diagnostics& diagnostics() {
  return Seam<Diagnostics>::CurrentOr<SilentDiagnostics>();
}

StreamDiagnostics::StreamDiagnostics(std::FILE* out) : out_(out) {}

void StreamDiagnostics::Report(const std::string& detail) {
  if (!detail.empty()) WriteLines(out_, "  ", detail);
}

DebugLogDiagnostics::DebugLogDiagnostics(const char* debugSetting, std::FILE* log)
    : enabled_(debugSetting != nullptr), log_(log) {}

void DebugLogDiagnostics::Report(const std::string& detail) {
  if (enabled_ && !detail.empty()) WriteLines(log_, "reelsmith debug: ", detail);
}

}  // namespace platform
