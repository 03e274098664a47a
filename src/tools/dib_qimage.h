// A packed DIB as a QImage of the same pixels: 1-, 2-, 4- and 8-bit pictures keep their colour
// tables (as indexed images), 16-bit ones their 5-5-5 colours, 24- and 32-bit ones every bit (as
// 32-bit words).
#pragma once

#include <QImage>

#include "image/packed_dib.h"

namespace tools {

// A null image for an empty picture, an unknown layout, or when memory runs out.
QImage DibToQImage(const image::TPackedDIB& dib);

}  // namespace tools
