// Both list-file readers over arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/list_files.h"
#include "support/scripted_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One services object serves every input in the process, so its recorded calls are cleared each
  // time and cannot pile up.
  static platform::ScriptedServices ui;
  platform::ScopedServices scope(ui);
  ui.calls.clear();
  std::string text(reinterpret_cast<const char*>(data), size);

  engine::TFrameList list;
  platform::ScriptedStatusText caption;
  engine::AddListText(text, list, caption);

  engine::TTextListReader reader;
  // An empty input skips this reader, as fmemopen may refuse a size of zero.
  if (std::FILE* f = size ? fmemopen(text.data(), text.size(), "rb") : nullptr) {
    reader.Open(f);
    std::string line;
    size_t total = 0;
    while (reader.ReadLine(line)) total += line.size() + 1;
    // The last line may lack its newline yet is still counted with one: "a\nb" is 3 bytes but adds
    // up to 4.
    if (total > size + 1) __builtin_trap();  // lines can never hold more than the input
  }
  return 0;
}
