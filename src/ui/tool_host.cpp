#include "ui/tool_host.h"

#include "ui/main_window.h"

namespace ui {

// The window's display image must already exist, because its context is read here.
TToolHost::TToolHost(TAVIListWnd& window)
    : window_(window), images_(window.DisplayImage().Context()) {}

TToolHost::~TToolHost() = default;

QWidget* TToolHost::MainWidget() {
  return &window_;
}
platform::Profile& TToolHost::SettingsFile() {
  return window_.SettingsFile();
}
const image::TImageContext& TToolHost::ImageContext() {
  return images_;
}
const engine::TFrameList& TToolHost::Frames() const {
  return window_.FrameList();
}
std::string TToolHost::ListFileName() const {
  return window_.ListFileName();
}
void TToolHost::AppendFrame(const std::string& name) {
  window_.AppendFrame(name);
}
void TToolHost::ReplaceEntry(int index, const std::string& file) {
  window_.SetEntryName(index, file);
}
void TToolHost::SelectEntry(int index) {
  if (index >= 0 && index < window_.FrameList().Count()) window_.LBEdit1->SetSelected(index, true);
}
void TToolHost::MakeCurrent(int index) {
  if (index >= 0 && index < window_.FrameList().Count()) window_.LBEdit1->SetItemIndex(index);
}
void TToolHost::AddToSelection(int index) {
  window_.LBEdit1->AddToSelection(index);
}
void TToolHost::SuspendListDrawing(bool on) {
  if (on) {
    held_.push_back(std::make_unique<controls::TLBEdit::THeldRedraw>(*window_.LBEdit1));
  } else if (!held_.empty()) {
    held_.pop_back();
  }
}
void TToolHost::PreviewFile(const std::string& path) {
  window_.DPanel->ShowPreviewOfFile(path);
}
bool TToolHost::PaintingSuppressed() const {
  return window_.DPanel->PaintingSuppressed();
}
void TToolHost::SetBusy(bool on) {
  window_.SetBusy(on);
}
bool TToolHost::Busy() const {
  return window_.Busy();
}
platform::StatusText& TToolHost::FileNameLabel() {
  return *window_.FileNameLabel;
}
platform::StatusText& TToolHost::BuildNumberLabel() {
  return *window_.BuildNumberLabel;
}
platform::StatusText& TToolHost::FileSizeLabel() {
  return *window_.FileSizeLabel;
}
platform::Gauge& TToolHost::BuildGauge() {
  return *window_.BuildGauge;
}
platform::StatusText& TToolHost::NumberLabel() {
  return *window_.DPanel->NumberLabel();
}
std::atomic<bool>& TToolHost::SaveAllCancelled() {
  return window_.SaveAllCancelled;
}
std::atomic<bool>& TToolHost::PrintAbort() {
  return window_.PrintAbort;
}
const image::TPackedDIB* TToolHost::PreviewPicture() {
  const image::TPackedDIB& picture = window_.DisplayImage().Image;
  if (!window_.DPanel->HoldsImage() || picture.Empty() || picture.Width < 2 || picture.Height < 2)
    return nullptr;
  return &picture;
}
bool TToolHost::OverwriteWarnings() const {
  return window_.Settings().Warnings;
}

}  // namespace ui
