// The capture itself: the steps before it, the picture, the six destinations and the showing of
// the windows afterwards.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>

#include "desktop/clipboard.h"
#include "tools/capture_opts.h"
#include "tools/capture_wnd.h"
#include "tools/printing.h"

namespace tools {

namespace {

bool FileExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

}  // namespace

void TCWnd::WaitWithMessages(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto due = start + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < due) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    if (left.count() <= 0) break;
    // Sleeps in the event loop until something happens or the time is up, so the program
    // stays responsive without spinning.
    QEventLoop loop;
    QTimer::singleShot(std::min<int>(int(left.count()), 50), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
  }
}

void TCWnd::PrepareCapture(desktop::TWindowId window) {
  if (OptHide) {
    context_.Host.MainWidget()->hide();
    hide();
    // The options window would be in the picture too.
    hidOptions_ = options_ && options_->isVisible();
    if (hidOptions_) options_->hide();
    context_.Screen.Settle();
    QCoreApplication::processEvents();
  }
  if (OptSetFocus) context_.Screen.Activate(window);
  if (OptDelay > kNoWaitMs) WaitWithMessages(std::min(OptDelay, kMaxDelayMs));
}

void TCWnd::ShowWindowsAgain() {
  QWidget* main = context_.Host.MainWidget();
  main->show();
  main->raise();
  show();
  raise();
  if (hidOptions_ && options_) options_->show();
  hidOptions_ = false;
  activateWindow();
}

void TCWnd::RunCapture(desktop::TWindowId window) {
  // A second capture while one waits would show the windows before the first is taken.
  if (capturing_) {
    platform::services().Beep();
    return;
  }
  capturing_ = true;
  std::string error;
  try {
    PrepareCapture(window);
    RunDestination(Roll1->ItemIndex(), window);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "The capture failed.";
  }
  ShowWindowsAgain();
  capturing_ = false;
  if (!error.empty()) platform::services().ShowMessage(error);
}

bool TCWnd::CaptureWindowImage(desktop::TWindowId window, platform::Bitmap& bitmap,
                               bool withFrame) {
  desktop::TScreenCapture& screen = context_.Screen;
  bitmap.SetSize(0, 0);
  if (window == desktop::kNoWindow || !screen.IsWindow(window)) return false;
  // A window off the screen (closed meanwhile, or minimised) has no pixels there.
  if (window != screen.RootWindow() && !screen.IsViewable(window)) return false;
  const QRect r = withFrame ? screen.WindowRect(window) : screen.ClientRect(window);
  if (r.isEmpty()) return false;
  // The highlight frame is gone from the screen; where it lay over the rectangle, what was beneath
  // it gets a moment to paint itself again.
  screen.Settle();
  if (highlight_->Ring().intersects(r)) WaitWithMessages(kNoWaitMs);
  highlight_->ForgetRing();
  return screen.Grab(r, bitmap);
}

void TCWnd::AddLink(const std::string& name) {
  desktop::TMainWindowServices& host = context_.Host;
  host.AppendFrame(name);
  // Selecting the new last entry makes it current, and the main window previews it.
  host.SelectEntry(host.Frames().Count() - 1);
}

void TCWnd::PrintCapture(const platform::Bitmap& bitmap, bool fitToPage) {
  image::TDIBObject object(context_.Host.ImageContext());
  // 24 bits keep every colour of the screen.
  if (!object.RebuildFromBitmap(bitmap, 24)) return;
  if (fitToPage) {
    PrintFitToPage(context_.Host, object.Image);
  } else {
    PrintScreenSize(context_.Host, object.Image);
  }
}

void TCWnd::RunDestination(int index, desktop::TWindowId window) {
  platform::Bitmap CaptureBitmap;
  CaptureWindowImage(window, CaptureBitmap, WithFrame);
  // Nothing to send (the window went away, has no area on the screen or is beyond the picture
  // limits): no empty or black picture goes anywhere.
  if (CaptureBitmap.Empty()) {
    platform::services().Beep();
    setWindowTitle("Nothing captured");
    return;
  }
  desktop::TMainWindowServices& host = context_.Host;
  const image::TImageContext& images = host.ImageContext();
  switch (index) {
    case TempFileAndLink: {
      const std::string name = context_.TempFiles.MakeTempFileName();
      if (image::SaveBitmapByExtension(images, CaptureBitmap, name)) {
        AddLink(name);
      } else {
        host.MainWidget()->setWindowTitle("Error Saving to a Temporary File.");
      }
      break;
    }
    case SaveAndLink: {
      const std::string name = image::SaveBitmapAs(context_.Dialogs, images,
                                                   "Save Image and Add Link ...", &CaptureBitmap);
      if (name.empty()) break;
      if (FileExists(name)) AddLink(name);
      setWindowTitle(QString::fromStdString("Saved: " + name));
      break;
    }
    case Save: {
      const std::string name =
          image::SaveBitmapAs(context_.Dialogs, images, "Save Captured Image", &CaptureBitmap);
      if (!name.empty() && FileExists(name))
        setWindowTitle(QString::fromStdString("Captured Image Saved to " + name));
      break;
    }
    case Clipboard:
      desktop::PutPictureOnClipboard(CaptureBitmap);
      setWindowTitle("Captured to Clipboard.");
      break;
    case Print: PrintCapture(CaptureBitmap, false); break;
    case PrintToFit: PrintCapture(CaptureBitmap, true); break;
    default: break;
  }
}

}  // namespace tools
