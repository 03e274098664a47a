// The project record: the frame list in a small, versioned text file (docs/project-record.md).
// The window keeps one as its recovery record; the same text serves as a project file. The
// reader is strict: a record cut short or damaged anywhere is refused whole, with one message
// that says where, and nothing of it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct TRecordEntry {
  std::string Name;
  int32_t Count = 1;
  bool Temporary = false;  // a pasted, captured or imported picture that exists nowhere else
  bool operator==(const TRecordEntry&) const = default;
};

struct TProjectRecord {
  static constexpr int32_t kVersion = 1;
  static constexpr int32_t kMaxCount = 1000000;  // what the flip box takes
  static constexpr int32_t kMaxFramesPerSecond = 10000;
  static constexpr size_t kMaxName = 4096;
  static constexpr size_t kMaxEntries = 10000000;

  int32_t FramesPerSecond = 15;
  std::vector<TRecordEntry> Entries;
  // The [Build] section's keys in their order, kept as written; version 1 defines none, so a
  // later version can add build choices without a new layout.
  std::vector<std::pair<std::string, std::string>> Build;

  int TemporaryCount() const;
  bool operator==(const TProjectRecord&) const = default;
};

// The record's text. Names are written as they are, with "\" "\n" and "\r" escaped.
std::string WriteProjectRecord(const TProjectRecord& record);

struct TRecordReading {
  std::optional<TProjectRecord> Record;  // set only when the whole text was read
  std::string Error;                     // otherwise: "line N: what is wrong", or what is missing
};
TRecordReading ReadProjectRecord(std::string_view text);

}  // namespace engine
