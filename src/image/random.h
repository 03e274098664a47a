// The program's one random generator: a linear congruential sequence that starts at seed 0 and is
// never reseeded, so every draw depends on all draws before it.
#pragma once

#include <cstdint>

namespace image {

// A number in 0 .. n-1 (0 for n = 0).
uint32_t Random(uint32_t n);

uint32_t RandomSeed();
void SetRandomSeed(uint32_t seed);

}  // namespace image
