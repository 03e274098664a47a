// The Add Images window's file list on a folder of 10,000 images: the time until its first rows
// are painted, until the listing is complete, and the longest wait between two turns of the
// event loop meanwhile (how long a click would wait). The peer is Qt's own file model behind a
// list view with the same three extensions, doing the same job in the same run.
// Usage: add_images_folder_bench [FILES] [ROUNDS]
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileSystemModel>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controls/file_listbox.h"

namespace {

// Times one listing: when rows were first painted, when it finished, the longest gap between
// turns of the event loop.
class Stopwatch : public QObject {
 public:
  Stopwatch(QAbstractItemView& view) : view_(view) {
    view_.viewport()->installEventFilter(this);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longestGap_ = std::max(longestGap_, now - lastTick_);
      lastTick_ = now;
    });
    tick_.setInterval(0);
  }

  void Start() {
    shown_ = filled_ = -1;
    longestGap_ = 0;
    clock_.start();
    lastTick_ = 0;
    tick_.start();
  }
  void Filled() {
    if (filled_ < 0) filled_ = clock_.nsecsElapsed();
  }
  bool Done() const { return shown_ >= 0 && filled_ >= 0; }
  void Stop() { tick_.stop(); }

  double ShownMs() const { return double(shown_) / 1e6; }
  double FilledMs() const { return double(filled_) / 1e6; }
  double GapMs() const { return double(longestGap_) / 1e6; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && shown_ < 0 && clock_.isValid() &&
        view_.model()->rowCount(view_.rootIndex()) > 0)
      shown_ = clock_.nsecsElapsed();
    return false;
  }

 private:
  QAbstractItemView& view_;
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 shown_ = -1, filled_ = -1, longestGap_ = 0, lastTick_ = 0;
};

struct Round {
  double shown, filled, gap;
};

Round Run(Stopwatch& watch, const std::function<void()>& start) {
  watch.Start();
  start();
  QElapsedTimer limit;
  limit.start();
  while (!watch.Done() && limit.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  watch.Stop();
  return {watch.ShownMs(), watch.FilledMs(), watch.GapMs()};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Worst(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

void Print(const char* what, const std::vector<Round>& rounds) {
  std::vector<double> shown, filled, gap;
  for (const Round& r : rounds) {
    shown.push_back(r.shown);
    filled.push_back(r.filled);
    gap.push_back(r.gap);
  }
  std::printf(
      "%-28s shown %7.1f ms (worst %7.1f)  filled %7.1f ms (worst %7.1f)  "
      "longest gap %6.1f ms (worst %6.1f)\n",
      what, Median(shown), Worst(shown), Median(filled), Worst(filled), Median(gap), Worst(gap));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;

  // n small image files of the three kinds, and a few others the mask leaves out.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("add_images_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const char* kinds[] = {".bmp", ".JPG", ".tga", ".bmp"};
  for (int i = 0; i < n; ++i)
    std::ofstream(dir / ("image " + std::to_string(i) + kinds[i % 4]), std::ios::binary).put('x');
  for (int i = 0; i < n / 100; ++i) std::ofstream(dir / ("notes" + std::to_string(i) + ".txt"));
  const QString folder = QString::fromStdString(dir.string());
  const QString other = QString::fromStdString(fs::temp_directory_path().string());
  std::printf("folder of %d images (+%d others), %d rounds, platform %s\n", n, n / 100, rounds,
              qPrintable(QGuiApplication::platformName()));

  std::vector<Round> ours, peer;
  int ourCount = 0, peerCount = 0;
  {
    controls::TMRFileListBox list;
    list.resize(255, 400);
    list.show();
    QCoreApplication::processEvents();
    list.SetMask("*.BMP;*.JPG;*.TGA");
    Stopwatch watch(list);
    QObject::connect(&list, &controls::TMRFileListBox::Filled, [&] { watch.Filled(); });
    for (int r = 0; r < rounds; ++r) {
      list.SetDirectory(other);  // away first, so each round lists the folder anew
      while (list.Filling()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      ours.push_back(Run(watch, [&] { list.SetDirectory(folder); }));
      ourCount = list.Count();
    }
  }
  {
    // Qt's file model is made anew each round: it caches what it has read.
    for (int r = 0; r < rounds; ++r) {
      QFileSystemModel model;
      model.setFilter(QDir::Files | QDir::Hidden);
      model.setNameFilters({"*.bmp", "*.jpg", "*.tga", "*.BMP", "*.JPG", "*.TGA"});
      model.setNameFilterDisables(false);
      QListView view;
      view.setUniformItemSizes(true);
      view.setModel(&model);
      view.resize(255, 400);
      view.show();
      QCoreApplication::processEvents();
      Stopwatch watch(view);
      QObject::connect(&model, &QFileSystemModel::directoryLoaded, [&] {
        // Loaded, then sorted on the next turn; count once the rows are all there.
        QTimer::singleShot(0, [&] { watch.Filled(); });
      });
      peer.push_back(Run(watch, [&] { view.setRootIndex(model.setRootPath(folder)); }));
      peerCount = model.rowCount(view.rootIndex());
    }
  }
  Print("TMRFileListBox", ours);
  Print("QFileSystemModel + QListView", peer);
  std::vector<double> a, b;
  for (const Round& r : ours) a.push_back(r.shown);
  for (const Round& r : peer) b.push_back(r.shown);
  std::printf("rows listed: %d (peer %d); shown ratio ours / peer: %.2f; goal shown < 500 ms: %s\n",
              ourCount, peerCount, Median(a) / Median(b), Worst(a) < 500 ? "met" : "MISSED");
  fs::remove_all(dir);
  return ourCount == n && Worst(a) < 500 ? 0 : 1;
}
