// The capture window: a small always-on-top tool that takes a picture of another window, of a
// window's inside or of the whole screen and sends it to the destination its rolling list
// shows: a temporary image added to the frame list, a file of the user's choice (added or not),
// the clipboard, or the printer. Its options (activate the window first, hide the program's
// windows, a delay) live in the "Capture" section of the settings file.
#pragma once

#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "controls/mr_panel.h"
#include "controls/roll.h"
#include "desktop/main_window_services.h"
#include "desktop/screen_capture.h"
#include "image/dib_object.h"
#include "image/temp_files.h"
#include "platform/gdi/bitmap.h"
#include "tools/capture_opts.h"
#include "tools/capture_parts.h"

namespace tools {

// What the capture window works with besides the main window's services.
struct TCaptureContext {
  desktop::TMainWindowServices& Host;
  image::TTempFiles& TempFiles;     // the program's temporary images
  image::TSharedDialogs& Dialogs;   // the shared save dialog
  desktop::TScreenCapture& Screen;  // windows and pixels
};

class TCWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kSection = "Capture";
  // The lowest pixels of the toolbar that drag its height.
  static constexpr int kSizingEdge = 8;
  // Delays up to this count; longer ones in the settings file wait this long.
  static constexpr int kMaxDelayMs = 60000;
  // Delays of this or less mean no wait.
  static constexpr int kNoWaitMs = 100;
  static constexpr int kPickStepMs = 15;

  // The destinations of Roll1, in its order.
  enum TDestination { TempFileAndLink, SaveAndLink, Save, Clipboard, Print, PrintToFit };

  // A top-level window of its own (no owner), not yet shown; reads its settings (FormCreate).
  explicit TCWnd(TCaptureContext context);
  ~TCWnd() override;

  // The options window the next "capture options" command shows: made at start-up, and again
  // after one was closed.
  void CreateOptionsWindow();
  TCwndOpts* OptionsWindow() const { return options_.data(); }
  THighlightFrame* Highlight() const { return highlight_; }

  // Handlers.
  void ABitbtn1MouseDown(Qt::MouseButton button);
  void ABitbtn1MouseUp(Qt::MouseButton button);
  void Image2MouseDown(Qt::MouseButton button);
  void Image2MouseUp(Qt::MouseButton button);
  void MinBtnClick();
  void bitbtn2Click();
  void BitBtn3Click();
  void ABitbtn2Click();
  void BitBtn5Click();
  void MRPanel3Resize();
  void FormResize();
  int MRPanel3NCHitTest(QWidget* sender, QPoint clientPos, int result);
  void About1Click();
  void Close1Click();

  // The capture itself.
  bool CaptureWindowImage(desktop::TWindowId window, platform::Bitmap& bitmap, bool withFrame);
  void PrepareCapture(desktop::TWindowId window);
  void RunCapture(desktop::TWindowId window);
  void WaitWithMessages(int milliseconds);

  controls::TMRPanel* MRPanel3 = nullptr;
  controls::TMRPanel* SelectPanel = nullptr;
  controls::TMRPanel* CapturePanel = nullptr;
  TPickImage* Image1 = nullptr;
  TPickImage* Image2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* bitbtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QFrame* Bevel1 = nullptr;
  controls::TRoll* Roll1 = nullptr;
  QMenu* PopupMenu1 = nullptr;

  bool PickIdle = true;
  bool PickBusy = false;
  QRect HighlightRect;
  desktop::TWindowId HoverWindow = desktop::kNoWindow;
  desktop::TWindowId PrevHoverWindow = desktop::kNoWindow;
  desktop::TWindowId TargetWindow = desktop::kNoWindow;
  bool WithFrame = true;
  bool OptSetFocus = false;
  bool OptHide = false;
  int OptDelay = 0;
  bool OptionsOpen = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class TCwndOpts;

  void BuildToolbar();
  void BuildRoll();
  void FormCreate();
  void LayOutBelowToolbar();
  void StartPick();
  void PickStep();
  desktop::TWindowId EndPick();
  bool CanCapture();
  void ShowWindowsAgain();
  void RunDestination(int index, desktop::TWindowId window);
  void AddLink(const std::string& name);
  void PrintCapture(const platform::Bitmap& bitmap, bool fitToPage);

  TCaptureContext context_;
  QPointer<TCwndOpts> options_;
  THighlightFrame* highlight_ = nullptr;
  QTimer pickTimer_;
  bool capturing_ = false;
  bool toldUnavailable_ = false;
  // What the capture hid, to show again.
  bool hidOptions_ = false;
  // A drag of the window by a free spot without a window manager to do it.
  bool dragging_ = false;
  QPoint dragOffset_;
};

// The capture tool of the program: both windows made hidden at start-up, the capture window
// shown by the Tools menu and hidden again when the program ends (without writing its settings,
// which only closing the window itself does).
class TCaptureTool {
 public:
  TCaptureTool(desktop::TMainWindowServices& host, image::TTempFiles& tempFiles,
               image::TSharedDialogs& dialogs,
               std::unique_ptr<desktop::TScreenCapture> screen = desktop::MakeScreenCapture());
  ~TCaptureTool();
  TCaptureTool(const TCaptureTool&) = delete;
  TCaptureTool& operator=(const TCaptureTool&) = delete;

  // The options window, made after the JPEG option windows.
  void CreateOptionsWindow();
  // The Tools item: shows the capture window and makes Roll1 a pixel narrower, so it lays
  // itself out and paints afresh. In a Wayland session it says once what can be captured.
  void Show();
  // Hides both windows as the program ends.
  void Close();
  TCWnd* Window() const { return window_.get(); }

  static constexpr const char* kWaylandNote =
      "This is a Wayland session: only X11 windows and the screen as X11 sees it can be "
      "captured.";

 private:
  std::unique_ptr<desktop::TScreenCapture> screen_;
  std::unique_ptr<TCWnd> window_;
  bool toldWayland_ = false;
};

}  // namespace tools
