// Times showing one large JPEG in the preview, from the call to the painted panel, with large
// pictures shown as they are and fitted to the preview, against Qt's own JPEG reader drawing
// the same file. Usage: preview_bench FILE.JPG [ROUNDS]
#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/allocator.h"
#include "image/dib_object.h"
#include "platform/services/services.h"
#include "ui/picture_scaling.h"
#include "ui/preview.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <typename Job>
double Median(int rounds, Job job) {
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    job();
    t.push_back(Ms(Clock::now() - start));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

class OneEntry : public ui::TPreviewHost {
 public:
  explicit OneEntry(std::string file) : file_(std::move(file)) {}
  int EntryCount() const override { return 1; }
  int CurrentEntry() const override { return 0; }
  std::string EntryName(int) const override { return file_; }
  int32_t FlipCount(int) const override { return 1; }
  void ShowFlipCount(int32_t) override {}
  void SetFrameLabel(const std::string&) override {}

 private:
  std::string file_;
};

// The peer: Qt's reader into an image, drawn on a widget of the same size.
class QtView : public QWidget {
 public:
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, image);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // As the window program starts, unless the run compares without it.
  if (qEnvironmentVariableIsEmpty("PREVIEW_BENCH_DEFAULT_MALLOC")) {
    desktop::KeepPictureBuffersForReuse();
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.JPG [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

  image::TTempFiles temps;
  image::TJPEGSettings jpeg;
  image::TRandom random;
  const image::TImageContext context{temps, jpeg, random};
  image::TDIBObject display(context);
  OneEntry host(file);
  ui::TPreview preview(display, host);
  preview.resize(497, 450);  // beside the list in a window of the default size
  preview.show();
  QApplication::processEvents();

  // Each round starts from an empty preview, as when stepping from a picture of another size.
  const auto show = [&] {
    preview.ClearPreview();
    QApplication::processEvents();
    const auto start = Clock::now();
    preview.ShowPreview();
    QApplication::processEvents();  // the paint the call asked for
    return Clock::now() - start;
  };
  const auto timed = [&](const char* what) {
    show();  // warm-up
    if (!preview.HoldsImage()) {
      std::fprintf(stderr, "%s: %s\n", what, preview.NumberLabel()->Caption().c_str());
      std::exit(1);
    }
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) t.push_back(Ms(show()));
    std::sort(t.begin(), t.end());
    std::printf("%-44s %8.1f  (best %.1f)\n", what, t[t.size() / 2], t.front());
  };

  std::printf("%s, %d rounds, median ms from the call to the painted preview\n", file.c_str(),
              rounds);
  timed("ShowPreview, 256 colours (default decoding)");
  const int width = display.WorkBitmap.Width(), height = display.WorkBitmap.Height();
  preview.SetFitLargeImages(true);
  timed("ShowPreview, 256 colours, fitted");
  preview.SetFitLargeImages(false);
  jpeg.JPEGDecodeSettings.Quantize = false;
  timed("ShowPreview, true colour");
  preview.SetFitLargeImages(true);
  timed("ShowPreview, true colour, fitted");

  // Where the time goes: the load alone.
  const double load = Median(rounds, [&] { display.LoadAndDraw(file); });
  std::printf("%-44s %8.1f\n", "  of which LoadAndDraw, true colour", load);
  const platform::Bitmap& surface = display.WorkBitmap;
  const QImage shown(surface.Row(0), surface.Width(), surface.Height(),
                     static_cast<qsizetype>(surface.RowBytes()), QImage::Format_BGR888);
  const QSize fitted = ui::FittedPictureSize(preview.PaintBox()->size(), shown.size());
  const double scale = Median(rounds, [&] { ui::ScaleDownSmooth(shown, fitted); });
  std::printf("%-44s %8.1f\n", "  and the fitting alone", scale);

  QtView peer;
  peer.resize(preview.size());
  peer.show();
  QApplication::processEvents();
  const double qt = Median(rounds, [&] {
    peer.image = QImageReader(QString::fromStdString(file)).read();
    peer.repaint();
  });
  std::printf("%-44s %8.1f\n", "peer: QImageReader + paint", qt);
  std::printf("picture %dx%d\n", width, height);
  return 0;
}
