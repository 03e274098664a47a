// The Options menu: its items, check marks and captions over the settings record and the build
// settings, the audio and AVI-name choices through the shared dialogs, and the Display submenu.
#pragma once

#include <QAction>
#include <QMenu>
#include <functional>
#include <string>

#include "engine/build_settings.h"
#include "engine/main_settings.h"
#include "image/dib_object.h"

namespace ui {

// What changes beyond the two records when an item is clicked; each is optional. An item that
// only runs a hook (auto-paste, the JPEG windows) is disabled while its hook is missing.
struct TOptionsActions {
  std::function<void(bool on)> ShowHintsChanged;
  std::function<void(bool on)> ShowFilesChanged;
  std::function<void(bool on)> ShowFramesChanged;
  std::function<void(bool on)> ShowColorDisplayChanged;
  std::function<void(bool on)> FramesLeftChanged;
  std::function<void(bool on)> ShowAVIOptionsChanged;
  std::function<void(bool on)> FitLargeImagesChanged;
  std::function<void(bool on)> ShowFullPathsChanged;
  std::function<void(bool on)> WarningsChanged;  // the shared save dialog's overwrite prompt
  std::function<void(bool on)> AutoPasteChanged;
  std::function<void()> ShowJPEGEncoding;
  std::function<void()> ShowJPEGDecoding;
  std::function<void(const std::string& ext)> TempFileExtChanged;  // ".BMP" or ".JPG"
};

// "&Options". The "AVI" switches live in the build settings (and are copied into the settings
// record at every change); everything else lives in the settings record.
class TOptionsMenu : public QMenu {
 public:
  TOptionsMenu(engine::TMainSettings& settings, engine::TBuildSettings& build,
               image::TSharedDialogs& dialogs, TOptionsActions actions, QWidget* parent = nullptr);

  bool AutoPaste() const { return autoPaste_; }  // off at every start, never stored

  // The items by their names, for the window's shortcuts and the tests.
  QAction* AutopasteMenu = nullptr;
  QAction* AskForCompressionMenu = nullptr;
  QAction* WriteColorPalettesMenu = nullptr;
  QAction* KeyframeMenu = nullptr;
  QAction* NoAudioMenu = nullptr;
  QAction* AskforAudioFileMenu = nullptr;
  QAction* AlwaysInsertAudioMenu = nullptr;
  QAction* AskforAVIFileMenu = nullptr;
  QAction* AlwaysSaveAVIAsMenu = nullptr;
  QAction* JPEGEncoding1 = nullptr;
  QAction* JpegDecoding1 = nullptr;
  QAction* BMPDefault = nullptr;
  QAction* JpegDefault = nullptr;
  QAction* ShowFilesMenu = nullptr;
  QAction* ShowFramesMenu = nullptr;
  QAction* ShowColorDisplayMenu = nullptr;
  QAction* FrameListLeftMenu = nullptr;
  QAction* ShowAVIOptionsMenu = nullptr;
  QAction* FitLargeImagesMenu = nullptr;
  QAction* ShowFullPathsMenu = nullptr;
  QAction* ShowHintsMenu = nullptr;
  QAction* AutoPlayMenu = nullptr;
  QAction* WarningsMenu = nullptr;
  QAction* SoundMenu = nullptr;

  // The submenus: "Video Options", "Audio Options", "AVI file name ", "Default Image Format",
  // "Display".
  QMenu* AVIOptions1 = nullptr;
  QMenu* AVIAudioOptions1 = nullptr;
  QMenu* File1 = nullptr;
  QMenu* DefaultImageFormat1 = nullptr;
  QMenu* View1 = nullptr;

  // The opening handlers of the menu and its submenus (also run before a shortcut's item).
  void UpdateChecks();

 private:
  void OptionsMenuShow();
  void VideoOptionsShow();
  void AudioOptionsShow();
  void AVIFileNameShow();
  void DefaultImageFormatShow();
  void DisplayShow();

  void Toggle(bool& option, const std::function<void(bool)>& changed);
  void ToggleBuild(bool engine::TBuildSettings::*option);
  void NoAudio();
  void AskForAudioFile();
  void ChooseAudioFile();
  void AskForAVIFileName();
  void ChooseAVIName();
  void SetTempFileExt(const std::string& ext);
  void SetAutoPaste(bool on);

  engine::TMainSettings& settings_;
  engine::TBuildSettings& build_;
  image::TSharedDialogs& dialogs_;
  TOptionsActions actions_;
  bool autoPaste_ = false;
};

}  // namespace ui
