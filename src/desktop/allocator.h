// How the window program asks the C library to treat large blocks.
#pragma once

namespace desktop {

// A picture shown in the window needs buffers of tens of megabytes, and the next picture needs
// the same again. By default glibc maps each such block afresh and unmaps it when freed, so
// every load pays for the kernel zeroing new pages (a third of the time of showing a 12-megapixel
// JPEG). Blocks below kLargeBlock come from the heap instead and up to that much freed memory
// stays there for the next picture. Call it once at start-up, before the first picture.
void KeepPictureBuffersForReuse();

}  // namespace desktop
