/*
 * Turns one picture into the stream data and dictionary entries of a PDF image. PackPdfImage sends
 * 8-bit indexed pictures to Indexed, which deflates their indices, and the others to Photograph,
 * which brings the pixels to a layout libjpeg can read and has EncodeJpeg compress them. Nothing
 * is shared between calls, and Ok is set only once data and dictionary are both complete.
 */
#include "tools/pdf_image.h"

#include <zlib.h>

#include <new>

#include "image/jpeg_internal.h"

namespace tools {

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string Size(const QImage& picture) {
  return "/Width " + std::to_string(picture.width()) + " /Height " +
         std::to_string(picture.height());
}

// The table must have 1 to 256 colours, as each index is one byte; otherwise the result stays not
// Ok.
TPdfImage Indexed(const QImage& picture) {
  TPdfImage out;
  const QList<QRgb> table = picture.colorTable();
  if (table.isEmpty() || table.size() > 256) return out;
  std::vector<uint8_t> palette;
  for (const QRgb c : table) {
    palette.push_back(static_cast<uint8_t>(qRed(c)));
    palette.push_back(static_cast<uint8_t>(qGreen(c)));
    palette.push_back(static_cast<uint8_t>(qBlue(c)));
  }
  const auto width = static_cast<size_t>(picture.width());
  std::vector<uint8_t> indices(width * static_cast<size_t>(picture.height()));
  // QImage pads its rows to four bytes, but the PDF expects them end to end: a picture 5 wide has
  // 8-byte rows, of which 5 are copied.
  for (int y = 0; y < picture.height(); ++y)
    std::copy_n(picture.constScanLine(y), width,
                indices.begin() + static_cast<ptrdiff_t>(y * width));
  // Holds the worst-case size going into compress2 and the size really used coming out, to which
  // Data is then cut.
  uLongf packed = compressBound(static_cast<uLong>(indices.size()));
  out.Data.resize(packed);
  // Drawings and diagrams pack far at the fastest level already; the higher ones cost several
  // times the time for a few per cent.
  if (compress2(out.Data.data(), &packed, indices.data(), static_cast<uLong>(indices.size()), 1) !=
      Z_OK)
    return {};
  out.Data.resize(packed);
  // The number after /DeviceRGB is the highest index, not the count: 16 colours give 15.
  out.Dictionary = Size(picture) + " /ColorSpace [/Indexed /DeviceRGB " +
                   std::to_string(table.size() - 1) + " <" + Hex(palette) +
                   ">] /BitsPerComponent 8 /Filter /FlateDecode";
  out.Ok = true;
  return out;
}

// Baseline JPEG with 2 x 2 chroma subsampling, as Qt's PDF output writes it, straight from the
// 0xffRRGGBB words (blue, green, red, unused bytes in memory) or blue, green, red bytes.
bool EncodeJpeg(const QImage& rgb32, std::vector<uint8_t>& out) {
  const bool bytes = rgb32.format() == QImage::Format_BGR888;
  jpeg_compress_struct cinfo{};
  image::jpeg_detail::TJPEGError error{};
  cinfo.err = image::jpeg_detail::InstallErrorHandler(error);
  // Errors in the libjpeg calls below land here, so this must come before the first of them. The
  // zeroed cinfo lets it be destroyed even if its creation failed.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    out.clear();
    return false;
  }
  jpeg_create_compress(&cinfo);
  image::jpeg_detail::AttachMemoryDestination(&cinfo, &out);
  cinfo.image_width = static_cast<JDIMENSION>(rgb32.width());
  cinfo.image_height = static_cast<JDIMENSION>(rgb32.height());
  cinfo.input_components = bytes ? 3 : 4;
  // Must be set before jpeg_set_defaults, which derives the file's colour space and sampling from
  // it.
  cinfo.in_color_space = bytes ? JCS_EXT_BGR : JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kPdfJpegQuality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline itself.
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* row = const_cast<JSAMPLE*>(rgb32.constScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

TPdfImage Photograph(const QImage& picture) {
  TPdfImage out;
  // The two layouts EncodeJpeg reads are used as they are, sharing the picture's pixels.
  const QImage rgb32 =
      picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_BGR888
          ? picture
          : picture.convertToFormat(QImage::Format_RGB32);
  if (rgb32.isNull()) return out;
  // About a tenth of the raw pixels at this quality; the buffer grows past it when needed.
  out.Data.reserve(static_cast<size_t>(rgb32.width()) * static_cast<size_t>(rgb32.height()) / 4);
  if (!EncodeJpeg(rgb32, out.Data)) return out;
  out.Dictionary = Size(picture) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
  out.Ok = true;
  return out;
}

}  // namespace

TPdfImage PackPdfImage(const QImage& picture) {
  if (picture.isNull()) return {};
  try {
    return picture.format() == QImage::Format_Indexed8 ? Indexed(picture) : Photograph(picture);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tools
