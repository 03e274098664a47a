// The save service: a new AVI file from streams of other files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/avifile/avifile.h"

namespace platform {

// Called with a percentage 0..100 (at least once for every percent); nonzero aborts.
using AVISAVECALLBACK = std::function<int32_t(int32_t percent)>;

// Writes `file` (replaced when it exists) from `count` streams with one options record each
// (a record may be null: copy). Video is recompressed when its record names a compressor,
// decompressed to full frames for kUncompressedHandler, else copied sample by sample; other
// streams are copied. An audio record with AVICOMPRESSF_INTERLEAVE interleaves that stream
// with the video every dwInterleaveEvery frames. Pictures for a compressor are encoded on worker
// threads a few ahead of the file, which still gets every chunk in order. AVIERR_USERABORT when
// the callback aborts (the file then holds what was asked for so far). AVIERR_OK only once the
// file is finished on disk, indexes included. `handler` is not used.
HRESULT AVISaveV(const std::string& file, void* handler, const AVISAVECALLBACK& callback,
                 int32_t count, PAVISTREAM* streams, AVICOMPRESSOPTIONS** options);

}  // namespace platform
