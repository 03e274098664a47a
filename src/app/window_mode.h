// The window program: the main window and the event loop, on Qt's xcb platform unless
// QT_QPA_PLATFORM chooses another.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {
class TAVIListWnd;
}

namespace app {

// What a single parameter asks of the window program.
enum class TStartFile { None, ListFile, Image };

// A single parameter that names an existing list file or image, and is no keyword or option,
// opens the window with it; anything else is a batch run. args exclude the program name.
bool RunsInWindow(const std::vector<std::string>& args);
TStartFile StartFileKind(const std::string& path);

// Runs the window program until its window closes; 1 with a message on standard error when no
// display can be opened. onShown, when given, runs once the window has been painted (the
// start-up benchmark uses it).
int RunWindowMode(int argc, char** argv, const std::vector<std::string>& args,
                  std::function<void(ui::TAVIListWnd&)> onShown = {});

}  // namespace app
