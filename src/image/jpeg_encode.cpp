// BMP file data to JPEG.
#include <jerror.h>

#include <algorithm>
#include <cstring>

#include "image/jpeg.h"
#include "image/jpeg_internal.h"
#include "image/packed_dib.h"
#include "platform/base/avi_types.h"

namespace image {

using namespace jpeg_detail;

namespace {

// What the compressor reads from the loaded picture; rows stay in the picture.
struct TEncodeInput {
  uint8_t* const* rows;  // top row first
  uint32_t width;
  uint32_t height;
  unsigned bitCount;  // 8 or 24
  uint32_t mapSize;
  uint8_t map[256][3];  // red, green, blue
  JSAMPARRAY rgbRow;    // one expanded row for 8-bit pictures
};

struct TEncodeJob {
  jpeg_compress_struct cinfo;
  TJPEGError error;
  TEncodeInput input;
};

[[noreturn]] void Refuse(jpeg_compress_struct& c) {
  Fail(reinterpret_cast<j_common_ptr>(&c), JERR_BAD_IN_COLORSPACE);
}

// Sets up the compressor's input description for a loaded picture. Only uncompressed 8-bit
// colour-mapped and 24-bit pictures are encoded; any other kind is a fatal error.
void DescribeInput(jpeg_compress_struct& c, const TPackedDIB& picture, TEncodeInput& p) {
  const platform::BITMAPINFOHEADER& h = *picture.Info;
  if (picture.Compression != platform::BI_RGB) Refuse(c);
  if (picture.BitCount != 8 && picture.BitCount != 24) Refuse(c);
  if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0) {
    c.density_unit = 2;  // dots per centimetre
    c.X_density = static_cast<UINT16>(std::min<int32_t>(h.biXPelsPerMeter / 100, 65535));
    c.Y_density = static_cast<UINT16>(std::min<int32_t>(h.biYPelsPerMeter / 100, 65535));
  }
  p.rows = picture.RowTable.data();
  p.width = static_cast<uint32_t>(picture.Width);
  p.height = static_cast<uint32_t>(picture.Height);
  p.bitCount = picture.BitCount;
  p.mapSize = 0;
  if (p.bitCount == 8) {
    const std::span<const platform::RGBQUAD> table = picture.ColorTable();
    p.mapSize = static_cast<uint32_t>(table.size());
    for (uint32_t i = 0; i < p.mapSize; ++i) {
      p.map[i][0] = table[i].rgbRed;
      p.map[i][1] = table[i].rgbGreen;
      p.map[i][2] = table[i].rgbBlue;
    }
  }
  c.image_width = p.width;
  c.image_height = p.height;
  c.input_components = 3;
  // 24-bit rows are handed over as stored, blue first; the library converts them like RGB.
  c.in_color_space = p.bitCount == 24 ? JCS_EXT_BGR : JCS_RGB;
  if (p.bitCount == 8) {
    p.rgbRow =
        (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, p.width * 3, 1);
  }
}

// Top row first.
JSAMPROW NextRow(jpeg_compress_struct& c, TEncodeInput& p) {
  uint8_t* src = p.rows[c.next_scanline];
  if (p.bitCount == 24) return src;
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
bool RunEncode(TEncodeJob& job, const TJPEGEncodeSettings& settings, const TPackedDIB& picture,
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
  DescribeInput(c, picture, job.input);
  jpeg_default_colorspace(&c);
  // Again, because the default colour space above undoes a grey-level choice.
  ApplyEncodeSettings(c, settings, baseline, progressive);
  jpeg_set_quality(&c, settings.Quality, baseline ? TRUE : FALSE);
  if (progressive) jpeg_simple_progression(&c);
  AttachMemoryDestination(&c, &output);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = NextRow(c, job.input);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  return c.err->num_warnings == 0;
}

}  // namespace

bool EncodeJPEGStream(std::span<const uint8_t> bmpFile, std::vector<uint8_t>& jpeg,
                      const TJPEGEncodeSettings& settings, const TSizeLimits& limits) {
  jpeg.clear();
  // The input is read as the image loader reads BMP files, so whatever layout it accepts
  // encodes the same as its plain form.
  TPackedDIB picture;
  bool ok = picture.LoadFromStream(bmpFile, {}, limits);
  if (ok) {
    TEncodeJob job;
    std::memset(&job, 0, sizeof job);
    ok = RunEncode(job, settings, picture, jpeg);
    jpeg_destroy_compress(&job.cinfo);
  }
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
