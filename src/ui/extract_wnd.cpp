#include "ui/extract_wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "desktop/fonts.h"
#include "platform/avifile/avifile.h"

namespace ui {

namespace {

constexpr int kWidth = 320;
constexpr int kMargin = 8;
constexpr int kLabelHeight = 18;
constexpr int kGaugeTop = 50;
constexpr int kGaugeHeight = 112;
constexpr int kBottomTop = kGaugeTop + kGaugeHeight + 6;  // the bottom row: labels and "X"
constexpr int kCancelSize = 40;

// The file label: a path wider than the window loses its middle, so the folder's start and the
// file's name stay in view; the whole text is its hint.
class TFileLabel : public desktop::TStatusLabel {
 public:
  using TStatusLabel::TStatusLabel;
  void SetCaption(const std::string& text) override {
    TStatusLabel::SetCaption(text);
    setToolTip(this->text());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
  }
};

}  // namespace

// ---- the pie gauge ----

TPieGauge::TPieGauge(QWidget* parent) : QWidget(parent) {
  ForeColor = palette().color(QPalette::Active, QPalette::Highlight);
  BackColor = palette().color(QPalette::Button);
}

void TPieGauge::SetProgress(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == percent_) return;
  percent_ = percent;
  repaint();
}

QRect TPieGauge::PieRect() const {
  const int side = std::max(0, std::min(width(), height()) - 1);
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void TPieGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect pie = PieRect();
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
  painter.setBrush(BackColor);
  painter.drawEllipse(pie);
  if (percent_ > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ForeColor);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
    if (percent_ == 100) {
      painter.drawEllipse(pie);
    } else {
      painter.drawPie(pie, 90 * 16, -percent_ * 360 * 16 / 100);
    }
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(pie);
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(pie, Qt::AlignCenter, QString("%1%").arg(percent_));
}

// ---- the window ----

TExtractWnd::TExtractWnd(QWidget* owner, image::TTempFiles& tempFiles,
                         const image::TJPEGEncodeSettings& jpeg)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
  platform::AVIFileInit();
  setWindowTitle("Importing");
  // The owner waits for the import: its own keys and clicks would edit the list being added to.
  setWindowModality(Qt::WindowModal);
  setFont(desktop::BoldSerif(13));

  MRPanel1 = new controls::TMRPanel(this);
  MRPanel1->SetBevelOuter(controls::TPanelBevel::bvRaised);
  MRPanel1->SetBevelWidth(2);
  const int inner = kWidth - 2 * kMargin;
  Label3 = new TFileLabel(MRPanel1);
  Label3->setGeometry(kMargin, kMargin, inner, kLabelHeight);
  Label3->setAlignment(Qt::AlignCenter);
  Label3->SetCaption("File: Opening ...");
  Label4 = new desktop::TStatusLabel(MRPanel1);
  Label4->setGeometry(kMargin, kMargin + kLabelHeight + 2, inner, kLabelHeight);
  Label4->setAlignment(Qt::AlignCenter);
  Gauge1 = new TPieGauge(MRPanel1);
  Gauge1->setGeometry(kMargin, kGaugeTop, inner, kGaugeHeight);
  Label1 = new desktop::TStatusLabel(MRPanel1);
  Label1->setGeometry(kMargin, kBottomTop, inner - kCancelSize - kMargin, kLabelHeight);
  Label1->SetCaption("Importing Frame:");
  Label2 = new desktop::TStatusLabel(MRPanel1);
  Label2->setGeometry(kMargin, kBottomTop + kLabelHeight + 4, inner - kCancelSize - kMargin,
                      kLabelHeight);
  Label2->SetCaption("Total Frames:");
  CancelBtn = new QPushButton("X", MRPanel1);
  CancelBtn->setGeometry(kWidth - kMargin - kCancelSize, kBottomTop, kCancelSize, kCancelSize);
  CancelBtn->setFont(desktop::BoldSans(26));
  CancelBtn->setToolTip("Stop importing: the frames imported so far are kept");
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

  // Ends just below the cancel button: what a framed window of this height would spend on its
  // title bar and frame is the room left under the button.
  QStyle* style = this->style();
  const int caption = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int height = caption + CancelBtn->y() + CancelBtn->height() + 2 * frame + 8;
  setFixedSize(kWidth, height);
  MRPanel1->setGeometry(rect());
  CentreOnScreen();

  caption_ = std::make_unique<desktop::TWindowCaption>(this);
  import_ = std::make_unique<engine::TFrameImport>(
      engine::TImportControls{*caption_, *Label1, *Label2, *Label3, *Gauge1}, tempFiles, jpeg);
  CancelBtn->setFocus();
}

TExtractWnd::~TExtractWnd() {
  import_.reset();
  platform::AVIFileExit();
}

int TExtractWnd::ImportFrames(const std::string& aviName, engine::TFrameList& list) {
  importing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{importing_};
  const int count = import_->ImportFrames(aviName, list);
  caption_->Repaint();
  return count;
}

void TExtractWnd::CancelBtnClick() {
  import_->Cancelled = true;
}

void TExtractWnd::keyPressEvent(QKeyEvent* event) {
  // The cancel button answers Esc wherever the focus is.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    CancelBtn->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TExtractWnd::closeEvent(QCloseEvent* event) {
  // Closed by the window manager in the middle of an import: stop it, keep what it made; the
  // import's owner closes the window once it has ended.
  if (importing_) {
    CancelBtnClick();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TExtractWnd::CentreOnScreen() {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  move(available.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace ui
