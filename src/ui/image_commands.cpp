#include "ui/image_commands.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/services/services.h"

namespace ui {

namespace {

// "Save Image + Update link" and "Start my default viewer": an entry selected and one current.
bool EntryCommandsEnabled(const TPreviewHost& host, const TImageCommandHost& selection) {
  return selection.SelectedCount() >= 1 && host.CurrentEntry() >= 0 && host.EntryCount() > 0;
}

}  // namespace

std::string TImageCommands::SaveShownPicture(const std::string& title) {
  if (!preview_.HoldsImage()) return {};
  image::TDIBObject& display = preview_.Display();
  std::string chosen;
  try {
    chosen = image::SaveBitmapAs(dialogs_, display.Context(), title, &display.WorkBitmap);
  } catch (const platform::FileError&) {
    // The dialog's name is kept as the last one chosen, also when writing failed.
    chosen = dialogs_.LastSaveName;
  }
  if (chosen.empty()) return {};
  if (!platform::FileExists(chosen)) {
    platform::services().ShowMessage(kUnableToWriteText + chosen);
    return {};
  }
  return chosen;
}

std::string TImageCommands::SaveImageMenuClick() {
  return SaveShownPicture(kSaveImageTitle);
}

std::string TImageCommands::SaveImageUpdateLinkMenuClick() {
  if (host_.SelectedCount() < 1) return {};
  TPreviewHost& entries = preview_.Host();
  const int current = entries.CurrentEntry();
  const bool hasCurrent = current >= 0 && current < entries.EntryCount();
  // The entry is linked to what gets saved: that must be its own picture, not a file the
  // Add Images window showed or what the preview kept from before a sort.
  if (hasCurrent && preview_.PreviewFileName() != entries.EntryName(current)) {
    preview_.ShowPreview();
    if (preview_.PreviewFileName() != entries.EntryName(current)) return {};
  }
  const std::string chosen = SaveShownPicture(kSaveImageUpdateLinkTitle);
  if (chosen.empty() || !hasCurrent) return chosen;
  host_.SetEntryName(current, chosen);
  preview_.ShowPreview();
  return chosen;
}

bool TImageCommands::SpawnMenuClick() {
  const TPreviewHost& entries = preview_.Host();
  if (!EntryCommandsEnabled(entries, host_)) return false;
  return platform::services().OpenWithDefaultApp(entries.EntryName(entries.CurrentEntry()));
}

}  // namespace ui
