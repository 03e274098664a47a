// The Image menu's commands on the previewed picture: saving a copy, saving it and pointing the
// current entry at the copy, and opening the current entry's file in the desktop's viewer.
#pragma once

#include <string>

#include "image/dib_object.h"
#include "ui/preview.h"

namespace ui {

// What the commands need of the window besides what the preview asks of it.
class TImageCommandHost {
 public:
  virtual ~TImageCommandHost() = default;
  virtual int SelectedCount() const = 0;
  // The entry at index names file from now on; it keeps its flip count and stays current and
  // selected.
  virtual void SetEntryName(int index, const std::string& file) = 0;
};

inline constexpr const char* kSaveImageTitle = "Save Image ...";
inline constexpr const char* kSaveImageUpdateLinkTitle = "Save Image and Update Link ...";
// Shown with the file name when a chosen file could not be written.
inline constexpr const char* kUnableToWriteText = "Unable to write to ";

class TImageCommands {
 public:
  TImageCommands(TPreview& preview, image::TSharedDialogs& dialogs, TImageCommandHost& host)
      : preview_(preview), dialogs_(dialogs), host_(host) {}

  // SaveImageMenu: the previewed picture through the shared save dialog (".JPG" names as JPEG,
  // all others as BMP). The name written, or "" when nothing was (no picture, cancelled, failed).
  std::string SaveImageMenuClick();
  // SaveImageUpdateLinkMenu: the current entry's picture saved the same way; the entry then names
  // the new file and is shown again. The name written, or "".
  std::string SaveImageUpdateLinkMenuClick();
  // SpawnMenu: opens the current entry's file with the desktop's default application; false
  // when there is nothing to open or it could not be started.
  bool SpawnMenuClick();

 private:
  std::string SaveShownPicture(const std::string& title);

  TPreview& preview_;
  image::TSharedDialogs& dialogs_;
  TImageCommandHost& host_;
};

}  // namespace ui
