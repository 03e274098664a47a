#include "tools/save_all_convert.h"

#include <cstdint>
#include <vector>

#include "image/frame_loader.h"
#include "image/picture_kind.h"
#include "platform/base/files.h"

namespace tools {

bool ConvertImageInto(const image::TJPEGSettings& jpeg, const std::string& source,
                      TStagedFile& staged) {
  const image::TConversion conversion = image::ConversionBetween(source, staged.Target());
  if (conversion == image::TConversion::None) return false;
  if (conversion == image::TConversion::Copy) {
    staged.CopyFrom(source);
    return true;
  }
  const std::vector<uint8_t> input = platform::ReadWholeFile(source);
  std::vector<uint8_t> output;
  bool ok = false;
  if (conversion == image::TConversion::DecodeJpeg) {
    ok = image::DecodeJPEGStream(input, output, jpeg.JPEGDecodeSettings);
  } else if (conversion == image::TConversion::EncodeJpeg) {
    ok = image::EncodeJPEGStream(input, output, jpeg.JPEGEncodeSettings);
  } else {
    ok = image::LoadConversion(source, input, staged.Target(), jpeg.JPEGEncodeSettings, output);
  }
  if (!ok) return false;
  staged.Write(output);
  return true;
}

}  // namespace tools
