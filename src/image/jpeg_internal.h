// Pieces shared by the JPEG decoder and encoder: the error handler, the memory source and
// destination, and the conversion of one file into another.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/base/avi_types.h"

namespace image::jpeg_detail {

// The library's own memory per picture. Whole-image buffers (progressive or optimised coding,
// two-pass quantizing) of about twice the largest pixel block still fit; past this the
// library fails instead of allocating.
constexpr long kLibraryMemoryLimit = 2 * static_cast<long>(platform::kMaxPixelBlockBytes);

// libjpeg's standard error manager with a jump back to the caller's setjmp on a fatal error
// and on the first warning (a warning fails the operation, so decoding on is wasted work).
// Nothing is printed.
struct TJPEGError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
jpeg_error_mgr* InstallErrorHandler(TJPEGError& error);

// Ends the operation through the error manager, like a library error would.
[[noreturn]] void Fail(j_common_ptr cinfo, int messageCode);

// Reads the stream through a 4096-byte buffer; an empty stream is a fatal error, the end of a
// non-empty one a warning followed by an end-of-image marker. The span must outlive cinfo's use.
void AttachMemorySource(j_decompress_ptr cinfo, std::span<const uint8_t> data);
// Appends the compressed data to out through a 4096-byte buffer; out must outlive cinfo's use.
void AttachMemoryDestination(j_compress_ptr cinfo, std::vector<uint8_t>* out);

// Reads source whole, converts it in memory and writes target only when that succeeded. False,
// with nothing thrown, when source is missing or unreadable, the conversion fails or target
// cannot be written (a partly written target is removed).
bool ConvertFile(
    const std::string& source, const std::string& target,
    const std::function<bool(std::span<const uint8_t>, std::vector<uint8_t>&)>& convert);

}  // namespace image::jpeg_detail
