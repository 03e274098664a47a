/*
 * Feeds libjpeg from memory, collects its output in a vector and turns its errors and warnings
 * into a longjmp. The attach functions take their manager from the codec object's permanent pool,
 * so it is freed with that object, and libjpeg then calls the hooks as it uses up or produces
 * bytes. The hooks cast the pub pointer back to the full record, which works because pub is its
 * first member. A caller must run setjmp on the error record before a library call can fail.
 */
#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/jpeg_internal.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace image::jpeg_detail {

namespace {

constexpr size_t kBufferSize = 4096;

// The jump runs no destructors, so frames between the caller's setjmp and this point must not hold
// objects that need one.
void ErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<TJPEGError*>(cinfo->err);
  std::longjmp(error->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages: trace level is 0
  // Counted before the jump, as nothing after ErrorExit runs.
  cinfo->err->num_warnings++;
  ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

struct TMemorySource {
  jpeg_source_mgr pub;
  const uint8_t* data;
  size_t size;
  size_t position;
  JOCTET* buffer;
};

void InitSource(j_decompress_ptr) {}

// Hands out the next piece of the stream: 5000 bytes arrive as 4096, then 904, and the call after
// that finds n == 0. Position 0 at that point means there was no data at all.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<TMemorySource*>(cinfo->src);
  size_t n = std::min(kBufferSize, src->size - src->position);
  if (n == 0) {
    if (src->position == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // With EmitMessage installed this jumps away; the marker below serves an error manager whose
    // emit_message returns.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  } else {
    std::memcpy(src->buffer, src->data + src->position, n);
    src->position += n;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* src = reinterpret_cast<TMemorySource*>(cinfo->src);
  auto left = static_cast<size_t>(count);
  // Skipping 5000 with 100 bytes buffered drops 100, then a full 4096, and moves 804 into the next
  // piece.
  while (left > src->pub.bytes_in_buffer) {
    left -= src->pub.bytes_in_buffer;
    FillInputBuffer(cinfo);
  }
  src->pub.next_input_byte += left;
  src->pub.bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

struct TMemoryDestination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
  JOCTET* buffer;
};

// A C++ exception must not unwind through libjpeg's C frames, so it becomes false here and the
// caller raises a library error once the catch block has ended.
bool Append(std::vector<uint8_t>* out, const JOCTET* bytes, size_t n) noexcept {
  try {
    out->insert(out->end(), bytes, bytes + n);
    return true;
  } catch (...) {
    return false;
  }
}

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TMemoryDestination*>(cinfo->dest);
  // The image pool is emptied after each picture, so the buffer is allocated anew at every start.
  dest->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kBufferSize));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TMemoryDestination*>(cinfo->dest);
  // libjpeg expects the whole buffer to be written here, whatever free_in_buffer says.
  if (!Append(dest->out, dest->buffer, kBufferSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TMemoryDestination*>(cinfo->dest);
  // Writes the last, partly filled buffer: with 1000 bytes free, 3096 are appended.
  if (!Append(dest->out, dest->buffer, kBufferSize - dest->pub.free_in_buffer))
    ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

jpeg_error_mgr* InstallErrorHandler(TJPEGError& error) {
  // Fills in the whole manager, so it has to come before the overrides.
  jpeg_std_error(&error.pub);
  error.pub.trace_level = 0;
  error.pub.error_exit = ErrorExit;
  error.pub.emit_message = EmitMessage;
  error.pub.output_message = OutputMessage;
  return &error.pub;
}

void Fail(j_common_ptr cinfo, int messageCode) {
  cinfo->err->msg_code = messageCode;
  (*cinfo->err->error_exit)(cinfo);
  std::abort();  // error_exit never returns
}

void AttachMemorySource(j_decompress_ptr cinfo, std::span<const uint8_t> data) {
  auto common = reinterpret_cast<j_common_ptr>(cinfo);
  auto* src = static_cast<TMemorySource*>(
      (*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(TMemorySource)));
  src->buffer =
      static_cast<JOCTET*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, kBufferSize));
  src->data = data.data();
  src->size = data.size();
  src->position = 0;
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.next_input_byte = nullptr;
  // An empty buffer makes the library call FillInputBuffer at its first read.
  src->pub.bytes_in_buffer = 0;
  cinfo->src = &src->pub;
}

void AttachMemoryDestination(j_compress_ptr cinfo, std::vector<uint8_t>* out) {
  auto* dest = static_cast<TMemoryDestination*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TMemoryDestination)));
  dest->out = out;
  dest->buffer = nullptr;
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyOutputBuffer;
  dest->pub.term_destination = TermDestination;
  cinfo->dest = &dest->pub;
}

bool ConvertFile(
    const std::string& source, const std::string& target,
    const std::function<bool(std::span<const uint8_t>, std::vector<uint8_t>&)>& convert) {
  if (!platform::FileExists(source)) return false;
  try {
    std::vector<uint8_t> out;
    if (!convert(platform::ReadWholeFile(source), out)) return false;
    platform::WriteWholeFile(target, out);  // leaves no half-written file behind
    return true;
  } catch (const platform::FileError&) {
    return false;
  }
}

}  // namespace image::jpeg_detail
