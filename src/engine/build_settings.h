// What one build is made of, and the seven status controls it reports into.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/window.h"
#include "platform/services/services.h"

namespace engine {

struct TBuildSettings {
  int32_t FramesPerSecond = 15;
  bool ConvertFormat = true;
  int8_t BitsPerPixel = 16;  // 1, 4, 8, 16, 24 or 32
  bool WritePaletteChanges = true;
  int32_t FrameWidth = 0;  // 0 until the first image is loaded
  int32_t FrameHeight = 0;
  bool KeyFrames = true;
  platform::Window* DialogOwner = nullptr;  // of the compression options dialog
  bool AskForCompression = true;
  bool UseCompressorCode = false;
  std::string CompressorCode = "MSVC";
  int32_t Quality = 7500;  // 0..10000
  bool InsertAudio = false;
  std::string AudioFileName;
};

// Resets what every build starts from; the switches keep their values.
void PrepareBuildSettings(TBuildSettings& settings, int32_t rateBoxValue, platform::Window* owner);

// The build panel's controls. The record refers to them and owns none.
struct TBuildProgress {
  platform::StatusText& FileNameLabel;
  platform::StatusText& BuildNumberLabel;
  platform::StatusText& DecodeLabel;
  platform::StatusText& CommentLabel;
  platform::StatusText& FileSizeLabel;
  platform::StatusText& PaletteLabel;
  platform::Gauge& BuildGauge;
};

}  // namespace engine
