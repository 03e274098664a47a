// The window's faces at the pixel sizes its layout was drawn for.
#pragma once

#include <QFont>

namespace ui {

QFont BoldSans(int pixelSize);
QFont BoldSerif(int pixelSize);

}  // namespace ui
