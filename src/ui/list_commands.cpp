// The frame list commands of the main window: list files, new project, sorting, reversing,
// flip counts, and files dropped from a file manager.
#include <QCollator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <numeric>

#include "engine/list_files.h"
#include "engine/recovery.h"
#include "image/picture_kind.h"
#include "ui/main_window.h"

namespace ui {

namespace {

// Counted in bytes of the UTF-8 path: a name of 1999 bytes is still taken, one of 2000 is skipped.
constexpr size_t kMaxDroppedName = 2000;

enum class TDropKind { Image, ListFile, Other };

TDropKind KindOf(const std::string& path) {
  const std::string ext = image::UpperExtension(path);
  if (image::IsPictureName(path)) return TDropKind::Image;
  if (ext == ".LST" || ext == ".TXT") return TDropKind::ListFile;
  return TDropKind::Other;
}

// Keeps the order of the drop and leaves out URLs that are not local files, so dragging only web
// links gives an empty list, which both drag handlers refuse.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

// Only the Discard and Save buttons are tested for; any other way out of the box, such as the
// Escape key, counts as Cancel and leaves the project alone.
TTempImagesAnswer AskWithMessageBox(QWidget* owner, int count, bool canSave) {
  QMessageBox box(QMessageBox::Warning, "Reelsmith",
                  QString("The frame list names %1 temporary image(s): pictures pasted from the "
                          "clipboard, captured or imported, that exist nowhere else.\n\nThey are "
                          "deleted when the project ends.")
                      .arg(count),
                  QMessageBox::NoButton, owner);
  QPushButton* save = box.addButton("&Save All ...", QMessageBox::AcceptRole);
  save->setEnabled(canSave);
  save->setToolTip("Opens the Save Images window: keep copies of the images, then go on.");
  QPushButton* discard = box.addButton("&Discard", QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Pressing Enter at once must not cost the user the images.
  box.setDefaultButton(cancel);
  box.exec();
  if (box.clickedButton() == discard) return TTempImagesAnswer::Discard;
  if (box.clickedButton() == save) return TTempImagesAnswer::Save;
  return TTempImagesAnswer::Cancel;
}

}  // namespace

// ---- list files ----

void TAVIListWnd::OpenFileList() {
  std::unique_ptr<image::TFileDialog> dialog = dialogs_.CreateOpenDialog();
  dialog->Title = " Open File List ...";
  dialog->Filter = "File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*";
  dialog->FileName = "";
  const bool picked = dialog->Execute();
  // Copied out before the dialog is released, so that reading the list does not depend on the
  // dialog any more.
  const std::string name = dialog->FileName;
  dialogs_.ReleaseOpenDialog(dialog);
  if (picked) ReadListFile(name);
}

bool TAVIListWnd::ReadListFile(const std::string& path) {
  const bool read = engine::OpenListFile(path, frameList_, *caption_);
  caption_->Repaint();  // the reading is over: its last caption now, not a moment later
  if (read) listFileName_ = path;
  return read;
}

void TAVIListWnd::SaveFileList() {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogRequest::Kind::Save;
  request.title = "Save File Names ...";
  request.filter = "Text File (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*";
  request.fileName = saveListName_;
  request.overwritePrompt = false;  // a list file is replaced without asking
  const platform::FileDialogResult result = platform::fileDialogs().Run(request);
  saveListName_ = result.fileName;
  if (!result.accepted || result.fileName.empty()) return;
  // A list that could not be written must not look saved.
  if (!engine::SaveListFile(result.fileName, frameList_.Entries())) {
    platform::services().ShowMessage("Unable to write to " + result.fileName);
    return;
  }
  listFileName_ = result.fileName;
}

// ---- the project ----

std::vector<std::string> TAVIListWnd::NamedTempImages() const {
  // Numbered names in the program's temporary folder: 000000t1.BMP and so on.
  std::vector<std::string> named;
  for (const std::string& entry : frameList_.Entries()) {
    if (!engine::IsTemporaryImage(entry, tempFiles_.TempFolder())) continue;
    if (std::find(named.begin(), named.end(), entry) == named.end()) named.push_back(entry);
  }
  return named;
}

// True means the caller may delete the temporary images: either the list names none, or the user
// chose Discard. Save returns false just as Cancel does.
bool TAVIListWnd::ConfirmTempImagesGo() {
  const std::vector<std::string> named = NamedTempImages();
  if (named.empty()) return true;
  const int count = static_cast<int>(named.size());
  const TTempImagesAnswer answer =
      AskAboutTempImages ? AskAboutTempImages(count)
                         : AskWithMessageBox(this, count, static_cast<bool>(Tools.SaveAll));
  // Saving keeps the project: the Save Images window opens, and the user ends the project
  // again once the copies are made.
  if (answer == TTempImagesAnswer::Save && Tools.SaveAll) Tools.SaveAll();
  return answer == TTempImagesAnswer::Discard;
}

void TAVIListWnd::StartNewProject() {
  if (!ConfirmTempImagesGo()) return;
  frameList_.Clear();
  listFileName_.clear();
  ClearPreview();
  tempFiles_.DeleteTempFiles();
  // The list is empty: nothing is left to restore.
  if (autosave_) autosave_->Remove();
}

// ---- order and counts ----

void TAVIListWnd::SortList() {
  if (frameList_.Count() < 2) return;
  frameList_.SortList();
  LBEdit1->UnselectAll();
}

void TAVIListWnd::SortListByNumber() {
  const int count = frameList_.Count();
  if (count < 2) return;
  // Digits compare as numbers, so img2 comes before img10; letters without regard to case.
  // The C locale collates byte by byte and knows no numeric mode: take the root order then.
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
  QCollator collator(locale);
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // One key per entry, made once, spares the sort from collating the same strings at each
  // comparison. keys[i] belongs to the entry at i before the reordering.
  std::vector<QCollatorSortKey> keys;
  keys.reserve(static_cast<size_t>(count));
  for (const std::string& entry : frameList_.Entries()) {
    keys.push_back(collator.sortKey(QString::fromStdString(entry)));
  }
  // The indices are sorted, not the names: img10, img2, img1 start as 0, 1, 2 and end as 2, 1, 0,
  // so order[k] is the old index of the entry that belongs at k.
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  // Stable, so names that compare equal, such as A.bmp and a.bmp, keep their present order.
  std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
    return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]) < 0;
  });
  frameList_.Reorder(order);
  LBEdit1->UnselectAll();
}

void TAVIListWnd::ReverseList() {
  if (frameList_.Count() < 2) return;
  frameList_.ReverseList();
  LBEdit1->UnselectAll();
}

void TAVIListWnd::SetAllFlipCountsToOne() {
  // The limit is the number of stored counts, not of entries, so the loop stays within the counts
  // that exist.
  const int counts = frameList_.Counts().Count();
  for (int i = 0; i < counts; ++i) frameList_.SetCount(i, 1);
  ShowFlipCount(1);
}

// ---- drops ----

void TAVIListWnd::AddDroppedFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (path.size() >= kMaxDroppedName) continue;
    std::error_code error;
    // With the error code given, a failing check does not throw; it returns false and the path is
    // skipped like a folder.
    if (!std::filesystem::is_regular_file(path, error)) continue;  // folders, missing names
    switch (KindOf(path)) {
      case TDropKind::Image:
        frameList_.Append(path);
        LBEdit1->SetSelected(frameList_.Count() - 1, true);
        break;
      case TDropKind::ListFile: {
        // One acknowledgement for the whole drop, at its end.
        const bool sounds = frameList_.Sounds;
        frameList_.Sounds = false;
        ReadListFile(path);
        // The earlier value is put back rather than true, so sounds that were off before the drop
        // stay off.
        frameList_.Sounds = sounds;
        break;
      }
      case TDropKind::Other: break;
    }
  }
  // Done once after all the paths, not for each file.
  FillFlipCounts();
}

void TAVIListWnd::dragEnterEvent(QDragEnterEvent* event) {
  if (!busy_ && !importing_ && !LocalFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TAVIListWnd::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = LocalFiles(event->mimeData());
  if (busy_ || importing_ || files.empty()) return event->ignore();
  event->acceptProposedAction();
  AddDroppedFiles(files);
}

}  // namespace ui
