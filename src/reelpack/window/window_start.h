// The window program: Reelpack's window and the event loop, on Qt's xcb platform unless
// QT_QPA_PLATFORM chooses another.
#pragma once

#include <string>

namespace reelpack {

// Runs the window until it closes; with file, its folder is shown and the file selected. 1 with
// a message on standard error when there is no display to open.
int RunWindow(int argc, char** argv, const std::string& file);

}  // namespace reelpack
