// The frame list box with 100,000 entries: opening a list file into it, select all, cut, paste,
// and repainting after a page of scrolling, on whatever Qt platform is set (offscreen by
// default). Pending events are processed after every line read, as the window does.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/lbedit.h"
#include "engine/frame_list.h"
#include "engine/list_files.h"
#include "platform/services/services.h"

namespace {

class QtEventServices : public platform::Services {
 public:
  void ShowMessage(const std::string&) override {}
  platform::Answer Ask(const std::string&) override { return platform::Answer::No; }
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  void Beep() override {}
  bool OpenWithDefaultApp(const std::string&) override { return false; }
};

// The caption of the box's window, as the main window's caption is set while a list is read.
class WindowCaption : public platform::StatusText {
 public:
  explicit WindowCaption(QWidget& w) : w_(w) {}
  void SetCaption(const std::string& text) override {
    w_.setWindowTitle(QString::fromStdString(text));
  }
  std::string Caption() const override { return w_.windowTitle().toStdString(); }
  void Repaint() override {}

 private:
  QWidget& w_;
};

double Ms(QElapsedTimer& t) {
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Runs what is pending, so the figures include the repaint a user waits for.
void Settle(controls::TLBEdit& box) {
  QCoreApplication::processEvents();
  box.viewport()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;

  // n empty image files and a list file naming each of them.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("listbox_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    std::ofstream list(dir / "all.lst", std::ios::binary);
    for (int i = 0; i < n; ++i) {
      const fs::path f = dir / ("frame" + std::to_string(i) + ".bmp");
      std::ofstream(f, std::ios::binary).put('x');
      list << f.string() << "\r\n";
    }
  }

  QtEventServices ui;
  platform::ScopedServices scope(ui);
  engine::TFrameList frames;
  frames.Sounds = false;

  QElapsedTimer t;
  t.start();
  controls::TLBEdit box(frames);
  box.BTNBorderWidth = 0;
  box.resize(260, 720);
  box.show();
  WindowCaption caption(box);
  const bool read = engine::OpenListFile((dir / "all.lst").string(), frames, caption);
  Settle(box);
  const double open = Ms(t);
  if (!read || frames.Count() != n) {
    std::fprintf(stderr, "the list file read %d of %d entries\n", frames.Count(), n);
    return 1;
  }

  t.restart();
  box.SelectAllItems();
  Settle(box);
  const double selectAll = Ms(t);

  t.restart();
  box.CutItems();
  Settle(box);
  const double cut = Ms(t);

  t.restart();
  box.PasteItems();
  Settle(box);
  const double paste = Ms(t);
  if (frames.Count() != n || box.SelCount() != n) {
    std::fprintf(stderr, "paste gave %d entries, %d selected\n", frames.Count(), box.SelCount());
    return 1;
  }

  // Page down from the top, repainting each time; the median and the worst of 100 pages.
  box.UnselectAll();
  Settle(box);
  QScrollBar* bar = box.verticalScrollBar();
  bar->setValue(0);
  std::vector<double> pages;
  for (int i = 0; i < 100; ++i) {
    t.restart();
    bar->setValue(bar->value() + bar->pageStep());
    box.viewport()->repaint();
    pages.push_back(Ms(t));
  }
  std::sort(pages.begin(), pages.end());

  std::printf("entries                       %d\n", n);
  std::printf("open list file + show         %8.1f ms   (goal < 1000)\n", open);
  std::printf("select all                    %8.1f ms   (goal < 300)\n", selectAll);
  std::printf("cut all                       %8.1f ms   (goal < 300)\n", cut);
  std::printf("paste all                     %8.1f ms   (goal < 300)\n", paste);
  std::printf("page down + repaint, median   %8.2f ms   (goal < 16)\n", pages[pages.size() / 2]);
  std::printf("page down + repaint, worst    %8.2f ms\n", pages.back());
  fs::remove_all(dir);
  return 0;
}
