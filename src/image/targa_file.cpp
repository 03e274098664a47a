#include "image/targa_file.h"

#include "image/targa.h"

namespace image {

bool LoadTarga(TPackedDIB& image, const std::string& name) {
  if (!image.Empty()) image.Release();
  const std::vector<uint8_t> targa = ReadWholeFile(name);
  std::vector<uint8_t> bmp;
  if (!TargaToBMP(targa, bmp)) return false;
  return image.LoadFromStream(bmp);
}

}  // namespace image
