// The course the window's three buttons share: source, audio and options, target, save, size
// report. Dialogs and messages go through the platform seams, so the window and tests drive it
// alike.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/base/window.h"
#include "platform/services/services.h"
#include "reelpack/recompressor.h"

namespace reelpack {

enum class TButton {
  Recompress,  // BitBtn1: keep the source's audio, ask for compression
  NewAudio,    // BitBtn2: audio from a file if one is picked, ask for compression
  AddAudio,    // BitBtn3: audio from a file, the prepared options unasked
};

// The program's texts for the dialogs of the course.
inline constexpr const char* kWaveDialogTitle = "Choose the Wave File ... ";
inline constexpr const char* kWaveDialogFilter =
    "Wave (*.WAV)|*.WAV|Sound From Video (*.AVI)|*.AVI";
inline constexpr const char* kSaveDialogFilter =
    "Video For Windows (*.AVI)|*.AVI|All Files (*.*)|*.*";

struct TCourseResult {
  bool saveRan = false;
  SaveOutcome outcome = SaveOutcome::Failed;
  std::string target;
  std::string report;  // the size report line; empty when no save ran or the save failed
};

// What the window lends the course: its owner handle, the gauge, the cancel flag and the switch
// between the button panel and the progress panel.
struct TCourseHost {
  platform::Window* owner = nullptr;
  platform::Gauge* gauge = nullptr;
  std::atomic<bool>* cancel = nullptr;
  std::function<void(bool on)> setWorking;
};

// Runs one button's course on source (nothing happens when it does not exist).
TCourseResult RunButtonCourse(TButton button, const std::string& source, const TCourseHost& host);

}  // namespace reelpack
