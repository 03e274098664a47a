// The build loop: from a list of image files to one AVI.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "engine/build_settings.h"
#include "engine/frame_list.h"
#include "image/dib_object.h"
#include "image/pixel_formats.h"

namespace engine {

// What a build leaves behind for the next one and for its caller. The program owns one and hands
// it to every build.
struct TBuildSession {
  // Set when a build was cancelled or stopped by a failure; cleared when a build starts. The
  // cancel button (or Ctrl+C in batch mode) sets it, from whatever thread; the loop looks at it
  // after every written image.
  std::atomic<bool> BuildCancelled = false;
  // The colour table of the last image whose palette was recorded.
  image::TSavedPalette StoredPalette{};
};

// Every entry of the frame list, each for its flip count.
void BuildFromList(const std::string& aviName, const std::vector<std::string>& names,
                   const TBuildProgress& progress, const TIntegerList& counts,
                   TBuildSettings& settings, image::TDIBObject& dib, TBuildSession& session);

// The selected entries (indices into names, in list order), each for its flip count.
void BuildFromSelection(const std::string& aviName, const std::vector<std::string>& names,
                        const std::vector<int>& selected, const TBuildProgress& progress,
                        const TIntegerList& counts, TBuildSettings& settings,
                        image::TDIBObject& dib, TBuildSession& session);

// The names of a text list file, one frame each.
void BuildFromTextList(const std::string& aviName, const std::string& listFile,
                       const TBuildProgress& progress, TBuildSettings& settings,
                       image::TDIBObject& dib, TBuildSession& session);

}  // namespace engine
