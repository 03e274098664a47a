// The file type filter: a list of "text|mask" pairs; choosing one sets the linked file list's
// mask.
#pragma once

#include <QComboBox>
#include <QString>

#include "controls/control_hooks.h"

namespace controls {

class TMRFileListBox;

class TMRFilterCombobox : public QComboBox {
  Q_OBJECT

 public:
  explicit TMRFilterCombobox(QWidget* parent = nullptr);

  TControlHooks& Hooks() { return *hooks_; }

  // "Text|mask|Text|mask..."; a text without its mask gets "*.*". The first entry becomes the
  // current one.
  void SetFilter(const QString& filter);
  QString Filter() const { return filter_; }
  // The mask of the current entry ("" with none).
  QString Mask() const;
  // From now on each change of the current entry sets the list's mask; the current one at once.
  void SetFileList(TMRFileListBox* list);

  // The list opens wide enough for whole texts, also when the box itself is narrow.
  void showPopup() override;

 private:
  void Apply();

  TControlHooks* hooks_;
  QString filter_;
  TMRFileListBox* fileList_ = nullptr;
};

}  // namespace controls
