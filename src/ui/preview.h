// The preview side of the main window: the picture of the current entry centred on black, the
// frame and colour labels under it, and the bar with the frame rate box and the make buttons.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <cstdint>
#include <string>

#include "controls/mr_panel.h"
#include "desktop/status_widgets.h"
#include "image/dib_object.h"

class QPainter;

namespace ui {

// What the preview needs of the window around it.
class TPreviewHost {
 public:
  virtual ~TPreviewHost() = default;
  virtual int EntryCount() const = 0;
  virtual int CurrentEntry() const = 0;  // -1 when none
  virtual std::string EntryName(int index) const = 0;
  virtual int32_t FlipCount(int index) const = 0;
  // Puts a count into the flip box without storing it back into the count list.
  virtual void ShowFlipCount(int32_t count) = 0;
  virtual void SetFrameLabel(const std::string& text) = 0;
};

// "2 Colors", "16 Colors", ..., "Custom <n> bit".
std::string ColorText(int bitsPerPixel);
// Where a picture of size picture goes on a panel of size panel whose bar is barHeight high:
// centred above the bar, truncated towards zero, never negative.
QPoint PreviewPlacement(QSize panel, int barHeight, QSize picture);
// The size a picture is shown at when large pictures are fitted into area: unchanged when it fits,
// else scaled down keeping its aspect ratio (at least 1 x 1).
QSize FittedPictureSize(QSize area, QSize picture);
// The width of each make button on a bar of barWidth: what is left beside the frame rate label
// and box and the frame, shared by seven, never negative.
int MakeButtonWidth(int barWidth, int spinWidth, int labelWidth, int borderWidth, int bevelWidth);

// DPanel: the black panel with the paint box, NumberLabel, ColorLabel and MRPanel1.
class TPreview : public controls::TMRPanel {
 public:
  TPreview(image::TDIBObject& display, TPreviewHost& host, QWidget* parent = nullptr);
  ~TPreview() override;  // the display object may outlive the labels it reports in

  // From the main window: shows the current entry. From the Add Images window: shows file.
  void ShowPreview();
  void ShowPreviewOfFile(const std::string& file);
  void ClearPreview();
  // The preview holds a picture wider and taller than one pixel.
  bool HoldsImage() const;
  const std::string& PreviewFileName() const { return previewFileName_; }

  bool PaintingSuppressed() const { return suppressed_; }
  void SetPaintingSuppressed(bool on);
  void SetFitLargeImages(bool on);  // repaints
  void SetShowColorDisplay(bool on);
  void SetShowAVIOptions(bool on);  // NumberLabel and the bar; the window does FrameLabel, FlipSpin
  bool FitLargeImages() const { return fitLargeImages_; }
  bool ShowColorDisplay() const { return showColorDisplay_; }
  bool ShowAVIOptions() const { return showAVIOptions_; }

  TPreviewHost& Host() const { return host_; }
  image::TDIBObject& Display() const { return display_; }
  // Where the picture is painted on the paint box, at the size it is painted (fitted or not).
  QRect PictureRect() const;

  QWidget* PaintBox() const { return paintBox_; }
  desktop::TStatusLabel* NumberLabel() const { return numberLabel_; }
  desktop::TStatusLabel* ColorLabel() const { return colorLabel_; }
  controls::TMRPanel* MRPanel1() const { return mrPanel1_; }
  QLabel* FPSLabel() const { return fpsLabel_; }
  QSpinBox* FPSSpin() const { return fpsSpin_; }
  // BtnUnknown, BtnMono, btn16, btn256, BtnHC, btntc, btntc32.
  const std::array<QPushButton*, 7>& MakeButtons() const { return makeButtons_; }

  // Paints the picture now (nothing while painting is suppressed).
  void DPanelPaint();
  // The paint box's painting: the picture where DPanelPaint puts it, black around it.
  void PaintPicture(QPainter& painter, const QRect& exposed);

 private:
  void Show(const std::string& name, bool ofFile);
  void ShowFailure(const std::string& text);
  void MRPanel1Resize();
  // The work surface as an image, without a copy; valid until the surface changes.
  QImage SurfaceImage() const;
  const QImage& FittedImage(QSize size);

  image::TDIBObject& display_;
  TPreviewHost& host_;
  std::string previewFileName_;
  bool suppressed_ = false;
  bool fitLargeImages_ = false;
  bool showColorDisplay_ = false;
  bool showAVIOptions_ = true;
  QPixmap frozen_;  // what the paint box showed when painting was suppressed
  // The fitted picture and what it was made from.
  QImage fitted_;
  const void* fittedSource_ = nullptr;
  QSize fittedSourceSize_;
  uint64_t fittedGeneration_ = 0;
  uint64_t generation_ = 1;  // counts the pictures shown
  QWidget* paintBox_ = nullptr;
  desktop::TStatusLabel* numberLabel_ = nullptr;
  desktop::TStatusLabel* colorLabel_ = nullptr;
  controls::TMRPanel* mrPanel1_ = nullptr;
  QLabel* fpsLabel_ = nullptr;
  QSpinBox* fpsSpin_ = nullptr;
  std::array<QPushButton*, 7> makeButtons_{};
};

}  // namespace ui
