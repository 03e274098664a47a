// "Get images from an AVI": every frame of a chosen AVI becomes a temporary image at the end of
// the frame list, while the "Importing" window shows how far it got.
#include <memory>

#include "ui/extract_wnd.h"
#include "ui/main_window.h"

namespace ui {

void TAVIListWnd::GetImagesFromAVI() {
  if (busy_ || importing_) return;
  std::unique_ptr<image::TFileDialog> dialog = dialogs_.CreateOpenDialog();
  dialog->Title = " Import Images ...";
  dialog->Filter = "AVI (*.AVI)|*.AVI|All Files (*.*)|*.*";
  // The preview stays as it is until the command ends.
  DPanel->SetPaintingSuppressed(true);
  const bool picked = dialog->Execute();
  const std::string name = dialog->FileName;
  dialogs_.ReleaseOpenDialog(dialog);
  if (!picked || name.empty()) {
    DPanel->SetPaintingSuppressed(busy_);
    return;
  }
  {
    // Not the busy state: the Importing window alone shows the progress, and being modal it
    // holds off the keys, clicks and drops meant for this window. Closing is refused meanwhile.
    struct Importing {
      TAVIListWnd& window;
      explicit Importing(TAVIListWnd& w) : window(w) { window.importing_ = true; }
      ~Importing() {
        window.importing_ = false;
        window.DPanel->SetPaintingSuppressed(window.busy_);
      }
    } importing{*this};
    TExtractWnd extract(this, tempFiles_, settings_.JPEG.JPEGEncodeSettings);
    extract.show();
    extract.repaint();
    extract.ImportFrames(name, frameList_);
    extract.close();
  }
  ShowPreview();
}

}  // namespace ui
