// BMP file data to JPEG.
#include <jerror.h>

#include <algorithm>
#include <cstring>

#include "image/jpeg.h"
#include "image/jpeg_internal.h"
#include "platform/base/avi_types.h"

namespace image {

using namespace jpeg_detail;

namespace {

constexpr uint16_t kBM = 0x4D42;

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) {
  return static_cast<int32_t>(U32(p));
}

// The picture as the BMP reader found it; rows stay in the caller's buffer.
struct TBmpPicture {
  const uint8_t* bits;  // first stored row
  size_t stride;
  uint32_t width;
  uint32_t height;
  bool topDown;
  unsigned bitCount;  // 8 or 24
  uint32_t mapSize;
  uint8_t map[256][3];  // red, green, blue
  JSAMPARRAY rgbRow;    // one expanded row for 8-bit pictures
};

struct TEncodeJob {
  jpeg_compress_struct cinfo;
  TJPEGError error;
  TBmpPicture picture;
};

[[noreturn]] void Refuse(jpeg_compress_struct& c) {
  Fail(reinterpret_cast<j_common_ptr>(&c), JERR_BAD_IN_COLORSPACE);
}

// Reads headers and colour map, checks that every row is present and sets up the compressor's
// input description. Anything it does not accept is a fatal error.
void ReadBmp(jpeg_compress_struct& c, std::span<const uint8_t> in, TBmpPicture& p) {
  const uint8_t* d = in.data();
  if (in.size() < 14 + 4) Fail(reinterpret_cast<j_common_ptr>(&c), JERR_INPUT_EOF);
  if (U16(d) != kBM) Refuse(c);
  const uint32_t pixelOffset = U32(d + 10);
  const uint32_t headerSize = U32(d + 14);
  if (headerSize < 12 || headerSize > 64) Refuse(c);
  if (in.size() < 14 + uint64_t{headerSize})
    Fail(reinterpret_cast<j_common_ptr>(&c), JERR_INPUT_EOF);
  const uint8_t* h = d + 14;
  int64_t width = 0, height = 0;
  unsigned planes = 0, bitCount = 0;
  uint32_t colorsUsed = 0;
  unsigned mapEntryBytes = 4;
  if (headerSize == 12) {
    width = U16(h + 4);
    height = U16(h + 6);
    planes = U16(h + 8);
    bitCount = U16(h + 10);
    mapEntryBytes = 3;
  } else if (headerSize == 40 || headerSize == 64) {
    width = I32(h + 4);
    height = I32(h + 8);
    planes = U16(h + 12);
    bitCount = U16(h + 14);
    if (U32(h + 16) != platform::BI_RGB) Refuse(c);
    const int32_t xRes = I32(h + 24), yRes = I32(h + 28);
    if (xRes > 0 && yRes > 0) {
      c.density_unit = 2;  // dots per centimetre
      c.X_density = static_cast<UINT16>(std::min<int32_t>(xRes / 100, 65535));
      c.Y_density = static_cast<UINT16>(std::min<int32_t>(yRes / 100, 65535));
    }
    colorsUsed = U32(h + 32);
  } else {
    Refuse(c);
  }
  if (bitCount != 8 && bitCount != 24) Refuse(c);
  if (planes != 1) Refuse(c);

  uint64_t mapEnd = 14 + uint64_t{headerSize};
  p.mapSize = 0;
  if (bitCount == 8) {
    p.mapSize = colorsUsed == 0 ? 256 : colorsUsed;
    if (p.mapSize > 256) Refuse(c);
    if (mapEnd + uint64_t{p.mapSize} * mapEntryBytes > in.size())
      Fail(reinterpret_cast<j_common_ptr>(&c), JERR_INPUT_EOF);
    for (uint32_t i = 0; i < p.mapSize; ++i) {
      const uint8_t* e = d + mapEnd + uint64_t{i} * mapEntryBytes;
      p.map[i][0] = e[2];
      p.map[i][1] = e[1];
      p.map[i][2] = e[0];
    }
    mapEnd += uint64_t{p.mapSize} * mapEntryBytes;
  }
  if (pixelOffset < mapEnd) Refuse(c);

  // A negative height is a top-down picture.
  p.topDown = height < 0;
  if (height < 0) height = -height;
  if (width <= 0 || height == 0 || width > platform::kMaxPictureDimension ||
      height > platform::kMaxPictureDimension)
    Fail(reinterpret_cast<j_common_ptr>(&c), JERR_IMAGE_TOO_BIG);
  p.width = static_cast<uint32_t>(width);
  p.height = static_cast<uint32_t>(height);
  p.bitCount = bitCount;
  p.stride = (size_t{p.width} * (bitCount / 8) + 3) / 4 * 4;
  const uint64_t bitsSize = uint64_t{p.stride} * p.height;
  if (bitsSize > platform::kMaxPixelBlockBytes)
    Fail(reinterpret_cast<j_common_ptr>(&c), JERR_IMAGE_TOO_BIG);
  if (pixelOffset + bitsSize > in.size()) Fail(reinterpret_cast<j_common_ptr>(&c), JERR_INPUT_EOF);
  p.bits = d + pixelOffset;

  c.image_width = p.width;
  c.image_height = p.height;
  c.input_components = 3;
  // 24-bit rows are handed over as stored, blue first; the library converts them like RGB.
  c.in_color_space = bitCount == 24 ? JCS_EXT_BGR : JCS_RGB;
  if (bitCount == 8) {
    p.rgbRow =
        (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, p.width * 3, 1);
  }
}

// Top row first.
JSAMPROW NextRow(jpeg_compress_struct& c, TBmpPicture& p) {
  const JDIMENSION y = c.next_scanline;
  const size_t stored = p.topDown ? y : p.height - 1 - y;
  const uint8_t* src = p.bits + stored * p.stride;
  if (p.bitCount == 24) return const_cast<JSAMPROW>(src);
  JSAMPROW out = p.rgbRow[0];
  for (uint32_t x = 0; x < p.width; ++x) {
    if (src[x] >= p.mapSize) Refuse(c);
    std::memcpy(out + 3 * x, p.map[src[x]], 3);
  }
  return out;
}

void ApplyEncodeSettings(jpeg_compress_struct& c, const TJPEGEncodeSettings& s, bool& baseline,
                         bool& progressive) {
  baseline = s.BaseLine;
  if (s.SelectIDCT) {
    if (s.DCTSlow) c.dct_method = JDCT_ISLOW;
    if (s.DCTFast) c.dct_method = JDCT_IFAST;
    if (s.DCTFloat) c.dct_method = JDCT_FLOAT;
  }
  if (s.GrayScale) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  if (s.Optimize) c.optimize_coding = TRUE;
  progressive = s.Progressive;
  // The library takes 0..100 and does not check; far larger values overflow its arithmetic.
  if (s.Smooth) c.smoothing_factor = std::clamp<int32_t>(s.SmoothFactor, 0, 100);
}

// Everything between setjmp and the end of encoding; holds no object with a destructor, since
// a library error leaves by longjmp.
bool RunEncode(TEncodeJob& job, const TJPEGEncodeSettings& settings, std::span<const uint8_t> input,
               std::vector<uint8_t>& output) {
  jpeg_compress_struct& c = job.cinfo;
  if (setjmp(job.error.jump)) return false;
  c.err = InstallErrorHandler(job.error);
  jpeg_create_compress(&c);
  c.mem->max_memory_to_use = kLibraryMemoryLimit;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  bool baseline = false, progressive = false;
  ApplyEncodeSettings(c, settings, baseline, progressive);
  ReadBmp(c, input, job.picture);
  jpeg_default_colorspace(&c);
  // Again, because the default colour space above undoes a grey-level choice.
  ApplyEncodeSettings(c, settings, baseline, progressive);
  jpeg_set_quality(&c, settings.Quality, baseline ? TRUE : FALSE);
  if (progressive) jpeg_simple_progression(&c);
  AttachMemoryDestination(&c, &output);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = NextRow(c, job.picture);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  return c.err->num_warnings == 0;
}

}  // namespace

bool EncodeJPEGStream(std::span<const uint8_t> bmpFile, std::vector<uint8_t>& jpeg,
                      const TJPEGEncodeSettings& settings) {
  jpeg.clear();
  TEncodeJob job;
  std::memset(&job, 0, sizeof job);
  const bool ok = RunEncode(job, settings, bmpFile, jpeg);
  jpeg_destroy_compress(&job.cinfo);
  if (!ok) std::vector<uint8_t>().swap(jpeg);
  return ok;
}

bool EncodeJPEGFile(const std::string& sourceBmp, const std::string& target,
                    const TJPEGEncodeSettings& settings) {
  return ConvertFile(sourceBmp, target,
                     [&](std::span<const uint8_t> in, std::vector<uint8_t>& out) {
                       return EncodeJPEGStream(in, out, settings);
                     });
}

}  // namespace image
