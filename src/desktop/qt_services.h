// The user-interface seam on Qt: modal message boxes, the four-button question, the event loop,
// the beep and the desktop's default application.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/services/services.h"

namespace desktop {

class TQtServices : public platform::Services {
 public:
  // Message boxes belong to owner (may be null, or change with SetOwner).
  explicit TQtServices(QWidget* owner = nullptr);
  void SetOwner(QWidget* owner);

  // One OK button; the title is the application's name.
  void ShowMessage(const std::string& text) override;
  // Buttons in the order Yes, No, Abort, All; closing the box answers Abort.
  platform::Answer Ask(const std::string& text) override;
  void ProcessMessages() override;  // QCoreApplication::processEvents
  void Beep() override;             // QApplication::beep
  // QDesktopServices::openUrl on the file's URL; never through a shell.
  bool OpenWithDefaultApp(const std::string& path) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace desktop
