#include "desktop/fitted_label.h"

#include <QFontMetrics>

namespace desktop {

TFittedLabel::TFittedLabel(const QString& text, const QFont& font, QWidget* parent)
    : QLabel(text, parent), fullPixelSize_(font.pixelSize() > 0 ? font.pixelSize() : 12) {
  setFont(font);
  // The label takes what its panel gives it; the text adapts instead of widening the panel.
  setMinimumWidth(1);
  setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
  Fit();
}

void TFittedLabel::SetFittedText(const QString& text) {
  setText(text);
  Fit();
}

void TFittedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void TFittedLabel::Fit() {
  const int room = contentsRect().width() - 2 * margin();
  QFont f = font();
  int size = fullPixelSize_;
  for (; size > kMinPixelSize; --size) {
    f.setPixelSize(size);
    if (QFontMetrics(f).horizontalAdvance(text()) <= room) break;
  }
  f.setPixelSize(size);
  if (f != font()) setFont(f);
}

}  // namespace desktop
