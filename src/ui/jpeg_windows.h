// The two JPEG option windows: every click changes the program's JPEG decoding or encoding
// options at once (there is nothing to confirm), and each window remembers where it stood.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QWidget>
#include <string>
#include <vector>

#include "controls/mr_panel.h"
#include "image/jpeg.h"
#include "platform/profile/profile.h"

class QVBoxLayout;

namespace ui {

// Left, Top, Width and Height as the settings file keeps them.
struct TWindowPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TWindowPlacement&) const = default;
};

// What both windows share: a window of its own above its owner, the labels, panels and buttons
// in the windows' faces, and the placement read at creation and written at close. Closing frees
// the window.
class TJPEGOptionsWnd : public QWidget {
 public:
  // The bounds the window has now, as they are written at close.
  TWindowPlacement Placement() const;
  const std::string& Section() const { return section_; }

 protected:
  // fontPx: the size of the serif face, in logical pixels.
  TJPEGOptionsWnd(QWidget* owner, platform::Profile& profile, std::string section,
                  TWindowPlacement defaults, int fontPx);

  // Stacked top to bottom in the order they are made; the panel made with fill takes what the
  // others leave.
  QLabel* AddLabel(const char* name, const char* caption);
  void AddToWindow(QWidget* control);
  controls::TMRPanel* AddPanel(const char* name, bool fill = false);
  // Stacked top to bottom in the panel.
  QCheckBox* AddCheckBox(controls::TMRPanel* panel, const char* name, const char* caption);
  QRadioButton* AddRadioButton(controls::TMRPanel* panel, const char* name, const char* caption);
  void AddToPanel(controls::TMRPanel* panel, QWidget* control);
  // Every check box and radio button made so far gets the height of the tallest of them, so
  // that the panels' heights, counted in rows, fit them all. The height is returned.
  int EvenRows();

  void ReadPlacement();
  void WritePlacement();
  // The window's flag that it exists.
  virtual void ClearExistence() = 0;

  void closeEvent(QCloseEvent* event) override;

 private:
  platform::Profile& profile_;
  std::string section_;
  TWindowPlacement defaults_;
  QFont controlFont_;
  QFont labelFont_;
  QVBoxLayout* column_ = nullptr;
  std::vector<QWidget*> rows_;
};

// "Jpeg Decoding Options ...": how JPEG files are decoded.
class TJoptWnd : public TJPEGOptionsWnd {
 public:
  static constexpr const char* kSection = "JOptWnd";
  static constexpr TWindowPlacement kDefaultPlacement{0, 0, 275, 425};

  // Made hidden; exists is the program's flag (and handle) for this window: set here, cleared
  // when the window closes.
  TJoptWnd(QWidget* owner, image::TJPEGDecodeSettings& settings, platform::Profile& profile,
           QPointer<TJoptWnd>& exists);

  QLabel* Label2 = nullptr;
  controls::TMRPanel* GeneralPanel = nullptr;
  QCheckBox* JPEGDecodeASAP = nullptr;
  QCheckBox* JpegGrayScale = nullptr;
  QCheckBox* JpegNoSmooth = nullptr;
  QCheckBox* JpegOnePass = nullptr;
  QLabel* Label4 = nullptr;
  controls::TMRPanel* ColorPanel = nullptr;
  QRadioButton* JpegDefault = nullptr;
  QRadioButton* Jpeg16Color = nullptr;
  QRadioButton* Jpeg256Color = nullptr;
  QRadioButton* JpegOtherColors = nullptr;
  QSpinBox* ColorValue = nullptr;
  QLabel* Label5 = nullptr;
  controls::TMRPanel* DecodePanel = nullptr;
  QRadioButton* jpegDecodeFast = nullptr;
  QRadioButton* jpegDecodeSlow = nullptr;
  QRadioButton* JpegDecodeFloat = nullptr;
  QLabel* Label7 = nullptr;
  controls::TMRPanel* DitherPanel = nullptr;
  QRadioButton* JpegDitherDefault = nullptr;
  QRadioButton* JpegDitherNone = nullptr;
  QRadioButton* JpegDitherOrdered = nullptr;
  QRadioButton* JpegDitherFast = nullptr;

  // The controls' rules: a check box's after its click, a radio button's whenever it becomes
  // the checked one, the spin box's at every change of its value.
  void JPEGDecodeASAPClick();
  void JpegGrayScaleClick();
  void JpegNoSmoothClick();
  void JpegOnePassClick();
  void JpegDefaultClick();
  void Jpeg16ColorClick();
  void Jpeg256ColorClick();
  void JpegOtherColorsClick();
  void ColorValueChange();
  void jpegDecodeFastClick();
  void jpegDecodeSlowClick();
  void JpegDecodeFloatClick();
  void JpegDitherDefaultClick();
  void JpegDitherNoneClick();
  void JpegDitherOrderedClick();
  void JpegDitherFastClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void ClearExistence() override;

 private:
  void FormCreate();
  void FormResize();

  image::TJPEGDecodeSettings& settings_;
  QPointer<TJoptWnd>& exists_;
};

// "Jpeg Encoding Options ...": how JPEG files are written.
class TJCOptWnd : public TJPEGOptionsWnd {
 public:
  static constexpr const char* kSection = "JCOptWnd";
  static constexpr TWindowPlacement kDefaultPlacement{0, 0, 250, 275};

  TJCOptWnd(QWidget* owner, image::TJPEGEncodeSettings& settings, platform::Profile& profile,
            QPointer<TJCOptWnd>& exists);

  QLabel* Label2 = nullptr;
  controls::TMRPanel* GeneralPanel = nullptr;
  QCheckBox* DoBaseLine = nullptr;
  QCheckBox* JpegGrayScale = nullptr;
  QCheckBox* JpegOptimize = nullptr;
  QCheckBox* JpegProgressive = nullptr;
  QCheckBox* JpegSmooth = nullptr;
  QScrollBar* SmoothValue = nullptr;
  QLabel* QualityLabel = nullptr;
  QScrollBar* JpegQuality = nullptr;
  QLabel* Label1 = nullptr;
  controls::TMRPanel* DecodePanel = nullptr;
  QRadioButton* jpegDecodeFast = nullptr;
  QRadioButton* jpegDecodeSlow = nullptr;
  QRadioButton* JpegDecodeFloat = nullptr;

  void DoBaseLineClick();
  void JpegGrayScaleClick();
  void JpegOptimizeClick();
  void JpegProgressiveClick();
  void JpegSmoothClick();
  void SmoothValueChange();  // at every change of the bar's position
  void JpegQualityChange();
  void jpegDecodeFastClick();
  void jpegDecodeSlowClick();
  void JpegDecodeFloatClick();

 protected:
  void ClearExistence() override;

 private:
  void FormCreate();

  image::TJPEGEncodeSettings& settings_;
  QPointer<TJCOptWnd>& exists_;
};

}  // namespace ui
