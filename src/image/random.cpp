#include "image/random.h"

namespace image {
namespace {
uint32_t g_seed = 0;
}

uint32_t Random(uint32_t n) {
  g_seed = g_seed * 134775813u + 1u;  // modulo 2^32 by unsigned wrap-around
  return static_cast<uint32_t>((static_cast<uint64_t>(g_seed) * n) >> 32);
}

uint32_t RandomSeed() {
  return g_seed;
}
void SetRandomSeed(uint32_t seed) {
  g_seed = seed;
}

}  // namespace image
