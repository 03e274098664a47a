// The open and save dialogs on QFileDialog.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

#include "platform/services/dialogs.h"

namespace desktop {

// "Desc|*.AVI|All Files (*.*)|*.*" as Qt's name filters: one "Desc (patterns)" per pair, each
// pattern matching without regard to case ("*.AVI" lists clip.avi too); "*.*" matches every name.
// A pair may hold several masks ("*.BMP;*.JPG"). A description without its mask is left out.
QStringList QtNameFilters(const std::string& filter);
// One mask as a glob of Qt's that matches regardless of case: "*.AVI" gives "*.[aA][vV][iI]",
// "*.*" gives "*". Characters a filter cannot hold (a space, '(') match any one character.
QString CaseInsensitiveGlob(const QString& mask);

class TQtFileDialogs : public platform::FileDialogs {
 public:
  explicit TQtFileDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }
  // Title, filter, default extension (added to a typed name without one), starting folder and
  // name, and the overwrite prompt only when the request asks for it. The dialog starts on the
  // first filter; an open dialog takes only files that exist. The result holds the absolute
  // name chosen, or the request's name when the user cancelled.
  platform::FileDialogResult Run(const platform::FileDialogRequest& request) override;
  // The filter the last dialog closed on, counted from 1 (0 before any dialog).
  int LastFilterIndex() const { return lastFilterIndex_; }

 private:
  QPointer<QWidget> owner_;
  int lastFilterIndex_ = 0;
};

}  // namespace desktop
