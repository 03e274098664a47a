// PNG to BMP file data.
#include "image/png.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "image/jpeg_bmp.h"
#include "platform/base/avi_types.h"
#include "platform/base/files.h"

namespace image {

namespace {

using bmp_detail::kHeadersSize;

struct TReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
};

// Where the picture goes: given the BMP headers and colour table, a place for the bottom-up
// rows of pixelBytes; null when there is none.
class TDestination {
 public:
  virtual ~TDestination() = default;
  virtual uint8_t* Rows(std::span<const uint8_t> headers, size_t pixelBytes) = 0;
};

// BMP file data: the headers, then the rows.
class TBmpData : public TDestination {
 public:
  explicit TBmpData(std::vector<uint8_t>& out) : out_(out) {}
  uint8_t* Rows(std::span<const uint8_t> headers, size_t pixelBytes) override {
    out_.assign(headers.size() + pixelBytes, 0);
    std::memcpy(out_.data(), headers.data(), headers.size());
    return out_.data() + headers.size();
  }

 private:
  std::vector<uint8_t>& out_;
};

// A picture record, its rows read straight into its pixel block: spare's when it has the size,
// else fresh memory that the rows are the first to touch.
class TPictureRows : public TDestination {
 public:
  TPictureRows(TPackedDIB& picture, TSpareBlock& spare) : picture_(picture), spare_(spare) {}
  uint8_t* Rows(std::span<const uint8_t> headers, size_t pixelBytes) override {
    // Headers without rows: the record takes a zeroed block of the size, which it has not
    // touched yet.
    if (!picture_.LoadFromStream(headers)) return nullptr;
    if (static_cast<size_t>(picture_.BitsSize) != pixelBytes) return nullptr;
    if (spare_.block && spare_.bytes == pixelBytes) picture_.ReplaceBits(std::move(spare_.block));
    return picture_.Bits;
  }

 private:
  TPackedDIB& picture_;
  TSpareBlock& spare_;
};

struct TDecodeJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  TReader reader;
  std::vector<uint8_t> headers;  // BMP headers and colour table
  std::vector<png_bytep> rows;   // top row first, pointing into the bottom-up pixels
};

// Chunks this loader has no use for: skipped unread (their CRC is still checked), so that no
// colour profile or text is inflated for nothing.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0sBIT\0sPLT\0sRGB\0"
    "tEXt\0tIME\0tRNS\0zTXt";
constexpr int kSkippedChunkCount = sizeof kSkippedChunks / 5;

// Data missing at the end is an error: the compressed rows cannot be completed.
void ReadData(png_structp png, png_bytep out, size_t length) {
  auto* reader = static_cast<TReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->position) png_error(png, "file ends early");
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
}

// Nothing is printed; an error leaves through the job's jump buffer.
void OnError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// ---- The common case without libpng ----
// 8-bit RGB or RGBA without interlacing, what renders and ffmpeg write, inflated by libdeflate
// (several times faster than zlib on such pictures) and unfiltered here. Anything else, and any
// file this path does not find plainly sound, goes to libpng, which decides what it holds.

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

struct TDeflateFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor and the buffers a thread reuses from picture to picture.
struct TFastBuffers {
  std::unique_ptr<libdeflate_decompressor, TDeflateFree> inflater{libdeflate_alloc_decompressor()};
  std::vector<uint8_t> compressed;  // the IDAT chunks' data, joined
  std::vector<uint8_t> filtered;    // a filter byte and the row's bytes, every row
};

// The PNG filters undone in place; prior is the row above as it was unfiltered (null for the
// first). False for a filter type that does not exist.
bool Unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp) {
  switch (type) {
    case 0: return true;
    case 1:
      for (size_t i = bpp; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      if (prior)
        for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      return true;
    case 3:
      for (size_t i = 0; i < bytes; ++i) {
        const unsigned left = i >= bpp ? row[i - bpp] : 0, up = prior ? prior[i] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + up) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < bytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = prior ? prior[i] : 0;
        const int c = i >= bpp && prior ? prior[i - bpp] : 0;
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        row[i] = static_cast<uint8_t>(row[i] + predictor);
      }
      return true;
    default: return false;
  }
}

bool DecodeFast(std::span<const uint8_t> png, const TSizeLimits& limits,
                TDestination& destination) {
  const uint8_t* data = png.data();
  const size_t size = png.size();
  if (size < 8 + 25 || Be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  const uint8_t* ihdr = data + 16;
  const uint32_t width = Be32(ihdr), height = Be32(ihdr + 4);
  const bool alpha = ihdr[9] == PNG_COLOR_TYPE_RGB_ALPHA;
  if (ihdr[8] != 8 || (ihdr[9] != PNG_COLOR_TYPE_RGB && !alpha) || ihdr[10] || ihdr[11] || ihdr[12])
    return false;
  if (width == 0 || height == 0 || !limits.SideFits(width) || !limits.SideFits(height))
    return false;
  const size_t bpp = alpha ? 4 : 3, rowBytes = bpp * width;
  const unsigned bitCount = alpha ? 32 : 24;
  const size_t stride = platform::DibRowBytes(width, bitCount);
  if (!limits.BlockFits(uint64_t{stride} * height)) return false;

  thread_local TFastBuffers buffers;
  if (!buffers.inflater) return false;
  buffers.compressed.clear();
  // Every chunk's length and CRC; after IHDR the IDAT chunks in one run, pHYs as libpng takes it
  // (the first, before the data), no critical chunk but the known ones; IEND at last.
  uint32_t xPerMetre = 0, yPerMetre = 0;
  bool resolution = false, dataSeen = false, dataEnded = false, ended = false;
  if (crc32(0, data + 12, 17) != Be32(data + 29)) return false;
  for (size_t at = 8 + 25; !ended;) {
    if (size - at < 12) return false;
    const uint32_t length = Be32(data + at);
    if (length > 0x7FFFFFFF || size - at - 12 < length) return false;
    const uint8_t* type = data + at + 4;
    const uint8_t* body = type + 4;
    if (crc32(crc32(0, type, 4), body, length) != Be32(body + length)) return false;
    const bool idat = std::memcmp(type, "IDAT", 4) == 0;
    if (idat) {
      if (dataEnded) return false;
      dataSeen = true;
      buffers.compressed.insert(buffers.compressed.end(), body, body + length);
    } else {
      dataEnded = dataSeen;
      if (std::memcmp(type, "IEND", 4) == 0) {
        ended = true;
      } else if (std::memcmp(type, "pHYs", 4) == 0) {
        if (!dataSeen && !resolution && length == 9) {
          resolution = true;
          if (body[8] == PNG_RESOLUTION_METER && Be32(body) <= INT32_MAX &&
              Be32(body + 4) <= INT32_MAX) {
            xPerMetre = Be32(body);
            yPerMetre = Be32(body + 4);
          }
        }
      } else if ((type[0] & 0x20) == 0 && std::memcmp(type, "PLTE", 4) != 0) {
        return false;  // IHDR again or a critical chunk unknown here
      }
    }
    at += 12 + size_t{length};
  }
  if (!dataSeen) return false;
  const size_t filteredBytes = (1 + rowBytes) * height;
  buffers.filtered.resize(filteredBytes);
  size_t inflated = 0;
  if (libdeflate_zlib_decompress(buffers.inflater.get(), buffers.compressed.data(),
                                 buffers.compressed.size(), buffers.filtered.data(), filteredBytes,
                                 &inflated) != LIBDEFLATE_SUCCESS ||
      inflated != filteredBytes)
    return false;
  for (size_t y = 0; y < height; ++y)
    if (buffers.filtered[y * (1 + rowBytes)] > 4) return false;

  // Sound: from here on the picture is made.
  std::vector<uint8_t> headers(kHeadersSize);
  const size_t pixelBytes = stride * height;
  bmp_detail::WriteBmpHeaders(headers.data(), width, height, bitCount, 0, kHeadersSize + pixelBytes,
                              static_cast<int32_t>(xPerMetre), static_cast<int32_t>(yPerMetre));
  uint8_t* bottomRow = destination.Rows(headers, pixelBytes);
  if (!bottomRow) return false;
  const uint8_t* prior = nullptr;
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = buffers.filtered.data() + y * (1 + rowBytes);
    Unfilter(row[0], row + 1, prior, rowBytes, bpp);
    prior = row + 1;
    // Red and blue change places on the way to the picture's row.
    const uint8_t* from = row + 1;
    uint8_t* to = bottomRow + (height - 1 - y) * stride;
    if (alpha) {
      for (size_t x = 0; x < width; ++x, from += 4, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
      }
    } else {
      for (size_t x = 0; x < width; ++x, from += 3, to += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
      }
    }
    if (rowBytes < stride)
      std::memset(bottomRow + (height - 1 - y) * stride + rowBytes, 0, stride - rowBytes);
  }
  return true;
}

// Two-bit colour indices widened in place to four bits, last pixels first: byte j of the wide
// row takes pixels 2j and 2j + 1 from byte j / 2, which is never one written before.
void WidenTwoBitRow(uint8_t* row, size_t width) {
  for (size_t j = (width + 1) / 2; j-- > 0;) {
    const unsigned source = row[j / 2];
    const unsigned shift = (j % 2) ? 2 : 6;  // pixel 2j's place in its source byte
    const unsigned first = (source >> shift) & 3;
    const unsigned second = 2 * j + 1 < width ? (source >> (shift - 2)) & 3 : 0;
    row[j] = static_cast<uint8_t>(first << 4 | second);
  }
}

// Everything between setjmp and the end of decoding; holds no object with a destructor, since
// a library error leaves by longjmp.
bool RunDecode(TDecodeJob& job, const TSizeLimits& limits, TPNGLayout layout,
               TDestination& destination) {
  png_structp png = job.png;
  png_infop info = job.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &job.reader, ReadData);
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  // Every chunk's CRC is checked; the compressed stream's own checksum adds nothing to that and
  // costs a fifth of the decoding time.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!limits.SideFits(width) || !limits.SideFits(height)) return false;
  const bool encodable = layout == TPNGLayout::Encodable;
  unsigned bitCount = 24;
  bool widenTwoBits = false;
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
      if (depth == 8 || encodable) {
        png_set_packing(png);  // one byte an index
        bitCount = 8;
      } else {
        bitCount = depth == 1 ? 1 : 4;
        widenTwoBits = depth == 2;
      }
      break;
    case PNG_COLOR_TYPE_GRAY:
      png_set_expand_gray_1_2_4_to_8(png);  // 0..2^depth-1 spread over 0..255
      bitCount = 8;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: png_set_gray_to_rgb(png); [[fallthrough]];
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (encodable) png_set_strip_alpha(png);
      bitCount = encodable ? 24 : 32;
      break;
    case PNG_COLOR_TYPE_RGB: bitCount = 24; break;
    default: return false;
  }
  if (depth == 16) png_set_scale_16(png);
  if (bitCount >= 24) png_set_bgr(png);  // the BMP's sample order
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const size_t stride = platform::DibRowBytes(width, bitCount);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes > stride) return false;  // a layout not foreseen above
  if (!limits.BlockFits(uint64_t{stride} * height)) return false;
  const uint32_t entries = ColorCount(bitCount);
  const size_t pixelBytes = stride * height;
  job.headers.assign(kHeadersSize + 4 * size_t{entries}, 0);
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  if (png_get_pHYs(png, info, &xPerMetre, &yPerMetre, &unit) == 0 || unit != PNG_RESOLUTION_METER ||
      xPerMetre > INT32_MAX || yPerMetre > INT32_MAX)
    xPerMetre = yPerMetre = 0;
  bmp_detail::WriteBmpHeaders(job.headers.data(), width, height, bitCount, entries,
                              job.headers.size() + pixelBytes, static_cast<int32_t>(xPerMetre),
                              static_cast<int32_t>(yPerMetre));
  uint8_t* table = job.headers.data() + kHeadersSize;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    for (int i = 0; i < std::min<int>(count, static_cast<int>(entries)); ++i) {
      table[4 * i] = palette[i].blue;
      table[4 * i + 1] = palette[i].green;
      table[4 * i + 2] = palette[i].red;
    }
  } else {
    for (uint32_t i = 0; i < entries; ++i) std::memset(table + 4 * i, static_cast<int>(i), 3);
  }

  // Rows go straight to their place in the bottom-up picture; an interlaced file's passes fill
  // them in turn.
  uint8_t* bottomRow = destination.Rows(job.headers, pixelBytes);
  if (!bottomRow) return false;
  job.rows.resize(height);
  for (size_t y = 0; y < height; ++y) job.rows[y] = bottomRow + (height - 1 - y) * stride;
  // The library keeps the bits past the last pixel of a row's last byte as it finds them: zero
  // there, not what a reused block held.
  if (rowBytes > 0 &&
      (uint64_t{width} * png_get_bit_depth(png, info) * png_get_channels(png, info)) % 8 != 0)
    for (png_bytep row : job.rows) row[rowBytes - 1] = 0;
  png_read_image(png, job.rows.data());
  png_read_end(png, nullptr);
  // The bytes past the row's pixels: zero, whatever the block held before.
  const size_t used = widenTwoBits ? (size_t{width} + 1) / 2 : rowBytes;
  for (png_bytep row : job.rows) {
    if (widenTwoBits) WidenTwoBitRow(row, width);
    if (used < stride) std::memset(row + used, 0, stride - used);
  }
  return true;
}

// Decodes into destination; false (with the library's memory freed) on any failure.
bool Decode(std::span<const uint8_t> png, const TSizeLimits& limits, TPNGLayout layout,
            TDestination& destination) {
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) return false;
  TDecodeJob job;
  job.reader = {png.data(), png.size(), 0};
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  bool ok = false;
  if (job.info) {
    try {
      ok = RunDecode(job, limits, layout, destination);
    } catch (...) {  // only our own allocations can throw
      ok = false;
    }
  }
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  return ok;
}

struct TEncodeJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t>* out = nullptr;
  bool full = false;  // the output could not grow
};

// Appends to the job's output; a failed allocation becomes a library error outside the try.
void WriteData(png_structp png, png_bytep data, size_t length) {
  auto* job = static_cast<TEncodeJob*>(png_get_io_ptr(png));
  try {
    job->out->insert(job->out->end(), data, data + length);
  } catch (...) {
    job->full = true;
  }
  if (job->full) png_error(png, "out of memory");
}
void FlushData(png_structp) {}

// Everything between setjmp and the end of encoding; holds no object with a destructor.
bool RunEncode(TEncodeJob& job, const TPackedDIB& picture) {
  png_structp png = job.png;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &job, WriteData, FlushData);
  png_set_IHDR(png, job.info, static_cast<png_uint_32>(picture.Width),
               static_cast<png_uint_32>(picture.Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, job.info);
  png_set_bgr(png);                             // the picture's rows are blue first
  for (int32_t y = 0; y < picture.Height; ++y)  // top row first: the last of the block
    png_write_row(png, picture.Bits + static_cast<size_t>(picture.Height - 1 - y) * picture.Stride);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool EncodePNG(const TPackedDIB& picture, std::vector<uint8_t>& png) {
  png.clear();
  if (picture.BitCount != 24 || !picture.Bits || picture.Width <= 0 || picture.Height <= 0)
    return false;
  TEncodeJob job;
  job.out = &png;
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  const bool ok = job.info && RunEncode(job, picture);
  png_destroy_write_struct(&job.png, &job.info);
  if (!ok) std::vector<uint8_t>().swap(png);
  return ok;
}

bool PNGToBMP(std::span<const uint8_t> png, std::vector<uint8_t>& bmpFile,
              const TSizeLimits& limits, TPNGLayout layout) {
  bmpFile.clear();
  TBmpData destination(bmpFile);
  const bool ok = Decode(png, limits, layout, destination);
  if (!ok) std::vector<uint8_t>().swap(bmpFile);
  return ok;
}

bool LoadPNGData(TPackedDIB& image, std::span<const uint8_t> png, TSpareBlock spare,
                 const TSizeLimits& limits) {
  if (!image.Empty()) image.Release();
  TPictureRows destination(image, spare);
  if (DecodeFast(png, limits, destination)) return true;
  if (Decode(png, limits, TPNGLayout::AsStored, destination)) return true;
  image.Release();
  return false;
}

bool LoadPNG(TPackedDIB& image, const std::string& name, TSpareBlock spare) {
  if (!image.Empty()) image.Release();
  return LoadPNGData(image, platform::ReadWholeFile(name), std::move(spare));
}

}  // namespace image
