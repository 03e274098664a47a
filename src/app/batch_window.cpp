#include "app/batch_window.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/batch.h"
#include "app/batch_build.h"
#include "desktop/qt_services.h"
#include "desktop/save_options_dialog.h"
#include "ui/main_window.h"

namespace app {

namespace {

// Message boxes on the window, each message also on standard error for whoever started the run;
// message processing also turns a stop signal into the Cancel button.
class TBatchWindowServices : public desktop::TQtServices {
 public:
  explicit TBatchWindowServices(const std::atomic<bool>& stop) : stop_(stop) {}
  void SetSession(engine::TBuildSession* session) { session_ = session; }

  void ShowMessage(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    desktop::TQtServices::ShowMessage(text);
  }
  platform::Answer Ask(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return desktop::TQtServices::Ask(text);
  }
  void ProcessMessages() override {
    desktop::TQtServices::ProcessMessages();
    CheckStop();
  }
  // A stop signal cancels the build and closes a message box waiting for an answer (a question
  // closed so answers Abort), so nothing is left waiting for a user who is not there.
  void CheckStop() {
    if (!stop_) return;
    if (session_) session_->BuildCancelled = true;
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  }

 private:
  const std::atomic<bool>& stop_;
  engine::TBuildSession* session_ = nullptr;
};

// The platform the window would open on, with the display it needs; "" when the batch run has
// no display to show a window on. Other platforms (offscreen, minimal, ...) show nothing anyone
// could answer, so the run stays on the console there.
QByteArray WindowPlatform() {
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty()) platform = "xcb";
  if (platform.startsWith("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY")) return platform;
  if (platform.startsWith("wayland") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    return platform;
  return {};
}

QStringList heldWarnings;
void HoldMessages(QtMsgType, const QMessageLogContext&, const QString& message) {
  heldWarnings << message;
}

// Opens the display; nullptr, with the reason on standard error, when it cannot be opened. Qt
// falls back to its offscreen platform then instead of ending the program, so the build can still
// run on the console.
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv, const QByteArray& platform) {
  const QByteArray before = qgetenv("QT_QPA_PLATFORM");
  qputenv("QT_QPA_PLATFORM", platform + ";offscreen");
  const QtMessageHandler previous = qInstallMessageHandler(HoldMessages);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  // A player started afterwards gets the environment the program was given.
  if (before.isEmpty()) {
    qunsetenv("QT_QPA_PLATFORM");
  } else {
    qputenv("QT_QPA_PLATFORM", before);
  }
  const QStringList warnings = std::exchange(heldWarnings, {});
  if (QGuiApplication::platformName() == "offscreen") {
    const QByteArray display =
        qgetenv(platform.startsWith("wayland") ? "WAYLAND_DISPLAY" : "DISPLAY");
    std::fprintf(stderr, "reelsmith: cannot open the display %s; the progress stays here.\n",
                 display.constData());
    for (const QString& w : warnings) std::fprintf(stderr, "  %s\n", w.toLocal8Bit().constData());
    std::fflush(stderr);
    return nullptr;
  }
  for (const QString& w : warnings) qWarning("%s", qPrintable(w));
  return application;
}

}  // namespace

bool BuildInWindow(TBatchRun& run, platform::Profile& profile, TStopSignals& stop) {
  TBatchWindowServices services(stop.Requested());
  platform::ScopedServices scope(services);  // the window's creation may report already
  ui::TMainWindowSetup setup;
  setup.SettingsFile = profile.Path();
  setup.InstallDesktopServices = false;
  ui::TAVIListWnd window(setup);
  services.SetOwner(&window);
  services.SetSession(&window.BuildSession());
  stop.RemoveOnSecondSignal(window.TempFiles().PrivateFolder());
  window.SetBatchMode();
  run.Settings.DialogOwner = window.BuildSettings().DialogOwner;

  // A signal that arrives while a message box waits is heard too.
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, [&services] { services.CheckStop(); });
  stopWatch.start(50);

  window.show();
  window.SetBusy(true);
  // COMPRESSOR=? and the settings' "ask every time" ask in the window's own dialog.
  desktop::TQtSaveOptionsDialog optionsDialog(&window);
  const TBatchBuildPlace place{services,
                               window.BuildProgress(),
                               window.BuildImage(),
                               window.BuildSession(),
                               window.Settings().JPEG.JPEGDecodeSettings,
                               &optionsDialog};
  const bool finished = RunBatchBuildIn(run, place);
  stopWatch.stop();
  window.SetBusy(false);
  // The normal close: the AVI services released, the temporary images deleted, the settings
  // file written.
  window.close();
  return finished;
}

int RunBatchMode(int argc, char** argv, const std::vector<std::string>& args) {
  const QByteArray platform = WindowPlatform();
  if (SplitBatchArgs(args).NoWindow || platform.isEmpty()) return RunBatch(args);
  return RunBatch(args, [&](TBatchRun& run, platform::Profile& profile, TStopSignals& stop) {
    // The display is opened only for a build: keywords alone never need it.
    std::unique_ptr<QApplication> application = OpenDisplay(argc, argv, platform);
    if (!application) return BuildOnConsole(run, profile, stop);
    QApplication::setApplicationName("Reelsmith");
    return BuildInWindow(run, profile, stop);
  });
}

}  // namespace app
