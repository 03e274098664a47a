// The JPEG option windows as the main window keeps them: both made hidden at start-up, each
// shown by its Options item (made again when the user has closed it), both closed with the main
// window so that they write where they stood.
#include "ui/jpeg_windows.h"
#include "ui/main_window.h"

namespace ui {

namespace {

// The window behind flag, made when it does not exist; it sets the flag itself.
template <class Window, class Settings>
Window* Existing(QPointer<Window>& flag, TAVIListWnd* owner, Settings& settings) {
  if (!flag) new Window(owner, settings, owner->SettingsFile(), flag);
  return flag;
}

void Present(QWidget* window) {
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

TJoptWnd* TAVIListWnd::JoptWnd() const {
  return joptWnd_;
}

TJCOptWnd* TAVIListWnd::JCOptWnd() const {
  return jcoptWnd_;
}

void TAVIListWnd::CreateJPEGWindows() {
  Existing(joptWnd_, this, settings_.JPEG.JPEGDecodeSettings);
  Existing(jcoptWnd_, this, settings_.JPEG.JPEGEncodeSettings);
}

void TAVIListWnd::ShowJPEGDecodingWindow() {
  Present(Existing(joptWnd_, this, settings_.JPEG.JPEGDecodeSettings));
}

void TAVIListWnd::ShowJPEGEncodingWindow() {
  Present(Existing(jcoptWnd_, this, settings_.JPEG.JPEGEncodeSettings));
}

void TAVIListWnd::CloseJPEGWindows() {
  // Closing clears the flag and frees the window.
  if (joptWnd_) joptWnd_->close();
  if (jcoptWnd_) jcoptWnd_->close();
}

}  // namespace ui
