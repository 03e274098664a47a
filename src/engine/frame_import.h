// Importing every frame of an AVI as numbered temporary image files.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/avi_reader.h"
#include "engine/frame_list.h"
#include "engine/worker_failure.h"
#include "image/jpeg.h"
#include "image/temp_files.h"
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
  // The names come from tempFiles; ".JPG" frames are encoded with the options jpeg holds when an
  // import starts.
  TFrameImport(const TImportControls& controls, image::TTempFiles& tempFiles,
               const image::TJPEGEncodeSettings& jpeg)
      : controls_(controls), tempFiles_(tempFiles), jpeg_(jpeg) {}

  // Saves every frame under a new temporary name, then appends the names to the list (also when
  // the import stops early). Frames are written on a second thread while the next is decoded; a
  // ".JPG" frame is encoded from memory, the same picture the scratch bitmap would hold.
  // Returns the number of frames imported.
  int ImportFrames(const std::string& aviName, TFrameList& list);

  // Set by the window's cancel button, from whatever thread; the import looks at it after every
  // frame.
  std::atomic<bool> Cancelled = false;
  // Called on the threads that decode frames side by side and that write the frames, with each
  // frame's number (decode) or its place among the frames to write (write).
  struct {
    TWorkerProbe decode, write;
  } Probes;
  const std::vector<std::string>& Names() const { return names_; }

 private:
  TImportControls controls_;
  image::TTempFiles& tempFiles_;
  const image::TJPEGEncodeSettings& jpeg_;
  TAVIReader reader_;
  std::vector<std::string> names_;
};

}  // namespace engine
