// The user-interface seam on Qt: modal message boxes, the four-button question, the event loop,
// the beep and the desktop's default application.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/services/services.h"

namespace desktop {

// The title of the program's message boxes: the application's display name, which the program
// sets at start-up ("Reelsmith").
QString ProgramTitle();

// The boxes TQtServices runs, made apart from running them so a window can restyle one. Both are
// owned by parent (or the active window when parent is null) and show text as plain text, so a
// file name with '<' or '&' reads as it is.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text);
// Buttons "&Yes", "&No", "&Abort", "A&ll" from left to right in every desktop's button layout;
// Yes is the default, Escape and the close box answer Abort.
std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& text);
// The answer a closed question box gave (Abort when it was closed without a button).
platform::Answer AnswerOf(const QMessageBox& box);

class TQtServices : public platform::Services {
 public:
  // Message boxes belong to owner (may be null, or change with SetOwner).
  explicit TQtServices(QWidget* owner = nullptr);
  void SetOwner(QWidget* owner);
  QWidget* Owner() const { return owner_; }

  // One OK button; the title is the application's name.
  void ShowMessage(const std::string& text) override;
  // Buttons in the order Yes, No, Abort, All; closing the box answers Abort.
  platform::Answer Ask(const std::string& text) override;
  void ProcessMessages() override;  // QCoreApplication::processEvents
  void Beep() override;             // QApplication::beep
  // QDesktopServices::openUrl on the file's URL; never through a shell. False for a file that
  // does not exist and when the desktop refuses.
  bool OpenWithDefaultApp(const std::string& path) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace desktop
