// The engine's only way to talk to a user. The Qt windows, the console batch mode and the
// tests each provide an implementation; engine code reaches the current one via services().
#pragma once

#include <memory>
#include <string>

#include "platform/base/seam.h"

namespace platform {

// Answers of the four-button question (Yes, No, Abort, All).
enum class Answer { Yes, No, Abort, All };

// A one-line status text such as a label of the build panel or a window caption.
class StatusText {
 public:
  virtual ~StatusText() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual std::string Caption() const = 0;
  // Paint the current text now, without waiting for the event loop.
  virtual void Repaint() = 0;
};

// A percentage gauge (0..100).
class Gauge {
 public:
  virtual ~Gauge() = default;
  virtual void SetProgress(int percent) = 0;
  virtual int Progress() const = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
  virtual bool Visible() const = 0;
};

class Services {
 public:
  virtual ~Services() = default;
  // A modal message with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // A modal question with the buttons Yes, No, Abort and All.
  virtual Answer Ask(const std::string& text) = 0;
  // Let the user interface handle what is pending (repaint, cancel buttons).
  virtual void ProcessMessages() = 0;
  virtual void Beep() = 0;
  // Open a file with the desktop's default application; false when it could not be started.
  virtual bool OpenWithDefaultApp(const std::string& path) = 0;
};

// The services in use. Defaults to the console implementation; never null.
Services& services();

// Installs an implementation for the lifetime of the guard (tests, batch mode).
using ScopedServices = Seam<Services>::Scoped;

}  // namespace platform
