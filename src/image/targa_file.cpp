/*
 * Reads a Targa file, converts it to BMP bytes and loads those; the picture is released first, so
 * an unreadable file leaves it empty.
 */
#include "image/targa_file.h"

#include <utility>

#include "image/targa.h"
#include "platform/base/files.h"

namespace image {

bool LoadTarga(TPackedDIB& image, const std::string& name, TSpareBlock spare) {
  if (!image.Empty()) image.Release();
  const std::vector<uint8_t> targa = platform::ReadWholeFile(name);
  std::vector<uint8_t> bmp;
  if (!TargaToBMP(targa, bmp)) return false;
  return image.LoadFromStream(bmp, std::move(spare));
}

}  // namespace image
