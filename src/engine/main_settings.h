// The main window's keys in the settings file: what the window reads when it is made and writes
// back when it closes. The batch mode reads the same keys.
#pragma once

#include <cstdint>
#include <string>

#include "engine/build_settings.h"
#include "image/jpeg.h"

namespace platform {
class Profile;
}

namespace image {
class TSharedDialogs;
}

namespace engine {

struct TMainSettings {
  // "AVIListWnd"
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 600;  // 1..32767; anything else in the file gives the default
  int32_t Height = 450;
  // "Application"
  bool ShowHints = true;
  bool ShowFiles = true;
  bool ShowFrames = true;
  bool ShowColorDisplay = true;
  bool ShowAVIOptions = true;
  bool Spawn = true;
  bool Warnings = true;
  bool Sounds = true;
  int32_t FPS = 15;  // as the rate box holds it: 1..10000
  // "Views"
  bool FramesLeft = true;
  // "AVI"
  bool WriteColorPalettes = true;
  bool Compress = false;
  bool KeyFrames = true;
  bool InsertAudioFile = false;
  bool AskForAudioFile = false;
  std::string AudioFileName;
  bool AutoSaveAVIFile = false;
  std::string AutoSaveAVIName;
  bool AutoInsertAudioFile = false;
  // "SaveDialog": "LastFileName" is read into both; the save dialog's name is the one written.
  std::string LastOpenName = "*.AVI";
  std::string LastSaveName = "*.AVI";
  // "JPEGDecoding", "JPEGEncoding"
  image::TJPEGSettings JPEG;
  // "Application" "TempFileExt": ".BMP" or ".JPG" in the case the file has it; any other value
  // gives ".BMP", since it ends up in the names of temporary images.
  std::string TempFileExt = ".BMP";
  // "Application" "FitLargeImages", written last: the preview scales pictures larger than
  // itself down to fit
  bool FitLargeImages = false;
  // "Application" "ShowFullPaths", after it: the frame list draws whole entries from their start
  // rather than their file-name parts
  bool ShowFullPaths = false;

  // The "AVI" switches are the build's while the window runs: ApplyTo after Load puts them there,
  // TakeFrom before Save takes them back. These are WritePaletteChanges, AskForCompression,
  // KeyFrames, InsertAudio and AudioFileName; the frame rate is the rate box's and reaches a
  // build through PrepareBuildSettings.
  void ApplyTo(TBuildSettings& build) const;
  void TakeFrom(const TBuildSettings& build);
  // Likewise the shared dialogs' last names; the save dialog asks before overwriting while
  // Warnings is on.
  void ApplyTo(image::TSharedDialogs& dialogs) const;
  void TakeFrom(const image::TSharedDialogs& dialogs);

  // Every key; a missing key or a value that is no number gives the default, FPS is brought
  // into 1..10000.
  void Load(const platform::Profile& profile);
  // Every key in the order above into the profile's file. A write that fails ends the save: its
  // "Unable to write to <file>" is shown once through the services and false is returned.
  bool Save(platform::Profile& profile) const;
};

}  // namespace engine
