// The seam to the file open and save dialogs. The Qt windows provide the real ones; tests script
// the answers; without a user interface every dialog is cancelled.
#pragma once

#include "platform/base/seam.h"

#include <string>

namespace platform {

struct FileDialogRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  std::string title;
  // Pairs of description and pattern separated by '|': "Bitmap (*.BMP)|*.BMP|All Files (*.*)|*.*".
  std::string filter;
  std::string defaultExt;
  std::string fileName;       // the name shown when the dialog opens
  std::string initialFolder;  // empty: the dialog's own choice
  bool overwritePrompt = false;
};

struct FileDialogResult {
  bool accepted = false;
  // The dialog's file name when it closed; kept also when the user cancelled.
  std::string fileName;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual FileDialogResult Run(const FileDialogRequest& request) = 0;
};

// The dialogs in use; never null (the console ones by default).
FileDialogs& fileDialogs();

using ScopedFileDialogs = Seam<FileDialogs>::Scoped;

// Nobody can answer: every dialog is cancelled and keeps the name it was opened with.
class ConsoleFileDialogs : public FileDialogs {
 public:
  FileDialogResult Run(const FileDialogRequest& request) override;
};

}  // namespace platform
