// The Save Images window: the choices of a save-all job (copy, BMP or JPEG; numbers; replacing
// the names in the frame list) and its target folder. Save hides it, runs the job on the main
// window and closes it; every close writes its settings section.
#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>
#include <string>

#include "controls/file_controls.h"
#include "controls/mr_panel.h"
#include "desktop/main_window_services.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tools {

inline constexpr const char* kSaveAllSection = "SaveAll";

class TSaveAllWnd : public QWidget {
 public:
  // A window of its own beside owner (the main window), destroyed when it closes.
  TSaveAllWnd(desktop::TMainWindowServices& host, QWidget* owner);

  // Closed: the settings are written and the window goes as soon as control returns to the
  // event loop.
  bool Closed() const { return closed_; }
  // The window is destroyed without its close (the program ends): no settings are written.
  void DestroyWithoutClose();

  void SaveAllBtnClick();
  void SaveAllCancelClick();

  controls::TMRPanel* SaveAllPanel;
  controls::TMRRadioButton* SaveAllCopyAll;
  controls::TMRRadioButton* SaveAllUseJpegs;
  controls::TMRRadioButton* SaveAllUseBitmaps;
  QFrame* Bevel1;
  QCheckBox* SaveAllUseNumbers;
  QCheckBox* SaveAllUpdateLinks;
  QFrame* Bevel2;
  QLabel* Label1;
  controls::TMRDriveCombobox* SaveAllDrive;
  controls::TMRDirectoryListbox* SaveAllDirBox;
  QPushButton* SaveAllBtn;
  QPushButton* SaveAllCancel;

  // Where the window stands and how large it is when the settings say nothing.
  static constexpr int kDesignLeft = 120;
  static constexpr int kDesignTop = 100;
  static constexpr int kDesignWidth = 330;
  static constexpr int kDesignHeight = 440;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Return and Enter press the default button from any control that leaves them alone.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  bool FormCloseQuery();
  void ReadSettings();
  void WriteSettings();
  // The folder as the file system names it (bytes, not necessarily UTF-8).
  std::string Folder() const;

  desktop::TMainWindowServices& host_;
  bool closed_ = false;
};

// Opens the one Save Images window of the program and keeps track of it.
class TSaveAllTool {
 public:
  explicit TSaveAllTool(desktop::TMainWindowServices& host);
  ~TSaveAllTool();
  TSaveAllTool(const TSaveAllTool&) = delete;
  TSaveAllTool& operator=(const TSaveAllTool&) = delete;

  // Nothing while the frame list is empty; shows (and restores) the window when there is one,
  // else makes it, modeless, owned by the main window.
  void Open();
  // At the end of the program: the window goes without writing its settings.
  void Destroy();
  // The open window, or null.
  TSaveAllWnd* Window() const;

 private:
  desktop::TMainWindowServices& host_;
  QPointer<TSaveAllWnd> window_;
};

}  // namespace tools
