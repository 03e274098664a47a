// Importing every frame of an AVI as numbered temporary image files.
#pragma once

#include <string>
#include <vector>

#include "engine/avi_reader.h"
#include "engine/frame_list.h"
#include "engine/worker_failure.h"
#include "platform/services/services.h"

namespace engine {

// The import window's controls, as the import writes them.
struct TImportControls {
  platform::StatusText& Caption;  // the window's caption
  platform::StatusText& Label1;   // "Importing Image: n"
  platform::StatusText& Label2;   // "Total Images: n"
  platform::StatusText& Label3;   // "File: name"
  platform::Gauge& Gauge1;
};

class TFrameImport {
 public:
  explicit TFrameImport(const TImportControls& controls) : controls_(controls) {}

  // Saves every frame under a new temporary name, then appends the names to the list (also when
  // the import stops early). Frames are written on a second thread while the next is decoded; a
  // ".JPG" frame is encoded from memory, the same picture the scratch bitmap would hold.
  // Returns the number of frames imported.
  int ImportFrames(const std::string& aviName, TFrameList& list);

  // Set by the window's cancel button; the import looks at it after every frame.
  volatile bool Cancelled = false;
  // Called on the threads that decode frames side by side and that write the frames, with each
  // frame's number (decode) or its place among the frames to write (write).
  struct {
    TWorkerProbe decode, write;
  } Probes;
  const std::vector<std::string>& Names() const { return names_; }

 private:
  TImportControls controls_;
  TAVIReader reader_;
  std::vector<std::string> names_;
};

}  // namespace engine
