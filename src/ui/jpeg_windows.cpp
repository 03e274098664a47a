#include "ui/jpeg_windows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/fonts.h"

namespace ui {

namespace {

// The decoding window's serif face; the encoding window's is one size smaller.
constexpr int kDecodingFontPx = 13;
constexpr int kEncodingFontPx = kDecodingFontPx - 1;

constexpr int kPanelBorder = 2;
constexpr int kReachableEdge = 24;  // about a title bar: enough of the window to drag it by

// Both records choose their DCT method by the same three flags.
template <class Settings>
void ChooseDCT(Settings& s, bool slow, bool fast, bool floating) {
  s.SelectIDCT = true;
  s.DCTSlow = slow;
  s.DCTFast = fast;
  s.DCTFloat = floating;
}

void ChooseDither(image::TJPEGDecodeSettings& s, bool dither, bool fs, bool none, bool ordered) {
  s.Dither = dither;
  s.DitherFS = fs;
  s.DitherNone = none;
  s.DitherOrdered = ordered;
}

// A radio button's rule runs whenever it becomes the checked one: by a click, by the arrow keys,
// or when the window shows a stored choice.
template <class Window>
void WhenChecked(Window* window, QRadioButton* button, void (Window::*rule)()) {
  QObject::connect(button, &QRadioButton::toggled, window, [window, rule](bool on) {
    if (on) (window->*rule)();
  });
}

// A check box's rule runs after the user changed it (mouse or space bar), not when the window
// sets it from the record.
template <class Window>
void WhenClicked(Window* window, QCheckBox* box, void (Window::*rule)()) {
  QObject::connect(box, &QCheckBox::clicked, window, [window, rule] { (window->*rule)(); });
}

QScrollBar* PercentBar(QWidget* parent, const char* name) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setSingleStep(1);
  bar->setPageStep(10);
  bar->setValue(100);
  // A value, not a view's scrolling: the arrow keys go the way they point, and the keyboard
  // reaches it.
  bar->setInvertedControls(false);
  bar->setFocusPolicy(Qt::StrongFocus);
  return bar;
}

}  // namespace

// ---- what both windows share ----

TJPEGOptionsWnd::TJPEGOptionsWnd(QWidget* owner, platform::Profile& profile, std::string section,
                                 TWindowPlacement defaults, int fontPx)
    : QWidget(owner, Qt::Window),
      profile_(profile),
      section_(std::move(section)),
      defaults_(defaults),
      controlFont_(desktop::BoldSerif(fontPx)),
      labelFont_(controlFont_) {
  // Freed when closed; closing it never ends the program.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  labelFont_.setItalic(true);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

QLabel* TJPEGOptionsWnd::AddLabel(const char* name, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), this);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setFont(labelFont_);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::Highlight));
  label->setPalette(colours);
  label->setContentsMargins(4, 2, 4, 1);
  column_->addWidget(label);
  return label;
}

void TJPEGOptionsWnd::AddToWindow(QWidget* control) {
  column_->addWidget(control);
}

controls::TMRPanel* TJPEGOptionsWnd::AddPanel(const char* name, bool fill) {
  auto* panel = new controls::TMRPanel(this);
  panel->setObjectName(QString::fromLatin1(name));
  // The border only: no bevels, so the rows counted into the panels' heights keep all but the
  // border's pixels.
  panel->SetBevelOuter(controls::TPanelBevel::bvNone);
  panel->SetBevelSides(0);
  panel->SetBorderWidth(kPanelBorder);
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(4, 0, 4, 0);  // inside the border, which is the panel's own margin
  rows->setSpacing(0);
  rows->addStretch(1);  // the rows stay at the top
  column_->addWidget(panel, fill ? 1 : 0);
  return panel;
}

void TJPEGOptionsWnd::AddToPanel(controls::TMRPanel* panel, QWidget* control) {
  auto* rows = static_cast<QVBoxLayout*>(panel->layout());
  rows->insertWidget(rows->count() - 1, control);
}

QCheckBox* TJPEGOptionsWnd::AddCheckBox(controls::TMRPanel* panel, const char* name,
                                        const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), panel);
  box->setObjectName(QString::fromLatin1(name));
  box->setFont(controlFont_);
  AddToPanel(panel, box);
  rows_.push_back(box);
  return box;
}

QRadioButton* TJPEGOptionsWnd::AddRadioButton(controls::TMRPanel* panel, const char* name,
                                              const char* caption) {
  auto* button = new QRadioButton(QString::fromUtf8(caption), panel);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(controlFont_);
  AddToPanel(panel, button);
  rows_.push_back(button);
  return button;
}

int TJPEGOptionsWnd::EvenRows() {
  int height = 0;
  for (QWidget* row : rows_) height = std::max(height, row->sizeHint().height());
  for (QWidget* row : rows_) row->setFixedHeight(height);
  return height;
}

TWindowPlacement TJPEGOptionsWnd::Placement() const {
  const QRect bounds = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  return {pos().x(), pos().y(), bounds.width(), bounds.height()};
}

void TJPEGOptionsWnd::ReadPlacement() {
  const platform::Profile file = profile_.Snapshot();
  const TWindowPlacement p{file.ReadInteger(section_, "Left", defaults_.Left),
                           file.ReadInteger(section_, "Top", defaults_.Top),
                           file.ReadInteger(section_, "Width", defaults_.Width),
                           file.ReadInteger(section_, "Height", defaults_.Height)};
  // A size the texts do not fit in grows to the smallest that shows them whole, here already
  // rather than at the first showing, so that the bounds read back are the window's.
  layout()->activate();
  resize(std::max(1, p.Width), std::max(1, p.Height));
  // A place on a screen that is no longer there (a monitor unplugged, a smaller desktop) would
  // leave the window out of reach for good: its top edge must be on some screen, or it comes
  // to the top left corner of the primary one.
  const QRect topEdge(p.Left, p.Top, std::max(1, p.Width), kReachableEdge);
  bool reachable = false;
  for (const QScreen* screen : QGuiApplication::screens()) {
    reachable = reachable || screen->availableGeometry().intersects(topEdge);
  }
  const QScreen* primary = QGuiApplication::primaryScreen();
  move(reachable || !primary ? QPoint(p.Left, p.Top) : primary->availableGeometry().topLeft());
}

void TJPEGOptionsWnd::WritePlacement() {
  const TWindowPlacement p = Placement();
  profile_.WriteAll([this, &p](platform::Profile& copy) {
    copy.WriteInteger(section_, "Left", p.Left);
    copy.WriteInteger(section_, "Top", p.Top);
    copy.WriteInteger(section_, "Width", p.Width);
    copy.WriteInteger(section_, "Height", p.Height);
  });
}

void TJPEGOptionsWnd::closeEvent(QCloseEvent* event) {
  ClearExistence();
  WritePlacement();
  event->accept();
}

// ---- "Jpeg Decoding Options ..." ----

TJoptWnd::TJoptWnd(QWidget* owner, image::TJPEGDecodeSettings& settings, platform::Profile& profile,
                   QPointer<TJoptWnd>& exists)
    : TJPEGOptionsWnd(owner, profile, kSection, kDefaultPlacement, kDecodingFontPx),
      settings_(settings),
      exists_(exists) {
  setObjectName("JoptWnd");
  setWindowTitle("Jpeg Decoding Options ...");

  Label2 = AddLabel("Label2", "General Options:");
  GeneralPanel = AddPanel("GeneralPanel");
  JPEGDecodeASAP = AddCheckBox(GeneralPanel, "JPEGDecodeASAP", "Decode as fast as possible.");
  JpegGrayScale = AddCheckBox(GeneralPanel, "JpegGrayScale", "Grayscale image.");
  JpegNoSmooth = AddCheckBox(GeneralPanel, "JpegNoSmooth", "No Smoothing.");
  JpegOnePass = AddCheckBox(GeneralPanel, "JpegOnePass", "One-pass quantization (not two).");

  Label4 = AddLabel("Label4", "Colors:");
  ColorPanel = AddPanel("ColorPanel");
  JpegDefault = AddRadioButton(ColorPanel, "JpegDefault", "Default (True Color)");
  Jpeg16Color = AddRadioButton(ColorPanel, "Jpeg16Color", "16 Colors");
  Jpeg256Color = AddRadioButton(ColorPanel, "Jpeg256Color", "256 Colors");
  JpegOtherColors = AddRadioButton(ColorPanel, "JpegOtherColors", "Other ...");
  ColorValue = new QSpinBox(ColorPanel);
  ColorValue->setObjectName("ColorValue");
  ColorValue->setRange(8, 60000);
  ColorValue->setSingleStep(10);
  ColorValue->setValue(8);
  ColorValue->setMinimumWidth(100);
  // Under the captions of the buttons above it.
  auto* holder = new QWidget(ColorPanel);
  auto* line = new QHBoxLayout(holder);
  QStyleOptionButton radio;
  radio.initFrom(JpegOtherColors);
  const QRect caption =
      style()->subElementRect(QStyle::SE_RadioButtonContents, &radio, JpegOtherColors);
  line->setContentsMargins(caption.left(), 0, 0, 0);
  line->addWidget(ColorValue);
  line->addStretch(1);
  AddToPanel(ColorPanel, holder);

  Label5 = AddLabel("Label5", "Decoding Meathod:");
  DecodePanel = AddPanel("DecodePanel");
  jpegDecodeFast =
      AddRadioButton(DecodePanel, "jpegDecodeFast", "Fast integer DCT (less accurate)");
  jpegDecodeSlow = AddRadioButton(DecodePanel, "jpegDecodeSlow", "Integer DCT method  (accurate)");
  JpegDecodeFloat = AddRadioButton(DecodePanel, "JpegDecodeFloat", "Float (More accurate)");

  Label7 = AddLabel("Label7", "Dithering:");
  DitherPanel = AddPanel("DitherPanel", true);
  JpegDitherDefault = AddRadioButton(DitherPanel, "JpegDitherDefault", "Default");
  JpegDitherNone = AddRadioButton(DitherPanel, "JpegDitherNone", "No dithering.");
  JpegDitherOrdered = AddRadioButton(DitherPanel, "JpegDitherOrdered", "simple ordered dithering.");
  JpegDitherFast =
      AddRadioButton(DitherPanel, "JpegDitherFast", "Floyd-Steinberg error diffusion dithering.");
  // The spin box takes a button's row, as the colour panel's height counts it.
  ColorValue->setFixedHeight(EvenRows());

  WhenClicked(this, JPEGDecodeASAP, &TJoptWnd::JPEGDecodeASAPClick);
  WhenClicked(this, JpegGrayScale, &TJoptWnd::JpegGrayScaleClick);
  WhenClicked(this, JpegNoSmooth, &TJoptWnd::JpegNoSmoothClick);
  WhenClicked(this, JpegOnePass, &TJoptWnd::JpegOnePassClick);
  WhenChecked(this, JpegDefault, &TJoptWnd::JpegDefaultClick);
  WhenChecked(this, Jpeg16Color, &TJoptWnd::Jpeg16ColorClick);
  WhenChecked(this, Jpeg256Color, &TJoptWnd::Jpeg256ColorClick);
  WhenChecked(this, JpegOtherColors, &TJoptWnd::JpegOtherColorsClick);
  connect(ColorValue, &QSpinBox::valueChanged, this, [this] { ColorValueChange(); });
  WhenChecked(this, jpegDecodeFast, &TJoptWnd::jpegDecodeFastClick);
  WhenChecked(this, jpegDecodeSlow, &TJoptWnd::jpegDecodeSlowClick);
  WhenChecked(this, JpegDecodeFloat, &TJoptWnd::JpegDecodeFloatClick);
  WhenChecked(this, JpegDitherDefault, &TJoptWnd::JpegDitherDefaultClick);
  WhenChecked(this, JpegDitherNone, &TJoptWnd::JpegDitherNoneClick);
  WhenChecked(this, JpegDitherOrdered, &TJoptWnd::JpegDitherOrderedClick);
  WhenChecked(this, JpegDitherFast, &TJoptWnd::JpegDitherFastClick);

  FormResize();
  FormCreate();
}

void TJoptWnd::FormCreate() {
  exists_ = this;
  const image::TJPEGDecodeSettings& s = settings_;
  JPEGDecodeASAP->setChecked(s.Fast);
  JpegGrayScale->setChecked(s.GrayScale);
  JpegNoSmooth->setChecked(s.NoSmooth);
  JpegOnePass->setChecked(s.OnePass);

  // Showing a choice applies its rule, so from here on the record says what the window shows.
  switch (s.Colors) {
    case 0: JpegDefault->setChecked(true); break;
    case 16: Jpeg16Color->setChecked(true); break;
    case 256: Jpeg256Color->setChecked(true); break;
    default:
      ColorValue->setValue(s.Colors);
      JpegOtherColors->setChecked(true);
      break;
  }

  if (s.DCTSlow || (!s.DCTFast && !s.DCTFloat)) {
    jpegDecodeSlow->setChecked(true);
  } else if (s.DCTFast) {
    jpegDecodeFast->setChecked(true);
  } else {
    JpegDecodeFloat->setChecked(true);
  }

  if (s.Dither && s.DitherNone) {
    JpegDitherNone->setChecked(true);
  } else if (s.Dither && s.DitherFS) {
    JpegDitherFast->setChecked(true);
  } else if (s.Dither && s.DitherOrdered) {
    JpegDitherOrdered->setChecked(true);
  } else {
    JpegDitherDefault->setChecked(true);
  }

  ReadPlacement();
}

void TJoptWnd::FormResize() {
  GeneralPanel->setFixedHeight(4 * JpegGrayScale->height() + 8);
  ColorPanel->setFixedHeight(5 * JpegDefault->height() + 8);
  DecodePanel->setFixedHeight(4 * JpegDecodeFloat->height() + 8);
  // It takes the rest of the window, never less than its rows.
  DitherPanel->setMinimumHeight(4 * JpegDitherDefault->height() + 8);
}

void TJoptWnd::resizeEvent(QResizeEvent* event) {
  FormResize();
  TJPEGOptionsWnd::resizeEvent(event);
}

void TJoptWnd::ClearExistence() {
  exists_ = nullptr;
}

void TJoptWnd::JPEGDecodeASAPClick() {
  settings_.Fast = JPEGDecodeASAP->isChecked();
}
void TJoptWnd::JpegGrayScaleClick() {
  settings_.GrayScale = JpegGrayScale->isChecked();
}
void TJoptWnd::JpegNoSmoothClick() {
  settings_.NoSmooth = JpegNoSmooth->isChecked();
}
void TJoptWnd::JpegOnePassClick() {
  settings_.OnePass = JpegOnePass->isChecked();
}

// The colour buttons are one group, so checking one unchecks the others.
void TJoptWnd::JpegDefaultClick() {
  settings_.Quantize = false;
  settings_.Colors = 0;
}
void TJoptWnd::Jpeg16ColorClick() {
  settings_.Quantize = true;
  settings_.Colors = 16;
}
void TJoptWnd::Jpeg256ColorClick() {
  settings_.Quantize = true;
  settings_.Colors = 256;
}
void TJoptWnd::JpegOtherColorsClick() {
  settings_.Quantize = true;
  settings_.Colors = ColorValue->value();
}
void TJoptWnd::ColorValueChange() {
  if (JpegOtherColors->isChecked()) settings_.Colors = ColorValue->value();
}

void TJoptWnd::jpegDecodeFastClick() {
  ChooseDCT(settings_, false, true, false);
}
void TJoptWnd::jpegDecodeSlowClick() {
  ChooseDCT(settings_, true, false, false);
}
void TJoptWnd::JpegDecodeFloatClick() {
  ChooseDCT(settings_, false, false, true);
}

void TJoptWnd::JpegDitherDefaultClick() {
  ChooseDither(settings_, false, false, false, false);
}
void TJoptWnd::JpegDitherNoneClick() {
  ChooseDither(settings_, true, false, true, false);
}
void TJoptWnd::JpegDitherOrderedClick() {
  ChooseDither(settings_, true, false, false, true);
}
void TJoptWnd::JpegDitherFastClick() {
  ChooseDither(settings_, true, true, false, false);
}

// ---- "Jpeg Encoding Options ..." ----

TJCOptWnd::TJCOptWnd(QWidget* owner, image::TJPEGEncodeSettings& settings,
                     platform::Profile& profile, QPointer<TJCOptWnd>& exists)
    : TJPEGOptionsWnd(owner, profile, kSection, kDefaultPlacement, kEncodingFontPx),
      settings_(settings),
      exists_(exists) {
  setObjectName("JCOptWnd");
  setWindowTitle("Jpeg Encoding Options ...");

  Label2 = AddLabel("Label2", "General Options:");
  GeneralPanel = AddPanel("GeneralPanel");
  DoBaseLine = AddCheckBox(GeneralPanel, "DoBaseLine", "Baseline (8-bit quantizer values.)");
  JpegGrayScale = AddCheckBox(GeneralPanel, "JpegGrayScale", "Grayscale image.");
  JpegOptimize = AddCheckBox(GeneralPanel, "JpegOptimize", "Optimize");
  JpegProgressive = AddCheckBox(GeneralPanel, "JpegProgressive", "Progressive");
  JpegSmooth = AddCheckBox(GeneralPanel, "JpegSmooth", "Smooth");
  SmoothValue = PercentBar(GeneralPanel, "SmoothValue");
  AddToPanel(GeneralPanel, SmoothValue);

  QualityLabel = AddLabel("QualityLabel", "Quality:");
  JpegQuality = PercentBar(this, "JpegQuality");
  AddToWindow(JpegQuality);

  Label1 = AddLabel("Label1", "Encoding Meathod:");
  DecodePanel = AddPanel("DecodePanel", true);
  jpegDecodeFast =
      AddRadioButton(DecodePanel, "jpegDecodeFast", "Fast integer DCT (less accurate)");
  jpegDecodeSlow = AddRadioButton(DecodePanel, "jpegDecodeSlow", "Integer DCT method (default)");
  JpegDecodeFloat = AddRadioButton(DecodePanel, "JpegDecodeFloat", "Float (More accurate)");
  EvenRows();

  WhenClicked(this, DoBaseLine, &TJCOptWnd::DoBaseLineClick);
  WhenClicked(this, JpegGrayScale, &TJCOptWnd::JpegGrayScaleClick);
  WhenClicked(this, JpegOptimize, &TJCOptWnd::JpegOptimizeClick);
  WhenClicked(this, JpegProgressive, &TJCOptWnd::JpegProgressiveClick);
  WhenClicked(this, JpegSmooth, &TJCOptWnd::JpegSmoothClick);
  connect(SmoothValue, &QScrollBar::valueChanged, this, [this] { SmoothValueChange(); });
  connect(JpegQuality, &QScrollBar::valueChanged, this, [this] { JpegQualityChange(); });
  WhenChecked(this, jpegDecodeFast, &TJCOptWnd::jpegDecodeFastClick);
  WhenChecked(this, jpegDecodeSlow, &TJCOptWnd::jpegDecodeSlowClick);
  WhenChecked(this, JpegDecodeFloat, &TJCOptWnd::JpegDecodeFloatClick);

  FormCreate();
}

void TJCOptWnd::FormCreate() {
  exists_ = this;
  const int row = DoBaseLine->height();
  SmoothValue->setFixedHeight(row);
  JpegQuality->setFixedHeight(row);
  GeneralPanel->setFixedHeight(6 * row + 2 * kPanelBorder);
  // It takes the rest of the window, never less than its rows.
  DecodePanel->setMinimumHeight(3 * row + 2 * kPanelBorder);

  // The boxes are set without their click rules: the smoothing box's would take the bar's
  // position before the bar has the stored factor.
  const image::TJPEGEncodeSettings& s = settings_;
  DoBaseLine->setChecked(s.BaseLine);
  JpegGrayScale->setChecked(s.GrayScale);
  JpegOptimize->setChecked(s.Optimize);
  JpegProgressive->setChecked(s.Progressive);
  JpegSmooth->setChecked(s.Smooth);
  SmoothValue->setEnabled(s.Smooth);

  // A bar's rule runs only when its position changes: the stored quality 100 leaves the label
  // as it is.
  SmoothValue->setValue(s.SmoothFactor);
  JpegQuality->setValue(s.Quality);

  // Each button shown applies its rule, so of several stored flags the last one wins.
  const bool fast = s.DCTFast;
  const bool slow = s.DCTSlow;
  const bool floating = s.DCTFloat;
  if (fast) jpegDecodeFast->setChecked(true);
  if (slow) jpegDecodeSlow->setChecked(true);
  if (floating) JpegDecodeFloat->setChecked(true);

  ReadPlacement();
}

void TJCOptWnd::ClearExistence() {
  exists_ = nullptr;
}

void TJCOptWnd::DoBaseLineClick() {
  settings_.BaseLine = DoBaseLine->isChecked();
}
void TJCOptWnd::JpegGrayScaleClick() {
  settings_.GrayScale = JpegGrayScale->isChecked();
}
void TJCOptWnd::JpegOptimizeClick() {
  settings_.Optimize = JpegOptimize->isChecked();
}
void TJCOptWnd::JpegProgressiveClick() {
  settings_.Progressive = JpegProgressive->isChecked();
}

void TJCOptWnd::JpegSmoothClick() {
  settings_.Smooth = JpegSmooth->isChecked();
  SmoothValue->setEnabled(settings_.Smooth);
  // Unchecked, the factor stays for the next time smoothing is on.
  if (settings_.Smooth) settings_.SmoothFactor = SmoothValue->value();
}

void TJCOptWnd::SmoothValueChange() {
  JpegSmooth->setText(QStringLiteral("Smooth %") + QString::number(SmoothValue->value()));
  settings_.SmoothFactor = SmoothValue->value();
}

void TJCOptWnd::JpegQualityChange() {
  settings_.Quality = JpegQuality->value();
  QualityLabel->setText(QStringLiteral("Quality %") + QString::number(JpegQuality->value()));
}

void TJCOptWnd::jpegDecodeFastClick() {
  ChooseDCT(settings_, false, true, false);
}
void TJCOptWnd::jpegDecodeSlowClick() {
  ChooseDCT(settings_, true, false, false);
}
void TJCOptWnd::JpegDecodeFloatClick() {
  ChooseDCT(settings_, false, false, true);
}

}  // namespace ui
