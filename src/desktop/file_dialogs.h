// The open and save dialogs on QFileDialog.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

#include "platform/services/dialogs.h"

namespace desktop {

// "Desc|*.AVI|All Files (*.*)|*.*" as Qt's name filters: one "Desc (patterns)" per pair, each
// pattern matching without regard to case ("*.AVI" lists clip.avi too); "*.*" matches every name.
QStringList QtNameFilters(const std::string& filter);

class TQtFileDialogs : public platform::FileDialogs {
 public:
  explicit TQtFileDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }
  // Title, filter, default extension (added to a typed name without one), starting folder and
  // name, and the overwrite prompt only when the request asks for it.
  platform::FileDialogResult Run(const platform::FileDialogRequest& request) override;

 private:
  QWidget* owner_;
};

}  // namespace desktop
