// Keeping the user's work: the recovery record written after changes, the frame list offered back
// after a crash or a session end, and the session end itself.
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/recovery.h"
#include "image/temp_files.h"
#include "platform/base/text.h"
#include "ui/extract_wnd.h"
#include "ui/main_window.h"

namespace ui {

namespace {

// How long a session end waits for running work to stop before it ends the program anyway.
constexpr int kSessionEndLimitMs = 8000;

TRestoreAnswer AskWithMessageBox(QWidget* owner, const std::string& question, int older) {
  QMessageBox box(QMessageBox::Question, "Reelsmith", QString::fromStdString(question),
                  QMessageBox::NoButton, owner);
  box.setObjectName("RestoreQuestion");
  QPushButton* restore =
      box.addButton(older > 0 ? "Restore the newest" : "Restore", QMessageBox::AcceptRole);
  QPushButton* discard =
      box.addButton(older > 0 ? "Discard all" : "Discard", QMessageBox::DestructiveRole);
  box.setDefaultButton(restore);
  box.exec();
  if (box.clickedButton() == restore) return TRestoreAnswer::Restore;
  if (box.clickedButton() == discard) return TRestoreAnswer::Discard;
  return TRestoreAnswer::Keep;
}

std::string Question(const engine::TOrphan& newest, int older) {
  const QString when = QLocale::system().toString(QDateTime::fromSecsSinceEpoch(newest.SavedAt),
                                                  QLocale::ShortFormat);
  const engine::TProjectRecord& record = *newest.Record;
  std::string text = "Reelsmith was not closed normally. Restore the frame list of " +
                     when.toStdString() + " (" + std::to_string(record.Entries.size()) +
                     " images, " + std::to_string(record.TemporaryCount()) + " of them temporary)?";
  if (older > 0) {
    text += "\n\nLeft behind: this frame list and " + std::to_string(older) +
            (older == 1 ? " older one." : " older ones.");
  }
  return text;
}

// The folders a record's entries lie in.
void AddNamedFolders(const engine::TProjectRecord& record, std::set<std::string>& folders) {
  for (const engine::TRecordEntry& entry : record.Entries)
    folders.insert(platform::FolderPart(entry.Name));
}

}  // namespace

const std::string& TAVIListWnd::RecordPath() const {
  static const std::string none;
  return autosave_ ? autosave_->Path() : none;
}

void TAVIListWnd::SaveRecordNow() {
  if (autosave_) autosave_->SaveNow();
}

// ---- the restore at start ----

void TAVIListWnd::OfferRestore() {
  if (!autosave_) return;
  std::vector<engine::TOrphan> orphans = engine::FindOrphans(setup_.RecoveryFolder);
  std::vector<engine::TOrphan*> offered;
  std::set<std::string> named;
  for (engine::TOrphan& orphan : orphans) {
    if (orphan.Record) {
      offered.push_back(&orphan);
      AddNamedFolders(*orphan.Record, named);
    } else if (orphan.HasRecord) {
      // Refused whole: the record with its folder goes, and one message says so.
      engine::RemovePrivateFolder(orphan.Folder);
      platform::services().ShowMessage(
          "The frame list left by an earlier Reelsmith cannot be restored: " + orphan.Error +
          ".\n\nIt has been deleted.");
    } else {
      engine::RemovePrivateFolder(orphan.Folder);  // ended before there was anything to keep
    }
  }
  // Folders under $TMPDIR left by programs that no longer run (a crash, a batch build killed).
  for (engine::TOrphan& stale : engine::FindOrphans(image::TempBaseFolder())) {
    if (!named.count(stale.Folder)) engine::RemovePrivateFolder(stale.Folder);
  }
  if (offered.empty()) return;
  const int older = static_cast<int>(offered.size()) - 1;
  const std::string question = Question(*offered.front(), older);
  const TRestoreAnswer answer =
      AskRestore ? AskRestore(question, older) : AskWithMessageBox(this, question, older);
  if (answer == TRestoreAnswer::Restore) {
    RestoreRecord(*offered.front()->Record);
    SaveRecordNow();  // on the disk here before the old folder goes
    engine::RemovePrivateFolder(offered.front()->Folder);
  } else if (answer == TRestoreAnswer::Discard) {
    for (engine::TOrphan* orphan : offered) engine::RemovePrivateFolder(orphan->Folder);
  }
}

void TAVIListWnd::RestoreRecord(const engine::TProjectRecord& record) {
  std::vector<engine::TFrameEntry> block;
  block.reserve(record.Entries.size());
  for (const engine::TRecordEntry& entry : record.Entries) {
    std::string name = entry.Name;
    if (entry.Temporary) {
      // Moved into this window's folder under its next number, keeping its own extension.
      std::string moved = tempFiles_.MakeTempFileName();
      const size_t dot = moved.rfind('.');
      const size_t oldDot = name.rfind('.');
      moved = moved.substr(0, dot) + name.substr(oldDot);
      std::error_code ec;
      std::filesystem::rename(name, moved, ec);
      if (ec) std::filesystem::copy_file(name, moved, ec);
      if (!ec) name = moved;
    }
    block.push_back({name, entry.Count});
  }
  frameList_.InsertBlock(frameList_.Count(), block);
  DPanel->FPSSpin()->setValue(record.FramesPerSecond);
  ShowPreview();
}

// ---- the session end ----

void TAVIListWnd::CloseModalWindows() {
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  // The import window stops its import when closed, keeping what it made.
  for (TExtractWnd* extract : findChildren<TExtractWnd*>()) extract->close();
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this) break;
    // Escape first: a message box answers it with its own Cancel button where it has one.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(modal, &escape);
    if (!modal->isVisible()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
}

bool TAVIListWnd::SessionIdle() const {
  return !busy_ && !importing_ && !QApplication::activeModalWidget();
}

void TAVIListWnd::EndSession() {
  if (sessionEnding_) return;
  sessionEnding_ = true;
  // As the Cancel button: the build finishes its file, the jobs stop between images.
  session_.BuildCancelled = true;
  SaveAllCancelled = true;
  PrintAbort = true;
  // Every open dialog, every nested loop, is left as by Cancel; what runs then stops, and may
  // open another message on its way out: each is closed until nothing runs any more.
  sessionTimer_ = new QTimer(this);
  sessionTimer_->setInterval(20);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  connect(sessionTimer_, &QTimer::timeout, this, [this, started] {
    session_.BuildCancelled = true;
    SaveAllCancelled = true;
    PrintAbort = true;
    CloseModalWindows();
    if (SessionIdle() || started->elapsed() > kSessionEndLimitMs) FinishSession();
  });
  sessionTimer_->start();
  CloseModalWindows();
}

bool TAVIListWnd::CommitSession(bool mayAsk) {
  if (sessionEnding_ || closed_) return true;
  if (!mayAsk || busy_ || importing_ || QApplication::activeModalWidget()) {
    EndSession();
    return true;
  }
  return close();
}

void TAVIListWnd::FinishSession() {
  sessionTimer_->stop();
  if (closed_) return;
  closed_ = true;
  if (!SessionIdle()) {
    // Work that did not stop in time: keep what can be kept and end here, since the event loop
    // would only come back once that work returns.
    SaveSettings();
    SaveRecordNow();
    std::_Exit(0);
  }
  if (Tools.CloseTools) Tools.CloseTools();
  CloseJPEGWindows();
  clipboardWatch_->Watch(false);
  hints_->SetEnabled(false);
  setAcceptDrops(false);
  DPanel->SetPaintingSuppressed(true);
  SaveSettings();
  // The record and the images it names stay for the next start.
  SaveRecordNow();
  if (autosave_) tempFiles_.KeepFolder();
  platform::AVIFileExit();
  QCoreApplication::exit(0);
}

}  // namespace ui
