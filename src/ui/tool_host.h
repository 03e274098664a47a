// The main window as the tool windows see it.
#pragma once

#include <memory>
#include <vector>

#include "controls/lbedit.h"
#include "desktop/main_window_services.h"

namespace ui {

// Implements the services interface that the tool windows work through, so that they need not know
// the main window's class. It borrows the window by reference and must not outlive it.
class TAVIListWnd;

class TToolHost : public desktop::TMainWindowServices {
 public:
  explicit TToolHost(TAVIListWnd& window);
  ~TToolHost() override;

  QWidget* MainWidget() override;
  platform::Profile& SettingsFile() override;
  const image::TImageContext& ImageContext() override;
  const engine::TFrameList& Frames() const override;
  std::string ListFileName() const override;
  void AppendFrame(const std::string& name) override;
  void ReplaceEntry(int index, const std::string& file) override;
  void SelectEntry(int index) override;
  void MakeCurrent(int index) override;
  void AddToSelection(int index) override;
  void SuspendListDrawing(bool on) override;
  void PreviewFile(const std::string& path) override;
  bool PaintingSuppressed() const override;
  void SetBusy(bool on) override;
  bool Busy() const override;
  platform::StatusText& FileNameLabel() override;
  platform::StatusText& BuildNumberLabel() override;
  platform::StatusText& FileSizeLabel() override;
  platform::Gauge& BuildGauge() override;
  platform::StatusText& NumberLabel() override;
  std::atomic<bool>& SaveAllCancelled() override;
  std::atomic<bool>& PrintAbort() override;
  const image::TPackedDIB* PreviewPicture() override;
  bool OverwriteWarnings() const override;

 private:
  TAVIListWnd& window_;
  image::TImageContext images_;
  // Newest last; holds still here when the host is destroyed go with it.
  std::vector<std::unique_ptr<controls::TLBEdit::THeldRedraw>> held_;
};

}  // namespace ui
