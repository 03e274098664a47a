// JPEG to BMP file data.
#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/jpeg.h"
#include "image/jpeg_bmp.h"
#include "image/jpeg_internal.h"
#include "platform/base/avi_types.h"
#include "platform/gdi/bitmap.h"

namespace image {

using namespace jpeg_detail;

namespace {

using bmp_detail::kHeadersSize;
// Most rows asked for in one call. The library may deliver fewer, so the loop advances by
// output_scanline.
constexpr int kRowsPerRead = 16;

// Lives in the caller of RunDecode, so the library object can still be destroyed after a longjmp.
// It is cleared with memset and must stay plain data.
struct TDecodeJob {
  jpeg_decompress_struct cinfo;
  TJPEGError error;
};

// What four-ink pictures need beside the library, made before it can jump.
struct TInkWork {
  std::vector<JSAMPLE> rows;  // up to kRowsPerRead rows of CMYK samples
  platform::Bitmap surface;   // the RGB picture, when it is to be reduced to a palette
};

// libjpeg hands CMYK over as stored, and four-ink JPEGs store it inverted (0 is full ink), as
// Adobe's programs write it; every decoder reads it so, with or without the Adobe marker.
void InksToBgr(const JSAMPLE* cmyk, uint8_t* bgr, size_t width) {
  for (size_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned k = cmyk[3];
    bgr[0] = static_cast<uint8_t>((cmyk[2] * k + 127) / 255);
    bgr[1] = static_cast<uint8_t>((cmyk[1] * k + 127) / 255);
    bgr[2] = static_cast<uint8_t>((cmyk[0] * k + 127) / 255);
  }
}

// The library's own weights for grey from RGB (0.299, 0.587, 0.114 in 16-bit fixed point).
void InksToGrey(const JSAMPLE* cmyk, uint8_t* grey, size_t width) {
  for (size_t x = 0; x < width; ++x, cmyk += 4) {
    uint8_t bgr[3];
    InksToBgr(cmyk, bgr, 1);
    grey[x] =
        static_cast<uint8_t>((19595u * bgr[2] + 38470u * bgr[1] + 7471u * bgr[0] + 32768u) >> 16);
  }
}

// Reads a comment marker and drops it.
boolean SkipComment(j_decompress_ptr cinfo) {
  jpeg_source_mgr* src = cinfo->src;
  auto nextByte = [&]() -> unsigned {
    if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
    src->bytes_in_buffer--;
    return *src->next_input_byte++;
  };
  // The length is big-endian and counts its own two bytes: a stored 5 leaves 3 bytes to skip, and
  // less than 2 is invalid.
  unsigned length = nextByte() << 8;
  length |= nextByte();
  if (length < 2) Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_BAD_LENGTH);
  (*src->skip_input_data)(cinfo, static_cast<long>(length - 2));
  return TRUE;
}

// The settings become library parameters in this order; a later step overrides an earlier one.
void ApplyDecodeSettings(jpeg_decompress_struct& c, const TJPEGDecodeSettings& s) {
  if (s.Quantize) {
    c.quantize_colors = TRUE;
    c.desired_number_of_colors = s.Colors;
  }
  if (s.SelectIDCT) {
    // With several flags set the last one wins: DCTSlow and DCTFast together give JDCT_IFAST.
    if (s.DCTSlow) c.dct_method = JDCT_ISLOW;
    if (s.DCTFast) c.dct_method = JDCT_IFAST;
    if (s.DCTFloat) c.dct_method = JDCT_FLOAT;
  }
  if (s.Dither) {
    if (s.DitherFS) c.dither_mode = JDITHER_FS;
    if (s.DitherNone) c.dither_mode = JDITHER_NONE;
    if (s.DitherOrdered) c.dither_mode = JDITHER_ORDERED;
  }
  // Overrides the choices above: with the default settings DitherNone picks no dithering, and Fast
  // then turns it into ordered dithering.
  if (s.Fast) {
    c.two_pass_quantize = FALSE;
    c.dither_mode = JDITHER_ORDERED;
    c.dct_method = JDCT_IFAST;
  }
  if (s.GrayScale) c.out_color_space = JCS_GRAYSCALE;
  c.do_fancy_upsampling = s.NoSmooth ? FALSE : TRUE;
  if (s.OnePass) c.two_pass_quantize = FALSE;
}

// Fills blue, green, red entries of 4 bytes. The library's colour map has one row per component,
// red first, and a single row for grey, which then serves all three. Without quantizing, entry i
// is the grey level i. Unused entries and the fourth bytes keep the zeros of the output buffer.
void WriteColorTable(jpeg_decompress_struct& c, uint8_t* table) {
  if (c.quantize_colors) {
    if (c.actual_number_of_colors > 256)
      Fail(reinterpret_cast<j_common_ptr>(&c), JERR_QUANT_MANY_COLORS);
    const bool grey = c.out_color_components == 1;
    for (int i = 0; i < c.actual_number_of_colors; ++i) {
      uint8_t* e = table + 4 * i;
      e[0] = c.colormap[grey ? 0 : 2][i];
      e[1] = c.colormap[grey ? 0 : 1][i];
      e[2] = c.colormap[0][i];
    }
  } else {
    for (int i = 0; i < 256; ++i) std::memset(table + 4 * i, i, 3);
  }
}

// Everything between setjmp and the end of decoding; holds no object with a destructor, since
// a library error leaves by longjmp.
bool RunDecode(TDecodeJob& job, TInkWork& inks, const TJPEGDecodeSettings& settings,
               const TSizeLimits& limits, std::span<const uint8_t> input,
               std::vector<uint8_t>& output) {
  jpeg_decompress_struct& c = job.cinfo;
  auto common = reinterpret_cast<j_common_ptr>(&c);
  if (setjmp(job.error.jump)) return false;
  c.err = InstallErrorHandler(job.error);
  jpeg_create_decompress(&c);
  c.mem->max_memory_to_use = kLibraryMemoryLimit;
  jpeg_set_marker_processor(&c, JPEG_COM, SkipComment);
  AttachMemorySource(&c, input);
  jpeg_read_header(&c, TRUE);
  if (c.data_precision != 8) Fail(common, JERR_BAD_PRECISION);
  // The library turns YCCK into CMYK and CMYK into nothing else: RGB, grey levels and the
  // reduction to a palette are done here. Unknown layouts would come out as more samples.
  const bool fourInks = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  if (c.jpeg_color_space != JCS_GRAYSCALE && c.jpeg_color_space != JCS_YCbCr &&
      c.jpeg_color_space != JCS_RGB && !fourInks)
    Fail(common, JERR_CONVERSION_NOTIMPL);
  if (!limits.SideFits(c.image_width) || !limits.SideFits(c.image_height))
    Fail(common, JERR_IMAGE_TOO_BIG);

  ApplyDecodeSettings(c, settings);
  // Four-ink pictures: grey levels when asked for, else the colours reduced the way every other
  // true-colour picture is (the library's dithering options do not apply), else RGB.
  const bool inkGrey = fourInks && c.out_color_space == JCS_GRAYSCALE;
  const bool inkPalette = fourInks && !inkGrey && c.quantize_colors;
  if (inkPalette && (c.desired_number_of_colors < 8 || c.desired_number_of_colors > 256))
    Fail(common, c.desired_number_of_colors < 8 ? JERR_QUANT_FEW_COLORS : JERR_QUANT_MANY_COLORS);
  if (fourInks) {
    c.out_color_space = JCS_CMYK;
    c.quantize_colors = FALSE;
  }
  const bool eightBit =
      inkGrey || inkPalette || c.out_color_space == JCS_GRAYSCALE || c.quantize_colors;
  if (!eightBit && c.out_color_space == JCS_RGB)
    c.out_color_space = JCS_EXT_BGR;  // the BMP's sample order, so rows need no reordering
  const unsigned bitCount = eightBit ? 8 : 24;
  const uint32_t entries = eightBit ? 256 : 0;
  const size_t width = c.image_width, height = c.image_height;
  const size_t stride = platform::DibRowBytes(width, bitCount);
  if (!limits.BlockFits(uint64_t{stride} * height)) Fail(common, JERR_IMAGE_TOO_BIG);
  const size_t pixelOffset = kHeadersSize + 4 * entries;
  const size_t fileSize = pixelOffset + stride * height;
  output.assign(fileSize, 0);

  if (fourInks) {
    inks.rows.resize(kRowsPerRead * width * 4);
    if (inkPalette && !inks.surface.SetSize(static_cast<int>(width), static_cast<int>(height)))
      Fail(common, JERR_IMAGE_TOO_BIG);
  }

  jpeg_start_decompress(&c);
  if (c.output_width != width || c.output_height != height ||
      c.output_components != (fourInks   ? 4
                              : eightBit ? 1
                                         : 3))
    Fail(common, JERR_CONVERSION_NOTIMPL);
  const bool perCentimetre = c.density_unit == 2;
  bmp_detail::WriteBmpHeaders(output.data(), c.output_width, c.output_height, bitCount, entries,
                              fileSize, perCentimetre ? c.X_density * 100 : 0,
                              perCentimetre ? c.Y_density * 100 : 0);
  if (eightBit && !inkPalette) WriteColorTable(c, output.data() + kHeadersSize);

  // Rows go straight to their place in the bottom-up picture; four-ink rows through a buffer.
  uint8_t* bottomRow = output.data() + pixelOffset;
  JSAMPROW rows[kRowsPerRead];
  while (c.output_scanline < c.output_height) {
    const JDIMENSION first = c.output_scanline;
    const int n = static_cast<int>(std::min<JDIMENSION>(kRowsPerRead, c.output_height - first));
    for (int k = 0; k < n; ++k)
      rows[k] = fourInks ? inks.rows.data() + k * width * 4
                         : bottomRow + (height - 1 - first - k) * stride;
    const auto got = static_cast<int>(jpeg_read_scanlines(&c, rows, static_cast<JDIMENSION>(n)));
    for (int k = 0; fourInks && k < got; ++k) {
      const auto y = static_cast<int>(first) + k;
      uint8_t* bmpRow = bottomRow + (height - 1 - first - k) * stride;
      if (inkGrey)
        InksToGrey(rows[k], bmpRow, width);
      else
        InksToBgr(rows[k], inkPalette ? inks.surface.Row(y) : bmpRow, width);
    }
  }
  jpeg_finish_decompress(&c);
  if (c.err->num_warnings != 0) return false;
  if (inkPalette) {
    auto* table = reinterpret_cast<platform::RGBQUAD*>(output.data() + kHeadersSize);
    return platform::ReadBitmapBits(inks.surface, 8, {table, 256}, {bottomRow, stride * height},
                                    c.desired_number_of_colors);
  }
  return true;
}

// The headers up to the first scan, for what they say; false when the library gave up on them.
bool ReadHeaders(TDecodeJob& job, std::span<const uint8_t> input) {
  jpeg_decompress_struct& c = job.cinfo;
  if (setjmp(job.error.jump)) return false;
  c.err = InstallErrorHandler(job.error);
  jpeg_create_decompress(&c);
  jpeg_set_marker_processor(&c, JPEG_COM, SkipComment);
  AttachMemorySource(&c, input);
  jpeg_read_header(&c, TRUE);
  return true;
}

}  // namespace

bool DecodeJPEGStream(std::span<const uint8_t> jpeg, std::vector<uint8_t>& bmpFile,
                      const TJPEGDecodeSettings& settings, const TSizeLimits& limits) {
  bmpFile.clear();
  TDecodeJob job;
  std::memset(&job, 0, sizeof job);
  TInkWork inks;
  bool ok = false;
  try {
    ok = RunDecode(job, inks, settings, limits, jpeg, bmpFile);
  } catch (...) {  // only our own allocation of the output can throw
    ok = false;
  }
  jpeg_destroy_decompress(&job.cinfo);
  if (!ok) std::vector<uint8_t>().swap(bmpFile);
  return ok;
}

bool IsTwelveBitJPEG(std::span<const uint8_t> jpeg) {
  TDecodeJob job;
  std::memset(&job, 0, sizeof job);
  ReadHeaders(job, jpeg);
  // The frame header's precision stays read when the library then refuses it.
  const bool twelve = job.cinfo.data_precision == 12;
  jpeg_destroy_decompress(&job.cinfo);
  return twelve;
}

bool DecodeJPEGFile(const std::string& source, const std::string& target,
                    const TJPEGDecodeSettings& settings) {
  return ConvertFile(source, target, [&](std::span<const uint8_t> in, std::vector<uint8_t>& out) {
    return DecodeJPEGStream(in, out, settings);
  });
}

}  // namespace image
