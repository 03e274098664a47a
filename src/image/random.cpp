#include "image/random.h"

namespace image {

uint32_t TRandom::Random(uint32_t n) {
  seed_ = seed_ * 134775813u + 1u;  // modulo 2^32 by unsigned wrap-around
  return static_cast<uint32_t>((static_cast<uint64_t>(seed_) * n) >> 32);
}

}  // namespace image
