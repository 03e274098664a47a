// Windows and pixels of the screen as the capture tool sees them. On X11 a window is an X window
// id; the screen is the root window, and every picture is read from the root window's image, so
// it holds what the user sees there (other windows on top included). Tests put a fake in its
// place.
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"

namespace desktop {

using TWindowId = uint32_t;  // 0: no window
inline constexpr TWindowId kNoWindow = 0;

class TScreenCapture {
 public:
  virtual ~TScreenCapture() = default;

  // False when windows and the screen cannot be read here (no X11 display); every other call
  // then gives nothing, and UnavailableText says why.
  virtual bool Available() const = 0;
  virtual std::string UnavailableText() const = 0;

  // The pointer in root (screen) coordinates.
  virtual QPoint PointerPosition() = 0;
  // The innermost mapped window at a point of the screen, leaving out the windows in skip (and
  // their children); a point on a window manager's decoration gives the application window it
  // belongs to. The root window where nothing else is.
  virtual TWindowId WindowAt(QPoint global, const std::vector<TWindowId>& skip) = 0;
  // The window still exists.
  virtual bool IsWindow(TWindowId window) = 0;
  // The window is on the screen (mapped, and its parents too).
  virtual bool IsViewable(TWindowId window) = 0;
  virtual TWindowId RootWindow() = 0;
  // In root coordinates: the whole window with its border, and for an application's top-level
  // window the window manager's frame around it; an empty rectangle when it is gone.
  virtual QRect WindowRect(TWindowId window) = 0;
  // In root coordinates: the window itself, without border or frame.
  virtual QRect ClientRect(TWindowId window) = 0;
  // The root window's pixels over rect (screen coordinates) into bitmap, which takes its size;
  // parts off the screen stay black. False (bitmap emptied) when rect is empty or beyond the
  // picture limits, or the screen cannot be read.
  virtual bool Grab(const QRect& rect, platform::Bitmap& bitmap) = 0;
  // Raises the window's top-level window and gives it the input focus.
  virtual void Activate(TWindowId window) = 0;
  // Asks the window to paint itself again (an expose of the whole window).
  virtual void Repaint(TWindowId window) = 0;
  // Waits until the display server has carried out every request made so far (windows shown or
  // hidden by this program are really so).
  virtual void Settle() = 0;
};

// The screen of the display the program runs on: X11 through Qt's own connection to the server
// when the program runs on Qt's xcb platform; otherwise a stand-in that is never Available.
std::unique_ptr<TScreenCapture> MakeScreenCapture();

// The desktop session is a Wayland one (the program then reaches only XWayland's windows).
bool WaylandSession();

}  // namespace desktop
