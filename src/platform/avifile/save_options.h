// The compression options dialog: a seam, so the Qt dialog, the console and tests each answer.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/avifile/avifile.h"
#include "platform/base/seam.h"
#include "platform/base/window.h"

namespace platform {

// True for a stream whose type is video; the dialogs offer compressors only for those.
bool IsVideoStream(PAVISTREAM s);

// Flags of AVISaveOptions.
constexpr uint32_t ICMF_CHOOSE_KEYFRAME = 0x0001;
constexpr uint32_t ICMF_CHOOSE_DATARATE = 0x0002;
constexpr uint32_t ICMF_CHOOSE_PREVIEW = 0x0004;

class SaveOptionsDialog {
 public:
  virtual ~SaveOptionsDialog() = default;
  // Lets the user edit options[i] for streams[i]; false when the user cancelled (the records
  // are then left as they were).
  virtual bool Choose(Window* owner, uint32_t flags, int32_t count, PAVISTREAM* streams,
                      AVICOMPRESSOPTIONS** options) = 0;
};

// The dialog in use; the console one unless another is installed. Never null.
SaveOptionsDialog& saveOptionsDialog();

using ScopedSaveOptionsDialog = Seam<SaveOptionsDialog>::Scoped;

// Shows the dialog for `count` streams: nonzero when confirmed, 0 when cancelled or when the
// arguments are unusable.
int32_t AVISaveOptions(Window* owner, uint32_t flags, int32_t count, PAVISTREAM* streams,
                       AVICOMPRESSOPTIONS** options);

// A numbered list of compressors for each video stream on a terminal; one number chosen.
// Without a terminal (or on end of input, or an answer that is no listed number) it cancels.
class ConsoleSaveOptionsDialog : public SaveOptionsDialog {
 public:
  // The standard streams; interactive only when both are terminals.
  ConsoleSaveOptionsDialog();
  ConsoleSaveOptionsDialog(std::istream& in, std::ostream& out, bool interactive);
  bool Choose(Window* owner, uint32_t flags, int32_t count, PAVISTREAM* streams,
              AVICOMPRESSOPTIONS** options) override;
  // False when Choose cancels at once, since nobody can answer.
  bool Interactive() const { return interactive_; }

 private:
  std::istream* in_;
  std::ostream* out_;
  bool interactive_;
};

}  // namespace platform
