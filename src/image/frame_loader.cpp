#include "image/frame_loader.h"

#include <exception>
#include <utility>
#include <vector>

#include "image/dib_object.h"
#include "image/picture_kind.h"
#include "image/png.h"
#include "image/targa.h"
#include "image/targa_file.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace image {

TPixelSource LoadPictureFile(const std::string& name, const TJPEGDecodeSettings& jpeg,
                             TPackedDIB& picture, TSpareBlock spare) {
  const TPictureKind kind = PictureKind(name);
  if (kind == TPictureKind::Bmp) return picture.LoadBmpFile(name, std::move(spare));
  if (kind == TPictureKind::Targa)
    return LoadTarga(picture, name, std::move(spare)) ? TPixelSource::Decoded : TPixelSource::None;
  if (kind == TPictureKind::Png)
    return LoadPNG(picture, name, std::move(spare)) ? TPixelSource::Decoded : TPixelSource::None;
  if (kind != TPictureKind::Jpeg) return TPixelSource::None;
  // Decoded in memory: the same picture a temporary BMP file would hold.
  std::vector<uint8_t> bmp;
  bool decoded = false;
  if (platform::FileExists(name)) {
    try {
      decoded = DecodeJPEGStream(platform::ReadWholeFile(name), bmp, jpeg);
    } catch (const std::exception&) {
      decoded = false;
    }
  }
  if (!decoded) return TPixelSource::None;
  return picture.LoadFromStream(bmp, std::move(spare)) ? TPixelSource::Decoded : TPixelSource::None;
}

bool FitToFrame(TPackedDIB& picture, int bits, int32_t& width, int32_t& height,
                platform::Bitmap& surface) {
  if (picture.BitCount == bits && picture.Width == width && picture.Height == height) return false;
  // One zero side is enough to take both from the picture. An 8-bit 640 x 480 picture with bits 24
  // and 0 x 0 sets 640 x 480 and still goes on to the depth conversion.
  if (width == 0 || height == 0) {
    width = picture.Width;
    height = picture.Height;
    if (picture.BitCount == bits) return false;
  }
  // Stretch the whole picture to the frame and read it back at the wanted depth.
  platform::DibView view{
      picture.Info, picture.ColorTable(), {picture.Bits, static_cast<size_t>(picture.BitsSize)}};
  // The view points into the picture's own memory, so the release has to wait until after the
  // drawing. If drawing fails, the surface still gets the frame's size for the read-back.
  if (!platform::DrawDib(surface, view, width, height)) surface.SetSize(width, height);
  picture.Release();
  picture.ReadFromBitmap(surface, bits);
  return true;
}

TPixelSource LoadFramePicture(const std::string& name, const TJPEGDecodeSettings& jpeg, int bits,
                              int32_t& width, int32_t& height, platform::Bitmap& surface,
                              TPackedDIB& picture, TSpareBlock spare) {
  const TPixelSource source = LoadPictureFile(name, jpeg, picture, std::move(spare));
  if (source == TPixelSource::None) return source;
  return FitToFrame(picture, bits, width, height, surface) ? TPixelSource::Converted : source;
}

bool LoadConversion(const std::string& source, std::span<const uint8_t> sourceData,
                    const std::string& target, const TJPEGEncodeSettings& jpeg,
                    std::vector<uint8_t>& out) {
  out.clear();
  const TPictureKind kind = PictureKind(source);
  const bool toJpeg = IsJpegName(target);
  std::vector<uint8_t> converted;
  if (kind == TPictureKind::Targa) {
    if (!TargaToBMP(sourceData, converted)) return false;
  } else if (kind == TPictureKind::Png) {
    if (!PNGToBMP(sourceData, converted, {}, toJpeg ? TPNGLayout::Encodable : TPNGLayout::AsStored))
      return false;
  } else {
    return false;
  }
  TPackedDIB picture;
  std::vector<uint8_t> bmp;
  if (!picture.LoadFromStream(converted) || !picture.SaveToStream(bmp)) return false;
  if (!toJpeg) {
    out = std::move(bmp);
    return true;
  }
  return EncodeJPEGStream(bmp, out, jpeg);
}

}  // namespace image
