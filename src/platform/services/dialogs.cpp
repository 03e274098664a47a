/*
 * Falls back to dialogs that report a cancel and hand back the request's file name.
 */
#include "platform/services/dialogs.h"

namespace platform {
FileDialogs& fileDialogs() {
  return Seam<FileDialogs>::CurrentOr<ConsoleFileDialogs>();
}

FileDialogResult ConsoleFileDialogs::Run(const FileDialogRequest& request) {
  return {false, request.fileName};
}

}  // namespace platform
