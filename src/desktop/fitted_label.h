// A label that keeps its whole text in view: when the text is wider than the label, its font
// shrinks (never below kMinPixelSize) until it fits. The sizes of the window were chosen for
// narrower faces than the ones a Linux desktop has, and a cut-off caption reads as a fault.
#pragma once

#include <QLabel>

namespace desktop {

class TFittedLabel : public QLabel {
 public:
  static constexpr int kMinPixelSize = 8;

  // The font's pixel size is the largest the label uses.
  TFittedLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
  void SetFittedText(const QString& text);
  int FullPixelSize() const { return fullPixelSize_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fit();

  int fullPixelSize_;
};

}  // namespace desktop
