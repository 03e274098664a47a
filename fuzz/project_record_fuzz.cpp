// The project record's reader over arbitrary bytes: what it accepts it writes back the same.
#include <cstdint>
#include <string_view>

#include "engine/project_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::TRecordReading reading = engine::ReadProjectRecord(text);
  if (reading.Record.has_value() == reading.Error.empty()) {
    // A record or a message, never both or neither.
  } else {
    __builtin_trap();
  }
  if (!reading.Record) return 0;
  const engine::TRecordReading again =
      engine::ReadProjectRecord(engine::WriteProjectRecord(*reading.Record));
  if (!again.Record || !(*again.Record == *reading.Record)) __builtin_trap();
  return 0;
}
