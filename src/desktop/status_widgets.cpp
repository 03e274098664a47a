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

void TWindowCaption::SetCaption(const std::string& text) {
  if (!window_) return;
  window_->setWindowTitle(QString::fromStdString(text).replace(kMarker, kShownMarker));
}

std::string TWindowCaption::Caption() const {
  if (!window_) return {};
  return window_->windowTitle().replace(kShownMarker, kMarker).toStdString();
}

void TWindowCaption::Repaint() {
  // The title bar belongs to the window manager, which shows a new title as soon as it is set.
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
