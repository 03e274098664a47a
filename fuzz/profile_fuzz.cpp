// The settings-file lookup over arbitrary text.
#include <cstdint>
#include <string>

#include "platform/base/text.h"
#include "platform/profile/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The empty section and key names put the lookup's edge cases through every input too.
  for (const char* section : {"Application", "AVI", "JPEGDecoding", ""}) {
    for (const char* key : {"FPS", "AudioFileName", "Colors", ""}) {
      std::string v = platform::Profile::ReadStringFrom(text, section, key, "default");
      // The fallback text is exempt, since it does not come from the input.
      if (v.size() > platform::Profile::kMaxString && v != "default") __builtin_trap();
      (void)platform::ParseInt32(v);
    }
  }
  return 0;
}
