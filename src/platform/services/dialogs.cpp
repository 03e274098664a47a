#include "platform/services/dialogs.h"

namespace platform {
FileDialogs& fileDialogs() {
  static ConsoleFileDialogs console;
  return Seam<FileDialogs>::Current(console);
}

void SetFileDialogs(FileDialogs* dialogs) {
  Seam<FileDialogs>::Install(dialogs);
}

FileDialogResult ConsoleFileDialogs::Run(const FileDialogRequest& request) {
  return {false, request.fileName};
}

}  // namespace platform
