/*
 * Puts the engine's status texts and gauge on Qt widgets. The label and the gauge pass calls
 * straight to their widget. The window caption holds back rapid changes: the newest text waits in
 * pending_ until Show writes it, called directly, by the timer or through Repaint.
 */
#include "desktop/status_widgets.h"

#include <algorithm>

namespace desktop {

namespace {

// Qt reads "[*]" in a window title as the place of the modified marker; doubled, it is shown.
const QString kMarker = QStringLiteral("[*]");
const QString kShownMarker = QStringLiteral("[*][*]");

}  // namespace

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
}

void TStatusLabel::SetCaption(const std::string& text) {
  setText(QString::fromStdString(text));
}

std::string TStatusLabel::Caption() const {
  return text().toStdString();
}

void TStatusLabel::Repaint() {
  repaint();
}

TWindowCaption::TWindowCaption(QWidget* window)
    : window_(window), timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { Show(); });
}

TWindowCaption::~TWindowCaption() = default;

void TWindowCaption::SetCaption(const std::string& text) {
  if (!window_) return;
  pending_ = QString::fromStdString(text);
  const auto since = std::chrono::steady_clock::now() - shown_;
  if (since >= kMinInterval) {
    Show();
  } else if (!timer_->isActive()) {
    // Waits out the rest of the interval: 15 ms after the last title, 25 ms remain. A running
    // timer is not restarted, so a steady stream of captions cannot put the title off forever.
    timer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(kMinInterval - since));
  }
}

std::string TWindowCaption::Caption() const {
  if (!window_) return {};
  if (pending_) return pending_->toStdString();
  // Undoes the doubling Show applied, so the caller gets back the text it set.
  return window_->windowTitle().replace(kShownMarker, kMarker).toStdString();
}

void TWindowCaption::Repaint() {
  if (pending_) Show();
}

void TWindowCaption::Show() {
  // A direct call makes the waiting timer run needless.
  timer_->stop();
  if (!pending_) return;
  if (window_) window_->setWindowTitle(QString(*pending_).replace(kMarker, kShownMarker));
  pending_.reset();
  shown_ = std::chrono::steady_clock::now();
}

TGauge::TGauge(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(true);
  setFormat(QStringLiteral("%p%"));
  setAlignment(Qt::AlignCenter);
}

void TGauge::SetProgress(int percent) {
  // QProgressBar ignores a value outside its range, which would leave the old one standing.
  setValue(std::clamp(percent, 0, 100));
}

int TGauge::Progress() const {
  return value();
}

void TGauge::Hide() {
  hide();
}

void TGauge::Show() {
  show();
}

bool TGauge::Visible() const {
  return !isHidden();
}

}  // namespace desktop
