// File and stream objects over a parsed AVI or WAVE file, for reading only.
#pragma once

#include <memory>

#include "platform/avifile/avi_parse.h"

namespace platform::riff {

// Parses the bytes and makes a file object with one reference; AVIERR_BADFORMAT when the bytes
// are no AVI or WAVE file.
HRESULT OpenReadFile(std::shared_ptr<const ByteSource> src, PAVIFILE* file);

}  // namespace platform::riff
