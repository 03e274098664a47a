// The two save-all jobs: a copy of every image of the frame list into one folder, converted to
// BMP or JPEG files or copied as they are, named after the image or by its position, and put in
// the list in place of the old names on request. They run in the main window's busy state with
// its build panel, ask before overwriting, and stop at Abort, at the panel's Cancel (after the
// file in progress) or at a file error, which is reported when the busy state has ended.
//
// Every copy is written to a hidden name in the target folder and renamed into place once it is
// complete, so a failed or cancelled write never leaves half a file under the copy's name and
// never harms a file it was to replace. Copies are made ahead on worker threads; the questions,
// labels, renames and list changes stay on the calling thread, in list order.
#pragma once

#include <string>

#include "desktop/main_window_services.h"

namespace tools {

enum class TSaveAllEnd {
  Nothing,    // the frame list was empty
  Finished,   // every entry was handled
  Aborted,    // a question was answered Abort
  Cancelled,  // the build panel's Cancel
  Failed,     // a file error, reported to the user
};

// Converts every image to newExt (".BMP" or ".JPG") in folder; an image that does not convert
// may be copied as it is instead (the user is asked, or "All" says so for the rest).
TSaveAllEnd SaveAllConverted(desktop::TMainWindowServices& host, const std::string& folder,
                             const std::string& newExt, bool numbers, bool replace);
// Copies every image file byte for byte into folder.
TSaveAllEnd CopyAllFiles(desktop::TMainWindowServices& host, const std::string& folder,
                         bool numbers, bool replace);

// The folder with one "/" at its end ("/" stays "/").
std::string FolderWithSlash(const std::string& folder);
// The copy's name: folder + the source's name without its extension (or the 1-based position
// n in eight digits, numbers on) + ext. The extension is the part from the last "." of the name
// after the last "/".
std::string SaveAllTargetName(const std::string& folder, const std::string& source, int n,
                              bool numbers, const std::string& ext);
// The source's own extension as written ("" without one).
std::string OwnExtension(const std::string& source);

}  // namespace tools
