#include "platform/services/dialogs.h"

namespace platform {
FileDialogs& fileDialogs() {
  static ConsoleFileDialogs console;
  return Seam<FileDialogs>::Current(console);
}

void SetFileDialogs(FileDialogs* dialogs) { Seam<FileDialogs>::Install(dialogs); }

FileDialogResult ConsoleFileDialogs::Run(const FileDialogRequest& request) {
  return {false, request.fileName};
}

FileDialogResult ScriptedFileDialogs::Run(const FileDialogRequest& request) {
  calls.push_back(request);
  if (answers.empty()) return {false, request.fileName};
  FileDialogResult answer = std::move(answers.front());
  answers.pop_front();
  if (!answer.accepted && answer.fileName.empty()) answer.fileName = request.fileName;
  return answer;
}

}  // namespace platform
