// A packed DIB as a QImage of the same pixels: 1-, 2-, 4- and 8-bit pictures keep their colour
// tables (as indexed images), 16-bit ones their 5-5-5 colours, 24- and 32-bit ones every bit (as
// 32-bit words).
#pragma once

#include <QImage>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "image/packed_dib.h"

namespace tools {

// A null image for an empty picture, an unknown layout, or when memory runs out.
QImage DibToQImage(const image::TPackedDIB& dib);
// Pixel blocks for pictures, each taken back when the last picture using it goes (on whatever
// thread): a job that converts many pictures of one size on one thread and drops them on others
// reuses a few blocks instead of making and unmapping one for each, which costs more than the
// conversion itself.
class TPictureBlocks : public std::enable_shared_from_this<TPictureBlocks> {
 public:
  // A picture over a block of the pool; a null image when memory runs out.
  QImage Make(int width, int height, QImage::Format format);

 private:
  struct TBlock;
  static void Return(void* block);
  std::mutex mutex_;
  std::vector<std::pair<std::unique_ptr<uchar[]>, size_t>> free_;
};

// The same, but 24-bit pictures keep their blue, green, red bytes (QImage::Format_BGR888): a
// copy of the rows, for a document that packs the pictures itself. 24-bit pictures are made in
// blocks of the pool when one is given.
QImage DibToQImageRows(const image::TPackedDIB& dib, TPictureBlocks* blocks = nullptr);

}  // namespace tools
