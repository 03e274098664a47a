/*
 * Settles the Qt platform, checks for a display and runs one window until the event loop ends.
 */
#include "reelpack/window/window_start.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "desktop/save_options_dialog.h"
#include "reelpack/window/reelpack_wnd.h"

namespace reelpack {

int RunWindow(int argc, char** argv, const std::string& file) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  // Tested before QApplication is made, since Qt aborts the program when xcb can't connect.
  if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr,
                 "reelpack: cannot open the display: DISPLAY is not set. Start it from a desktop "
                 "session, or give a source and a target AVI to save without a window "
                 "(reelpack --help).\n");
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("Reelpack");
  QApplication::setApplicationDisplayName("Reelpack");
  TForm1 window;
  // The compression options dialog of the three buttons, owned by the window.
  desktop::InstallQtSaveOptionsDialog(&window);
  window.show();
  // A zero timer fires once the event loop runs, after the window is shown; with the window as
  // context, the call is dropped if the window has gone.
  if (!file.empty()) QTimer::singleShot(0, &window, [&window, file] { window.ShowFile(file); });
  return QApplication::exec();
}

}  // namespace reelpack
