// A stand-in entry for checking the replay itself: it returns what the input's first character
// says ('0' keeps, '-' leaves out, any other digit refuses), and traps on '!'.
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] == '!') __builtin_trap();
  if (data[0] == '-') return -1;
  return data[0] - '0';
}
