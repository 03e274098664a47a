/*
 * Sets a build to 24-bit conversion and a frame size of 0, which stands until an image is loaded.
 */
#include "engine/build_settings.h"

namespace engine {

void PrepareBuildSettings(TBuildSettings& settings, int32_t rateBoxValue, platform::Window* owner) {
  settings.FramesPerSecond = rateBoxValue;
  settings.ConvertFormat = true;
  settings.BitsPerPixel = 24;
  settings.DialogOwner = owner;
  settings.FrameWidth = 0;
  settings.FrameHeight = 0;
}

}  // namespace engine
