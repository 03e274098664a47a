#include "platform/services/dialogs.h"

namespace platform {
namespace {
FileDialogs* g_current = nullptr;

FileDialogs& ConsoleDefault() {
  static ConsoleFileDialogs console;
  return console;
}
}  // namespace

FileDialogs& fileDialogs() {
  return g_current ? *g_current : ConsoleDefault();
}

void SetFileDialogs(FileDialogs* dialogs) {
  g_current = dialogs;
}

ScopedFileDialogs::ScopedFileDialogs(FileDialogs& dialogs) : previous_(g_current) {
  g_current = &dialogs;
}
ScopedFileDialogs::~ScopedFileDialogs() {
  g_current = previous_;
}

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
