// The "Add Images ..." window: a file browser beside the main window. The user walks drives
// and folders, picks image files (several at once if wanted), previews them in the main
// window and appends them to the frame list. It remembers its place, size, folder and filter
// in the "AddWnd" section of the settings file.
#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include "controls/control_hooks.h"
#include "controls/file_controls.h"
#include "controls/mr_panel.h"
#include "desktop/main_window_services.h"
#include "tools/spin_button.h"

namespace tools {

class TAddWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kSection = "AddWnd";
  // JPEG files go by three names; the descriptions name the first only.
  static constexpr const char* kFilter =
      "All Viewable Formats (*.BMP, *.JPG, *.TGA)|*.BMP;*.JPG;*.JPEG;*.JPE;*.TGA;*.PNG|"
      "Bitmap files (*.BMP)|*.BMP|JPEG files (*.JPG)|*.JPG;*.JPEG;*.JPE|Targa Files (*.TGA)|*.TGA|"
      "All files (*.*)|*.*"
      // PNG pictures: viewable too, with an entry of their own after the others.
      "|PNG files (*.PNG)|*.PNG";
  // The lowest pixels of DirPanel that drag its height.
  static constexpr int kSizingEdge = 4;

  // A window owned by the main window, not yet shown; reads its settings (FormCreate).
  explicit TAddWnd(desktop::TMainWindowServices& host);
  ~TAddWnd() override;

  // The first showing: minimised when the settings said so.
  void ShowAsStored();
  bool StartMinimized() const { return startMinimized_; }

  // Handlers.
  void SelAllBtnClick();
  void FileListboxClick();
  void SpinButton1UpClick();
  void SpinButton1DownClick();
  void BitBtn1Click();
  void DirPanelResize();
  int DirPanelNCHitTest(QWidget* sender, QPoint clientPos, int result);

  controls::TMRPanel* DirPanel = nullptr;
  controls::TMRDriveCombobox* DriveCombobox = nullptr;
  controls::TMRDirectoryListbox* DirectoryListbox = nullptr;
  controls::TMRPanel* MRPanel1 = nullptr;
  QPushButton* SelAllBtn = nullptr;
  controls::TMRFileListBox* FileListBox = nullptr;
  controls::TMRFilterCombobox* FilterCombobox = nullptr;
  TSpinButton* SpinButton1 = nullptr;
  controls::TMRCheckBox* Preview = nullptr;  // "Autoview"
  QPushButton* ABitbtn1 = nullptr;           // "Add"

 signals:
  // The window closed (its settings written); it is deleted right after.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void BuildDirPanel();
  void BuildFilePanel();
  void FormCreate();
  void FormClose();
  void KeepPlace();

  desktop::TMainWindowServices& host_;
  bool startMinimized_ = false;
  QRect place_;  // position and size while neither minimised nor maximised
  bool closed_ = false;
};

// The Add Images window of the program: at most one, opened by the menu command and closed
// with the main window.
class TAddImagesTool {
 public:
  explicit TAddImagesTool(desktop::TMainWindowServices& host);
  ~TAddImagesTool();
  TAddImagesTool(const TAddImagesTool&) = delete;
  TAddImagesTool& operator=(const TAddImagesTool&) = delete;

  // Shows the window, restored if minimised; creates it first when there is none.
  void Open();
  // Closes the window if there is one (its settings are written).
  void Close();
  // The window while it exists, else nullptr.
  TAddWnd* Window() const { return window_.data(); }

 private:
  desktop::TMainWindowServices& host_;
  QPointer<TAddWnd> window_;
};

}  // namespace tools
