/*
 * Builds the window's bold sans and serif fonts through one shared helper.
 */
#include "ui/window_fonts.h"

namespace ui {

namespace {

QFont Bold(QFont::StyleHint hint, const char* family, int pixelSize) {
  QFont font(family);
  // Guides Qt's choice of substitute when the family is not installed.
  font.setStyleHint(hint);
  font.setBold(true);
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace

QFont BoldSans(int pixelSize) {
  return Bold(QFont::SansSerif, "Sans Serif", pixelSize);
}
QFont BoldSerif(int pixelSize) {
  return Bold(QFont::Serif, "Serif", pixelSize);
}

}  // namespace ui
