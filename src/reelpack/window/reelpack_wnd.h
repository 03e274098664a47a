// Reelpack's window: the user picks an AVI in the folder and file lists and presses one of three
// buttons to save a new AVI from it (recompressed, with new audio, or with audio added); the
// size of the result is then reported below the lists.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>

#include "controls/file_controls.h"
#include "desktop/file_dialogs.h"
#include "desktop/hints.h"
#include "desktop/qt_services.h"
#include "desktop/status_widgets.h"
#include "desktop/window.h"
#include "platform/profile/profile.h"
#include "reelpack/button_course.h"
#include "reelpack/window/new_panel.h"

namespace reelpack {

struct TForm1Setup {
  std::string SettingsFile = platform::Profile::DefaultPath();
  // The desktop's message boxes and file dialogs for the window's life; tests put their own.
  bool InstallDesktopServices = true;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kSection = "Reelpack";
  static constexpr const char* kHintsKey = "ShowHints";
  static constexpr const char* kFilter = "AVI File (*.AVI)|*.AVI";
  static constexpr const char* kMask = "*.AVI";
  static constexpr int kHintPauseMs = 100;
  static constexpr int kHintHidePauseMs = 20000;
  static constexpr int kButtonBorder = 2;  // ButtonPanel's border width

  explicit TForm1(TForm1Setup setup = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  // Shows the file's folder and selects the file once the list has it (the one-file start).
  void ShowFile(const std::string& path);
  // The file the buttons work on: the selected one, "" with none.
  std::string SelectedFile() const;
  bool Working() const { return working_; }
  desktop::THints& Hints() { return *hints_; }
  platform::Profile& SettingsFile() { return profile_; }

  // Handlers.
  void FileListBoxChange();
  void FileListBoxClick();
  void FileListBoxDblClick();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void ButtonPanelResize();
  void CancelBtnClick();
  void PopupMenu1Popup();
  void HintsMenuClick();
  void AboutReelpack1Click();
  void SetWorking(bool on);

  TNewPanel* ButtonPanel = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  controls::TMRDriveCombobox* DriveComboBox = nullptr;
  QSplitter* Splitter1 = nullptr;
  controls::TMRDirectoryListbox* DirectoryListBox = nullptr;
  controls::TMRFileListBox* FileListBox = nullptr;
  QLabel* FileSizeLabel = nullptr;
  controls::TMRFilterCombobox* FilterComboBox = nullptr;
  QCheckBox* LaunchCheckBox = nullptr;
  QFrame* ProgressPanel = nullptr;
  desktop::TGauge* Gauge1 = nullptr;
  QPushButton* CancelBtn = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* AboutReelpack1 = nullptr;
  QAction* HintsMenu = nullptr;

 signals:
  // A button's course has ended (with or without a save).
  void CourseEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildButtonPanel();
  void BuildFileControls();
  void BuildBottom();
  void BuildPopupMenu();
  void FormCreate();
  void RunCourse(TButton button);
  void ReportSizes(const TCourseResult& result);
  // Selects the file of that name once the list holds it.
  void SelectWhenListed(const QString& name, bool showSize);
  void Listed();

  TForm1Setup setup_;
  desktop::TQtServices services_;
  desktop::TQtFileDialogs fileDialogs_;
  std::unique_ptr<platform::ScopedServices> servicesGuard_;
  std::unique_ptr<platform::ScopedFileDialogs> dialogsGuard_;
  platform::Profile profile_;
  platform::Window owner_;
  desktop::THints* hints_ = nullptr;
  std::atomic<bool> cancel_ = false;  // set by CancelBtn, polled by the save
  bool working_ = false;
  bool courseRunning_ = false;
  bool closeAfterCourse_ = false;
  QString pendingName_;  // to select once listed
  bool pendingShowsSize_ = false;
};

}  // namespace reelpack
