// The clipboard commands of the main window: pictures from the clipboard become image files
// (numbered temporary images, or a file the user names) whose names go into the frame list, the
// previewed picture goes to the clipboard, and auto-paste takes every new clipboard picture.
#include <QFile>
#include <algorithm>

#include "desktop/clipboard.h"
#include "platform/base/text.h"
#include "ui/main_window.h"

namespace ui {

namespace {

constexpr const char* kSaveAndAddTitle = "Save and Add Clipboard Image ...";

}  // namespace

bool TAVIListWnd::PasteClipboardImage(int position) {
  platform::Bitmap picture;
  if (!desktop::ClipboardPicture(picture)) return false;
  const std::string name = tempFiles_.MakeTempFileName();
  if (!image::SaveBitmapByExtension(display_->Context(), picture, name) ||
      !platform::FileExists(name)) {
    return false;
  }
  const int count = frameList_.Count();
  if (position < 0 || position > count - 1) position = count;
  // A new entry with the count 1, standing at its place with the counts of the others kept.
  frameList_.InsertBlock(position, {{name, 1}});
  FillFlipCounts();
  LBEdit1->SetSelected(position, true);
  ShowPreview();
  return true;
}

void TAVIListWnd::PasteAtCurrent() {
  if (LBEdit1->SelCount() == 0) return;
  const int current = LBEdit1->ItemIndex();
  if (current < 0) return;
  PasteClipboardImage(current);
}

void TAVIListWnd::SaveAndAddClipboardImage() {
  platform::Bitmap picture;
  if (!desktop::ClipboardPicture(picture)) return;
  const std::string name =
      image::SaveBitmapAs(dialogs_, display_->Context(), kSaveAndAddTitle, &picture);
  if (name.empty() || !platform::FileExists(name)) return;
  if (LBEdit1->SelCount() == 0) {
    frameList_.InsertBlock(frameList_.Count(), {{name, 1}});
    LBEdit1->SetItemIndex(frameList_.Count() - 1);
  } else {
    const int position = std::max(0, LBEdit1->ItemIndex());
    frameList_.InsertBlock(position, {{name, 1}});
    LBEdit1->SetSelected(position, true);
  }
  ShowPreview();
}

void TAVIListWnd::SaveClipboardImageInto() {
  const int current = LBEdit1->ItemIndex();
  if (LBEdit1->SelCount() == 0 || current < 0 || !desktop::ClipboardHoldsPicture()) return;
  platform::Bitmap picture;
  if (!desktop::ClipboardPicture(picture)) return;
  const std::string target = frameList_.Entry(current);
  // JPEG for a ".JPG" entry, PNG for a ".PNG" one; every other name takes bitmap data, whatever
  // its extension says.
  image::SaveBitmapByExtension(display_->Context(), picture, target);
  if (platform::FileExists(target)) ShowPreview();
}

void TAVIListWnd::CopyPreviewImage() {
  if (!DPanel->HoldsImage()) return;
  desktop::PutPictureOnClipboard(display_->WorkBitmap);
}

void TAVIListWnd::SetAutoPaste(bool on) {
  OptionsMenu->AutopasteMenu->setText(on ? "AutoPaste new images from clipboard is on."
                                         : "AutoPaste new images from clipboard is off.");
  clipboardWatch_->Watch(on);
}

bool TAVIListWnd::AutoPasteOn() const {
  return clipboardWatch_->Watching();
}

void TAVIListWnd::PopupMenu2Opening() {
  const int current = LBEdit1->ItemIndex();
  const int c = frameList_.Count() > 0 && current >= 0 ? current + 1 : 1;
  if (desktop::ClipboardHoldsPicture()) {
    GetAddImage2->setText(QString("Paste at Position %1").arg(c));
    GetSaveAddImage2->setText(QString("Save clipboard image and add at position %1").arg(c));
  } else {
    GetAddImage2->setText("No Image In Clipboard");
    GetSaveAddImage2->setText("No Image In Clipboard");
  }
}

void TAVIListWnd::WriteClipboardCaptions() {
  const int count = frameList_.Count();
  const int current = LBEdit1->ItemIndex();
  const int c = count > 0 && current >= 0 ? current + 1 : 1;
  GetSaveTempAdd->setText(QString("Paste at Position %1").arg(c));
  GetSaveAdd->setText(QString("Save clipboard image and add at position %1").arg(c));
  if (LBEdit1->SelCount() == 0 || current < 0) {
    GetSaveIntoAdd->setText("Save clipboard image into ...");
  } else {
    GetSaveIntoAdd->setText("Save clipboard image into " +
                            QFile::decodeName(QByteArray::fromStdString(
                                platform::FileNamePart(frameList_.Entry(current)))));
  }
  const bool bitmap = desktop::ClipboardHoldsPicture();
  for (QAction* paste :
       {PasteAtBeginningMenu, PasteAtEndMenu, GetSaveTempAdd, GetSaveAdd, GetSaveIntoAdd}) {
    paste->setEnabled(bitmap);
  }
}

}  // namespace ui
