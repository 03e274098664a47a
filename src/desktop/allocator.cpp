/*
 * Raises glibc malloc's mmap and trim thresholds to 256 MiB for the whole process.
 */
#include "desktop/allocator.h"

#include <malloc.h>

namespace desktop {

void KeepPictureBuffersForReuse() {
  constexpr int kLargeBlock = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  mallopt(M_TRIM_THRESHOLD, kLargeBlock);
}

}  // namespace desktop
