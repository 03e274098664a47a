/*
 * Answers dialog calls from queues: each call is checked for its thread and recorded before the
 * queue is looked at, so a call that finds no answer is still in calls.
 */
#include "support/scripted_dialogs.h"

namespace platform {
FileDialogResult ScriptedFileDialogs::Run(const FileDialogRequest& request) {
  thread_.Check("FileDialogs::Run");
  calls.push_back(request);
  if (answers.empty()) return {false, request.fileName};
  FileDialogResult answer = std::move(answers.front());
  answers.pop_front();
  if (!answer.accepted && answer.fileName.empty()) answer.fileName = request.fileName;
  return answer;
}

bool ScriptedSaveOptionsDialog::Choose(Window* owner, uint32_t flags, int32_t count,
                                       PAVISTREAM* streams, AVICOMPRESSOPTIONS** options) {
  thread_.Check("SaveOptionsDialog::Choose");
  calls.push_back({owner, flags, count});
  if (answers_.empty()) return false;
  const Answer a = answers_.front();
  answers_.pop_front();
  if (!a.confirm) return false;
  for (int32_t i = 0; i < count; ++i) {
    // A cancel has returned before this point with the options untouched; on a confirm, streams of
    // other types keep theirs.
    if (!IsVideoStream(streams[i])) continue;
    options[i]->fccType = streamtypeVIDEO;
    options[i]->fccHandler = a.videoHandler;
    if (a.quality) options[i]->dwQuality = a.quality;
    options[i]->dwFlags |= AVICOMPRESSF_VALID;
  }
  return true;
}

}  // namespace platform
