// What the tool windows (Add Images, Save All, capture, printing) use of the main window. The
// main window implements it; the tools see nothing else of it, so the two never include each
// other. Everything here runs on the user-interface thread.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <string>

#include "engine/frame_list.h"
#include "image/image_context.h"
#include "image/packed_dib.h"
#include "platform/profile/profile.h"
#include "platform/services/services.h"

namespace desktop {

class TMainWindowServices {
 public:
  virtual ~TMainWindowServices() = default;

  // The window the tools are owned by and placed beside.
  virtual QWidget* MainWidget() = 0;
  // The settings file; each tool keeps its own section in it.
  virtual platform::Profile& SettingsFile() = 0;
  // The temporary files, JPEG options and random generator of the program's image objects.
  virtual const image::TImageContext& ImageContext() = 0;

  // The project.
  virtual const engine::TFrameList& Frames() const = 0;
  // The list file the frame list was last read from or saved to; "" when there is none.
  virtual std::string ListFileName() const = 0;
  // name goes to the end of the list with the count 1.
  virtual void AppendFrame(const std::string& name) = 0;
  // Entry index names file from now on; its flip count stays.
  virtual void ReplaceEntry(int index, const std::string& file) = 0;

  // The frame list box: mark an entry selected (others stay selected), make one current.
  virtual void SelectEntry(int index) = 0;
  virtual void MakeCurrent(int index) = 0;
  // Marks an entry selected as well, leaving the current item and the preview as they are.
  virtual void AddToSelection(int index) = 0;
  // Drawing of the list box held off while on (nested calls count).
  virtual void SuspendListDrawing(bool on) = 0;

  // The preview of a file chosen in another window ("FILE: " and its name under the picture);
  // does nothing while the preview's painting is suppressed.
  virtual void PreviewFile(const std::string& path) = 0;
  virtual bool PaintingSuppressed() const = 0;

  // The busy state: menus off, the build panel with its Cancel button, closing refused.
  virtual void SetBusy(bool on) = 0;
  virtual bool Busy() const = 0;
  // The build panel's labels and gauge, and the label under the preview.
  virtual platform::StatusText& FileNameLabel() = 0;
  virtual platform::StatusText& BuildNumberLabel() = 0;
  virtual platform::StatusText& FileSizeLabel() = 0;
  virtual platform::Gauge& BuildGauge() = 0;
  virtual platform::StatusText& NumberLabel() = 0;
  // Set by the build panel's Cancel button (with the build's and printing's flags).
  virtual std::atomic<bool>& SaveAllCancelled() = 0;
  // Set by the same button; the print-all jobs look at it between images.
  virtual std::atomic<bool>& PrintAbort() = 0;
  // The picture the preview shows, null unless it holds one of at least 2 x 2 pixels.
  virtual const image::TPackedDIB* PreviewPicture() = 0;

  // The "Overwrite file warnings" option.
  virtual bool OverwriteWarnings() const = 0;
};

// The commands of the main window that open a tool; the program fills in those it has.
struct TToolCommands {
  std::function<void()> AddImages;
  std::function<void()> SaveAll;
  std::function<void()> Capture;
  // The Image menu's two single-image print items and the "Print All" layouts (0 "in Rows" ...
  // 5 "1 Image per page - Screen Size", in menu order).
  std::function<void()> PrintScreenSize;
  std::function<void()> PrintToFit;
  std::function<void(int layout)> PrintAll;
  // Run first when the main window closes (the Add Images window closes itself, writing its
  // settings).
  std::function<void()> CloseTools;
};

}  // namespace desktop
