#include "image/picture_kind.h"

#include "platform/base/text.h"

namespace image {

std::string UpperExtension(const std::string& path) {
  const std::string name = platform::FileNamePart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : platform::UpperCase(name.substr(dot));
}

TPictureKind PictureKind(const std::string& path) {
  const std::string ext = UpperExtension(path);
  if (ext == ".BMP") return TPictureKind::Bmp;
  if (ext == ".TGA") return TPictureKind::Targa;
  if (ext == ".JPG" || ext == ".JPEG" || ext == ".JPE") return TPictureKind::Jpeg;
  if (ext == ".PNG") return TPictureKind::Png;
  return TPictureKind::None;
}

TConversion ConversionBetween(const std::string& source, const std::string& target) {
  const TPictureKind s = PictureKind(source);
  const TPictureKind t = PictureKind(target);
  if (UpperExtension(source) == UpperExtension(target) || (s == t && s != TPictureKind::None))
    return TConversion::Copy;
  using enum TPictureKind;
  if (s == Bmp && t == Jpeg) return TConversion::EncodeJpeg;
  if (s == Jpeg && t == Bmp) return TConversion::DecodeJpeg;
  if ((s == Targa || s == Png) && (t == Jpeg || t == Bmp)) return TConversion::Load;
  return TConversion::None;
}

}  // namespace image
