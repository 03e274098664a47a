// The largest picture a loader takes from a file, chosen by its caller. The defaults are the
// program's; a caller that must stay fast or small on hostile input (a fuzzer, a preview) passes
// smaller ones. Limits above the defaults count as the defaults, past which a picture no longer
// fits the picture record.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/avi_types.h"

namespace image {

struct TSizeLimits {
  int32_t MaxDimension = platform::kMaxPictureDimension;        // pixels a side
  uint64_t MaxPixelBlockBytes = platform::kMaxPixelBlockBytes;  // bytes of the pixel rows

  bool SideFits(int64_t pixels) const {
    return pixels <= std::min<int64_t>(MaxDimension, platform::kMaxPictureDimension);
  }
  bool BlockFits(uint64_t bytes) const {
    return bytes <= std::min(MaxPixelBlockBytes, platform::kMaxPixelBlockBytes);
  }
};

}  // namespace image
