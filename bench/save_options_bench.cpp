// The compression options dialog, from the call that makes it to its first paint, over a shown
// owner window, for one video stream. Prints one line of figures:
//   save_options_bench cold   the first dialog probes the codecs itself
//   save_options_bench warm   the probe started at start-up (as window mode does) and finished
// Each further opening in the same process is timed too (the catalogue is then known).
// With GRAB=file.png the first dialog is saved as a picture.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <vector>

#include "desktop/save_options_dialog.h"
#include "desktop/window.h"

namespace {

// Notes the first paint of each options dialog and closes it from the event loop.
class PaintWatch : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint || painted_) return false;
    auto* dialog = qobject_cast<desktop::TSaveOptionsWnd*>(object);
    if (!dialog) return false;
    painted_ = true;
    ms_ = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    QTimer::singleShot(0, dialog, [dialog] {
      if (const QByteArray grab = qgetenv("GRAB"); !grab.isEmpty() && !grabbed_) {
        grabbed_ = true;
        dialog->grab().save(QString::fromLocal8Bit(grab));
      }
      dialog->reject();
    });
    return false;
  }
  void Start() {
    painted_ = false;
    clock_.start();
  }
  double Ms() const { return ms_; }

 private:
  QElapsedTimer clock_;
  bool painted_ = false;
  double ms_ = 0;
  static inline bool grabbed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool warm = argc > 1 && std::strcmp(argv[1], "warm") == 0;
  const int openings = 5;

  double probeMs = -1;
  if (warm) {
    QElapsedTimer probe;
    probe.start();
    desktop::PrepareCompressorCatalogue();
    QThreadPool::globalInstance()->waitForDone();
    probeMs = static_cast<double>(probe.nsecsElapsed()) / 1e6;
  }

  QWidget owner;
  owner.resize(640, 480);
  owner.show();
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QApplication::processEvents();

  QTemporaryDir dir;
  platform::AviFileRef file;
  platform::AVIFileOpen(file.put(), QDir(dir.path()).filePath("x.avi").toStdString(),
                        platform::OF_WRITE | platform::OF_CREATE);
  platform::AVISTREAMINFO info;
  info.fccType = platform::streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = 24;
  info.rcFrame = platform::RECT{0, 0, 1280, 720};
  platform::AviStreamRef stream;
  if (!file || platform::AVIFileCreateStream(file.get(), stream.put(), &info) != 0) {
    std::fprintf(stderr, "no stream to ask for\n");
    return 1;
  }
  platform::PAVISTREAM streams[1] = {stream.get()};
  platform::AVICOMPRESSOPTIONS record;
  record.fccType = platform::streamtypeVIDEO;
  record.dwQuality = 7500;
  platform::AVICOMPRESSOPTIONS* records[1] = {&record};

  PaintWatch watch;
  app.installEventFilter(&watch);
  desktop::TQtSaveOptionsDialog dialog;
  platform::Window window(&owner);
  std::vector<double> ms;
  for (int i = 0; i < openings; ++i) {
    watch.Start();
    dialog.Choose(&window, 0, 1, streams, records);
    ms.push_back(watch.Ms());
  }
  std::printf("mode=%s probe_ms=%.1f first_ms=%.1f second_ms=%.1f", warm ? "warm" : "cold", probeMs,
              ms[0], ms[1]);
  std::printf(" later_ms=");
  for (size_t i = 2; i < ms.size(); ++i) std::printf("%s%.1f", i > 2 ? "," : "", ms[i]);
  std::printf(" compressors=%d\n", desktop::CompressorCatalogue().Count);
  return 0;
}
