// The size limits the picture targets load with: a few MiB of pixels keep every input fast, while
// the sides keep the program's limit so inputs still reach its edge.
#pragma once

#include "image/size_limits.h"

inline constexpr image::TSizeLimits kFuzzPictureLimits{.MaxPixelBlockBytes = 4u << 20};
