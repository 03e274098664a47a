#include "app/window_mode.h"

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/batch.h"
#include "app/batch_signals.h"
#include "desktop/allocator.h"
#include "desktop/save_options_dialog.h"
#include "engine/recovery.h"
#include "image/dib_object.h"
#include "image/picture_kind.h"
#include "platform/base/files.h"
#include "tools/add_wnd.h"
#include "tools/capture_wnd.h"
#include "tools/printing.h"
#include "tools/save_all_wnd.h"
#include "ui/main_window.h"

namespace app {

namespace {

QtMessageHandler previousHandler = nullptr;
QStringList startupWarnings;  // held back until the platform is known to work

// Qt ends the process with a fatal message when its platform cannot start (no X server, a
// plugin that will not load). Say that plainly and leave with status 1 instead of aborting.
void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    startupWarnings << message;
    return;
  }
  const QByteArray display = qgetenv("DISPLAY");
  std::fprintf(stderr, "reelsmith: cannot open the display%s%s (Qt platform \"%s\").\n",
               display.isEmpty() ? "" : " ", display.constData(),
               qgetenv("QT_QPA_PLATFORM").constData());
  for (const QString& warning : startupWarnings) {
    std::fprintf(stderr, "  %s\n", warning.toLocal8Bit().constData());
  }
  std::fflush(stderr);
  _exit(1);
}

// Tells once when the window has been painted for the first time.
class TFirstPaint : public QObject {
 public:
  TFirstPaint(ui::TAVIListWnd& window, std::function<void(ui::TAVIListWnd&)> then)
      : window_(window), then_(std::move(then)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !told_) {
      told_ = true;
      // After the paint itself has run and reached the screen.
      QTimer::singleShot(0, this, [this] { then_(window_); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  ui::TAVIListWnd& window_;
  std::function<void(ui::TAVIListWnd&)> then_;
  bool told_ = false;
};

}  // namespace

TStartFile StartFileKind(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return TStartFile::None;
  const std::string ext = image::UpperExtension(path);
  if (ext == ".LST" || ext == ".TXT") return TStartFile::ListFile;
  if (image::IsPictureName(path)) return TStartFile::Image;
  return TStartFile::None;
}

bool RunsInWindow(const std::vector<std::string>& args) {
  if (args.empty()) return true;
  return args.size() == 1 && !IsKeywordOrOption(args[0]) &&
         StartFileKind(args[0]) != TStartFile::None;
}

int RunWindowMode(int argc, char** argv, const std::vector<std::string>& args,
                  std::function<void(ui::TAVIListWnd&)> onShown) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr,
                 "reelsmith: cannot open the display: DISPLAY is not set. Start it from a "
                 "desktop session, or give a list file and an AVI name to build without a "
                 "window.\n");
    return 1;
  }
  // A session end by signal is heard from here on; the window ends it once it exists. A second
  // signal ends the program at once, keeping the last record.
  TStopSignals stop;
  desktop::KeepPictureBuffersForReuse();
  previousHandler = qInstallMessageHandler(StartupMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(previousHandler);
  for (const QString& warning : std::exchange(startupWarnings, {}))
    qWarning("%s", qPrintable(warning));
  QApplication::setApplicationName("Reelsmith");

  // The windows in the order the program makes them: the main window (its hints stay up for
  // THints::kHidePauseMs), then the capture window, the JPEG decoding and encoding options
  // windows and the capture options window. The main window owns them, the desktop the capture
  // window; each is made in its place below once it exists.
  ui::TMainWindowSetup setup;
  // The window's private folder lives in the state folder, where its work outlives the process.
  const std::string state = engine::RecoveryBaseFolder();
  if (platform::EnsureFolder(state)) setup.RecoveryFolder = state;
  ui::TAVIListWnd window(setup);
  // 2. The capture window, TCWnd.
  tools::TCaptureTool capture(window.ToolServices(), window.TempFiles(), window.SharedDialogs());
  // 3. The JPEG decoding options window, TJoptWnd.
  // 4. The JPEG encoding options window, TJCOptWnd.
  window.CreateJPEGWindows();
  // 5. The capture options window, TCwndOpts.
  capture.CreateOptionsWindow();
  window.Tools.Capture = [&capture] { capture.Show(); };
  // The tools the main window's menus open, each made when first asked for: Add Images (closed
  // first when the main window closes, writing its settings) and Save Images (which goes
  // without writing its settings when the program ends).
  tools::TAddImagesTool addImages(window.ToolServices());
  tools::TSaveAllTool saveAll(window.ToolServices());
  window.Tools.AddImages = [&addImages] { addImages.Open(); };
  window.Tools.SaveAll = [&saveAll] { saveAll.Open(); };
  window.Tools.PrintScreenSize = [&window] {
    if (const image::TPackedDIB* picture = window.ToolServices().PreviewPicture())
      tools::PrintScreenSize(window.ToolServices(), *picture);
  };
  window.Tools.PrintToFit = [&window] {
    if (const image::TPackedDIB* picture = window.ToolServices().PreviewPicture())
      tools::PrintFitToPage(window.ToolServices(), *picture);
  };
  window.Tools.PrintAll = [&window](int layout) {
    if (layout >= 0 && layout < tools::kPrintLayoutCount)
      tools::PrintAll(window.ToolServices(), static_cast<tools::TPrintLayout>(layout));
  };
  window.Tools.CloseTools = [&addImages, &saveAll, &capture] {
    capture.Close();
    addImages.Close();
    saveAll.Destroy();
  };
  // Then the window's compression options dialog, for the builds' "ask every time" and their
  // compressor choice, installed for the window's life in place of the terminal's question. The
  // codecs are probed once, on a worker, while the user looks at the window.
  desktop::TQtSaveOptionsDialog optionsDialog(&window);
  platform::ScopedSaveOptionsDialog optionsScope(optionsDialog);
  desktop::PrepareCompressorCatalogue();
  std::unique_ptr<TFirstPaint> firstPaint;
  if (onShown) firstPaint = std::make_unique<TFirstPaint>(window, std::move(onShown));
  // The session ends: by a signal, or by the session manager at a logout. Without a chance to
  // ask, or while work runs, the window ends without a question and keeps its record; a logout
  // that may ask closes the window as the user would, question and all.
  std::unique_ptr<QSocketNotifier> signalled;
  if (stop.FirstSignalFd() >= 0) {
    signalled = std::make_unique<QSocketNotifier>(stop.FirstSignalFd(), QSocketNotifier::Read);
    QObject::connect(signalled.get(), &QSocketNotifier::activated, &window, [&window, &signalled] {
      signalled->setEnabled(false);
      window.EndSession();
    });
  }
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager& manager) {
                     const bool ask = manager.allowsInteraction();
                     if (!window.CommitSession(ask)) manager.cancel();
                     if (ask) manager.release();
                   });
  QObject::connect(&application, &QGuiApplication::saveStateRequest, &window,
                   [&window](QSessionManager&) { window.SaveRecordNow(); });
  window.show();
  // Before anything else: a frame list left by a window that did not close normally.
  QTimer::singleShot(0, &window, [&window, args] {
    window.OfferRestore();
    if (args.size() != 1 || window.SessionEnding()) return;
    const std::string file = args[0];
    if (StartFileKind(file) == TStartFile::ListFile) {
      window.ReadListFile(file);
    } else {
      window.AddDroppedFiles({file});
    }
  });
  return QApplication::exec();
}

}  // namespace app
