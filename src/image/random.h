// The program's random generator: a linear congruential sequence that starts at seed 0 and is
// never reseeded, so every draw depends on all draws before it. The program owns one and hands it
// to everything that draws.
#pragma once

#include <cstdint>

namespace image {

class TRandom {
 public:
  explicit TRandom(uint32_t seed = 0) : seed_(seed) {}

  // A number in 0 .. n-1 (0 for n = 0); every call advances the seed.
  uint32_t Random(uint32_t n);
  uint32_t Seed() const { return seed_; }

 private:
  uint32_t seed_;
};

}  // namespace image
