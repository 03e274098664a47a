// Scripted stand-ins for the file dialogs and the compression options dialog: every call is
// recorded and the answers come from a queue.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/avifile/save_options.h"
#include "platform/services/dialogs.h"
#include "support/scripted_services.h"

namespace platform {

// For tests: records every request and answers from the queue; an empty queue cancels.
class ScriptedFileDialogs : public FileDialogs {
 public:
  FileDialogResult Run(const FileDialogRequest& request) override;

  // Queues a confirmed choice of name, or a cancel.
  void Choose(std::string name) { answers.push_back({true, std::move(name)}); }
  void Cancel() { answers.push_back({false, {}}); }

  // A cancelled answer with an empty name keeps the request's name.
  std::deque<FileDialogResult> answers;
  std::vector<FileDialogRequest> calls;

 private:
  MadeOnThread thread_;
};

// For tests: each call takes the next scripted answer; with none left it cancels.
class ScriptedSaveOptionsDialog : public SaveOptionsDialog {
 public:
  struct Answer {
    bool confirm = true;
    FOURCC videoHandler = 0;  // written into the options of every video stream
    uint32_t quality = 0;     // likewise, when not 0
  };
  void Add(Answer a) { answers_.push_back(a); }
  bool Choose(Window* owner, uint32_t flags, int32_t count, PAVISTREAM* streams,
              AVICOMPRESSOPTIONS** options) override;

  struct Call {
    Window* owner;
    uint32_t flags;
    int32_t count;
  };
  std::vector<Call> calls;

 private:
  std::deque<Answer> answers_;
  MadeOnThread thread_;
};

}  // namespace platform
