/*
 * Loads a list entry or a named file into the shared display object and paints its work bitmap on
 * black, with captions beneath and a bar of controls at the bottom. ShowPreview and
 * ShowPreviewOfFile both go through Show, which loads, asks for a repaint and sets the captions;
 * failures end in ShowFailure, which empties the picture. Painting comes back from the paint box
 * into PaintPicture, which places the picture with PictureRect and draws it at full size or
 * through a cached scaled copy. A generation counter, raised with each new or cleared picture,
 * tells that cache when it is stale. While painting is suppressed, new previews are ignored and a
 * snapshot stands in for the picture.
 */
#include "ui/preview.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <new>

#include "desktop/fonts.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "ui/picture_scaling.h"

namespace ui {

std::string ColorText(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return "2 Colors";
    case 4: return "16 Colors";
    case 8: return "256 Colors";
    case 16: return "High Color 16 Bit";
    case 24: return "True Color 24 bit";
    case 32: return "True Color 32 bit";
    // Depths outside the list are still named, so 12 gives "Custom 12 bit".
    default: return "Custom " + std::to_string(bitsPerPixel) + " bit";
  }
}

QPoint PreviewPlacement(QSize panel, int barHeight, QSize picture) {
  // Halves in floating point, then truncated: a 1-pixel difference in odd sizes is part of it.
  const double x = panel.width() * 0.5 - picture.width() * 0.5;
  const double y = (panel.height() - barHeight) * 0.5 - picture.height() * 0.5;
  // A picture larger than the room gets a negative offset, which becomes 0: its top left corner
  // shows and the rest is cut off. A panel of 401 by 336 with a bar of 36 puts a 100 by 101
  // picture at 150.5 and 99.5, cut to (150, 99).
  return {std::max(0, static_cast<int>(x)), std::max(0, static_cast<int>(y))};
}

// Only ever shrinks, and keeps the proportions by using the tighter of the two scales. For 1000 by
// 500 in 400 by 300 the scales are 0.4 and 0.6, so the result is 400 by 200.
QSize FittedPictureSize(QSize area, QSize picture) {
  if (picture.width() <= area.width() && picture.height() <= area.height()) return picture;
  const double scale = std::min(static_cast<double>(area.width()) / picture.width(),
                                static_cast<double>(area.height()) / picture.height());
  const auto side = [scale](int length, int limit) {
    // A very flat picture would round to nothing: 5000 by 3 in 400 by 300 gives a height of 0.24,
    // raised here to 1. The inner max keeps the upper limit from falling below the lower one when
    // the area is empty, which std::clamp does not allow.
    return std::clamp(static_cast<int>(std::lround(length * scale)), 1, std::max(1, limit));
  };
  return {side(picture.width(), area.width()), side(picture.height(), area.height())};
}

// Shares what the label and the spin box leave among seven buttons. A bar of 400 with spin 44,
// label 45, border 2 and bevel 1 leaves 301, so each button is 43 wide; a bar too narrow for the
// fixed parts gives 0, not a negative width.
int MakeButtonWidth(int barWidth, int spinWidth, int labelWidth, int borderWidth, int bevelWidth) {
  const int left = barWidth - spinWidth - labelWidth - 2 * borderWidth - 2 * bevelWidth - 4;
  return std::max(0, left / 7);
}

namespace {

// MRPanel1Resize places the label and spin box with these widths and also hands them to
// MakeButtonWidth, so the buttons start where the sum assumes.
constexpr int kBarHeight = 36;
constexpr int kFPSLabelWidth = 45;
constexpr int kFPSSpinWidth = 44;

// The preview surface: paints what the preview says, nothing of its own.
class TPaintBox : public QWidget {
 public:
  TPaintBox(TPreview& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    // Qt then does not clear the background first, so PaintPicture has to cover every exposed
    // pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    owner_.PaintPicture(painter, event->rect());
  }

 private:
  TPreview& owner_;
};

// NumberLabel and ColorLabel: white bold serif text centred on the black panel. A label keeps
// its line when empty, and a long text never widens the window.
void SetUpPictureLabel(QLabel* label, const char* name) {
  label->setObjectName(name);
  const QFont font = desktop::BoldSerif(13);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  label->setFixedHeight(QFontMetrics(font).height());
}

// The constructor reads the names and the texts with the same index, so the two lists must keep
// the same order.
constexpr std::array<const char*, 7> kMakeButtonNames = {
    "BtnUnknown", "BtnMono", "btn16", "btn256", "BtnHC", "btntc", "btntc32"};
// Until the buttons get their pictures: the format each one makes.
constexpr std::array<const char*, 7> kMakeButtonTexts = {"1st", "2", "16", "256", "HC", "TC", "32"};

}  // namespace

TPreview::TPreview(image::TDIBObject& display, TPreviewHost& host, QWidget* parent)
    : controls::TMRPanel(parent), display_(display), host_(host) {
  setObjectName("DPanel");
  SetBevelOuter(controls::TPanelBevel::bvNone);
  SetBevelInner(controls::TPanelBevel::bvNone);
  SetColor(Qt::black);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  paintBox_ = new TPaintBox(*this, this);
  paintBox_->setObjectName("PaintBox");
  // The paint box asks for no size of its own and takes all the height the labels and the bar
  // leave, so the picture never dictates the window's size.
  paintBox_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  layout->addWidget(paintBox_, 1);

  numberLabel_ = new desktop::TStatusLabel(this);
  SetUpPictureLabel(numberLabel_, "NumberLabel");
  layout->addWidget(numberLabel_);
  colorLabel_ = new desktop::TStatusLabel(this);
  SetUpPictureLabel(colorLabel_, "ColorLabel");
  colorLabel_->hide();
  layout->addWidget(colorLabel_);

  mrPanel1_ = new controls::TMRPanel(this);
  mrPanel1_->setObjectName("MRPanel1");
  mrPanel1_->setFixedHeight(kBarHeight);
  mrPanel1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  mrPanel1_->SetBorderWidth(2);
  mrPanel1_->SetBevelSides(controls::sdTop);
  layout->addWidget(mrPanel1_);

  fpsLabel_ = new QLabel("AVI FPS", mrPanel1_);
  fpsLabel_->setObjectName("FPSLabel");
  fpsLabel_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  fpsSpin_ = new QSpinBox(mrPanel1_);
  fpsSpin_->setObjectName("FPSSpin");
  fpsSpin_->setRange(1, 10000);
  fpsSpin_->setValue(8);
  for (size_t i = 0; i < makeButtons_.size(); ++i) {
    makeButtons_[i] = new QPushButton(kMakeButtonTexts[i], mrPanel1_);
    makeButtons_[i]->setObjectName(kMakeButtonNames[i]);
  }
  // The bar has no layout, so its children are placed by hand at each resize; the direct call
  // below places them for the first time.
  mrPanel1_->Hooks().OnResize = [this](QWidget*) { MRPanel1Resize(); };
  MRPanel1Resize();

  // JPEG decoding reports in NumberLabel.
  display_.StatusControl = numberLabel_;
}

TPreview::~TPreview() {
  // The display object outlives this panel and must not keep a pointer to a dead label. If the
  // pointer has since been set to another control, it is left alone.
  if (display_.StatusControl == numberLabel_) display_.StatusControl = nullptr;
}

void TPreview::MRPanel1Resize() {
  const QRect client = mrPanel1_->ClientRect();
  int x = client.left();
  fpsLabel_->setGeometry(x, client.top(), kFPSLabelWidth, client.height());
  x += kFPSLabelWidth;
  // The spin box keeps its natural height where it fits and is centred: 22 in a bar of 30 starts 4
  // below the top.
  const int spinHeight = std::min(client.height(), fpsSpin_->sizeHint().height());
  fpsSpin_->setGeometry(x, client.top() + (client.height() - spinHeight) / 2, kFPSSpinWidth,
                        spinHeight);
  x += kFPSSpinWidth;
  const int width = MakeButtonWidth(mrPanel1_->width(), kFPSSpinWidth, kFPSLabelWidth,
                                    mrPanel1_->BorderWidth(), mrPanel1_->BevelWidth());
  for (QPushButton* button : makeButtons_) {
    button->setGeometry(x, client.top(), width, client.height());
    x += width;
  }
}

bool TPreview::HoldsImage() const {
  // ClearPreview leaves a surface of 1 by 1, so that size stands for no picture.
  return display_.WorkBitmap.Width() > 1 && display_.WorkBitmap.Height() > 1;
}

// Does nothing while suppressed, so the caller has to ask again once painting is allowed.
void TPreview::ShowPreview() {
  if (suppressed_) return;
  const int count = host_.EntryCount();
  const int current = host_.CurrentEntry();
  // Without a current entry there is nothing to name; the list may still hold entries.
  if (count <= 0 || current < 0 || current >= count) return;
  Show(host_.EntryName(current), false);
}

void TPreview::ShowPreviewOfFile(const std::string& file) {
  if (suppressed_) return;
  Show(file, true);
}

void TPreview::Show(const std::string& name, bool ofFile) {
  // Stored before any check, so the name is kept even when the picture cannot be shown.
  previewFileName_ = name;
  if (!platform::FileExists(name)) return ShowFailure(name + " does not exist.");
  // Read before loading, because the load replaces the work bitmap.
  const int oldWidth = display_.WorkBitmap.Width();
  const int oldHeight = display_.WorkBitmap.Height();
  bool loaded = false;
  try {
    // A false result, a file error and a lack of memory all end in the same message; other
    // exceptions pass through to the caller.
    loaded = display_.LoadAndDraw(name);
  } catch (const platform::FileError&) {  // unreadable, or gone since the check
  } catch (const std::bad_alloc&) {
  }
  if (!loaded) return ShowFailure("Unable to load " + name);
  // The new picture may have the same size and even the same memory as the last one, so only this
  // count tells FittedImage to scale again.
  ++generation_;
  // At an unchanged size the picture is repainted at once; otherwise the repaint waits for the
  // event loop.
  if (display_.WorkBitmap.Width() == oldWidth && display_.WorkBitmap.Height() == oldHeight)
    DPanelPaint();
  else
    paintBox_->update();

  const std::string colors = ColorText(display_.Image.BitCount);
  // A file shown by name has no place in the list, so it gets no frame number and the flip count
  // is not touched.
  if (ofFile) {
    host_.SetFrameLabel("N/A");
    numberLabel_->SetCaption("FILE: " + name);
    colorLabel_->SetCaption(colors);
    return;
  }
  const int current = host_.CurrentEntry();
  // Entries count from 0 inside and from 1 on screen.
  const std::string c = std::to_string(current + 1);
  host_.SetFrameLabel("#" + c + " Flips: ");
  numberLabel_->SetCaption("Frame #" + c + " of " + std::to_string(host_.EntryCount()));
  colorLabel_->SetCaption(colors);
  if (current >= 0) host_.ShowFlipCount(host_.FlipCount(current));
}

void TPreview::ShowFailure(const std::string& text) {
  // Has to come first, since it blanks both captions and would wipe out the message.
  ClearPreview();
  numberLabel_->SetCaption(text);
  colorLabel_->SetCaption("");
}

void TPreview::ClearPreview() {
  display_.WorkBitmap.SetSize(1, 1);
  ++generation_;
  for (desktop::TStatusLabel* label : {numberLabel_, colorLabel_}) {
    label->SetCaption("");
    // The labels are repainted at once, while the picture area waits for the next paint event.
    label->Repaint();
  }
  paintBox_->update();
}

void TPreview::SetPaintingSuppressed(bool on) {
  // Calls do not nest: a single false ends the suppression however many times true was passed.
  if (on == suppressed_) return;
  // Qt paints a widget whole each time: what it showed is kept to be painted again meanwhile.
  if (on) frozen_ = paintBox_->size().isEmpty() ? QPixmap() : paintBox_->grab();
  suppressed_ = on;
  if (!on) {
    frozen_ = QPixmap();
    DPanelPaint();
  }
}

void TPreview::SetFitLargeImages(bool on) {
  if (on == fitLargeImages_) return;
  fitLargeImages_ = on;
  // The scaled copy is no longer needed, so its memory is released.
  if (!on) fitted_ = QImage();
  DPanelPaint();
}

void TPreview::SetShowColorDisplay(bool on) {
  showColorDisplay_ = on;
  colorLabel_->setVisible(on);
}

void TPreview::SetShowAVIOptions(bool on) {
  showAVIOptions_ = on;
  // The layout keeps NumberLabel above ColorLabel and both above the bar.
  numberLabel_->setVisible(on);
  mrPanel1_->setVisible(on);
}

void TPreview::DPanelPaint() {
  if (suppressed_) return;
  // Paints before returning, unlike update, which only schedules a paint event.
  paintBox_->repaint();
}

QImage TPreview::SurfaceImage() const {
  const platform::Bitmap& surface = display_.WorkBitmap;
  if (surface.Empty()) return {};
  // The image uses the bitmap's memory without copying it, so it is valid only until the work
  // bitmap is loaded again or resized. The row length is passed because rows may be padded.
  return QImage(surface.Row(0), surface.Width(), surface.Height(),
                static_cast<qsizetype>(surface.RowBytes()), QImage::Format_BGR888);
}

QRect TPreview::PictureRect() const {
  const platform::Bitmap& surface = display_.WorkBitmap;
  if (surface.Empty()) return {};
  const QSize picture(surface.Width(), surface.Height());
  const QSize area = paintBox_->size();
  // Only a picture too large for the paint box is fitted, and it is centred in the box itself.
  // Otherwise the place is reckoned from the whole panel less the bar.
  if (fitLargeImages_ && (picture.width() > area.width() || picture.height() > area.height())) {
    const QSize shown = FittedPictureSize(area, picture);
    return {QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2),
            shown};
  }
  // The bar's height counts also while the bar is hidden, so the picture keeps its place.
  return {PreviewPlacement(size(), mrPanel1_->height(), picture), picture};
}

// Keeps one scaled copy, made again when the target size, the generation, the surface's address or
// its size differs, so repeated paint events don't scale again. The reference returned is
// overwritten by the next call that has to scale.
const QImage& TPreview::FittedImage(QSize size) {
  const platform::Bitmap& surface = display_.WorkBitmap;
  const QSize source(surface.Width(), surface.Height());
  if (fitted_.size() != size || fittedGeneration_ != generation_ ||
      fittedSource_ != surface.Row(0) || fittedSourceSize_ != source) {
    fitted_ = ScaleDownSmooth(SurfaceImage(), size);
    fittedGeneration_ = generation_;
    fittedSource_ = surface.Row(0);
    fittedSourceSize_ = source;
  }
  return fitted_;
}

void TPreview::PaintPicture(QPainter& painter, const QRect& exposed) {
  if (suppressed_) {
    painter.fillRect(exposed, Qt::black);
    if (!frozen_.isNull()) painter.drawPixmap(0, 0, frozen_);
    return;
  }
  const QRect picture = PictureRect();
  // Black goes only where the picture will not be, so no pixel is painted twice; with an empty
  // surface that is the whole exposed area.
  for (const QRect& r : QRegion(exposed) - QRegion(picture)) painter.fillRect(r, Qt::black);
  const QRect visible = picture & exposed;
  if (visible.isEmpty()) return;
  const QSize shown(display_.WorkBitmap.Width(), display_.WorkBitmap.Height());
  // Only the part on screen is drawn: a large picture costs no more than a small one.
  const QImage image = picture.size() == shown ? SurfaceImage() : FittedImage(picture.size());
  // The shift turns paint box coordinates into picture coordinates: with the picture at (50, 20),
  // a visible part starting at (60, 30) is read from (10, 10).
  painter.drawImage(visible.topLeft(), image, visible.translated(-picture.topLeft()));
}

}  // namespace ui
