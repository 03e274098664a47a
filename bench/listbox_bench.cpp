// The frame list box with 100,000 entries: opening a list file into it, select all, cut, paste,
// and repainting after a page of scrolling, on whatever Qt platform is set (offscreen by
// default). Pending events are processed after every line read, as the window does.
// The window's autosave listens to the list as it does in the window (a record at most once a
// second, written on its own thread); --no-autosave leaves it out for comparison.
// Usage: listbox_bench [ENTRIES] [--no-autosave]
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controls/lbedit.h"
#include "desktop/autosave.h"
#include "desktop/status_widgets.h"
#include "engine/frame_list.h"
#include "engine/list_files.h"
#include "engine/recovery.h"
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

// A caption set on every line, as the window's title was before it held bursts back: on X11
// each title change is a round of property requests, which for 100,000 lines costs seconds.
class EveryLineCaption : public platform::StatusText {
 public:
  explicit EveryLineCaption(QWidget& w) : w_(w) {}
  void SetCaption(const std::string& text) override {
    text_ = text;
    w_.setWindowTitle(QString::fromStdString(text));
  }
  std::string Caption() const override { return text_; }
  void Repaint() override {}

 private:
  QWidget& w_;
  std::string text_;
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
  int n = 100000;
  bool autosave = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-autosave") {
      autosave = false;
    } else {
      n = std::atoi(argv[i]);
    }
  }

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
  const std::string folder = (dir / "state").string() + "/";
  fs::create_directories(folder);
  std::unique_ptr<desktop::TAutosave> saver;
  if (autosave) {
    saver = std::make_unique<desktop::TAutosave>(frames, folder + engine::kRecordFileName, [&] {
      return engine::SnapshotRecord(frames, 15, folder);
    });
  }

  // Opens the list file into a new box, shown; the time to the repainted box.
  auto openList = [&](bool throttled) {
    frames.Clear();
    QElapsedTimer t;
    t.start();
    auto box = std::make_unique<controls::TLBEdit>(frames);
    box->BTNBorderWidth = 0;
    box->resize(260, 720);
    box->show();
    // The window's own caption, which holds bursts back, or one that shows every line.
    desktop::TWindowCaption windowCaption(box.get());
    EveryLineCaption everyLine(*box);
    platform::StatusText& caption =
        throttled ? static_cast<platform::StatusText&>(windowCaption) : everyLine;
    const bool read = engine::OpenListFile((dir / "all.lst").string(), frames, caption);
    caption.Repaint();  // the window shows the last caption as soon as the reading ends
    Settle(*box);
    const double ms = Ms(t);
    if (!read || frames.Count() != n) {
      std::fprintf(stderr, "the list file read %d of %d entries\n", frames.Count(), n);
      std::exit(1);
    }
    return std::make_pair(ms, std::move(box));
  };
  const double openEveryLine = openList(false).first;
  auto [open, owned] = openList(true);
  controls::TLBEdit& box = *owned;
  QElapsedTimer t;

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

  t.restart();
  frames.SortList();
  Settle(box);
  const double sort = Ms(t);

  // What an autosave costs the GUI thread: the list taken as a record (the writing is elsewhere).
  t.restart();
  const engine::TProjectRecord snapshot = engine::SnapshotRecord(frames, 15, folder);
  const double snapshotMs = Ms(t);
  if (static_cast<int>(snapshot.Entries.size()) != n) return 1;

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
  std::printf("open list file + show         %8.1f ms   (goal < 1000; the window's caption)\n",
              open);
  std::printf("  the same, caption every line %8.1f ms\n", openEveryLine);
  std::printf("select all                    %8.1f ms   (goal < 300)\n", selectAll);
  std::printf("cut all                       %8.1f ms   (goal < 300)\n", cut);
  std::printf("paste all                     %8.1f ms   (goal < 300)\n", paste);
  std::printf("page down + repaint, median   %8.2f ms   (goal < 16)\n", pages[pages.size() / 2]);
  std::printf("page down + repaint, worst    %8.2f ms\n", pages.back());
  std::printf("sort list                     %8.1f ms   (goal < 300)\n", sort);
  std::printf("autosave                      %s\n", autosave ? "on" : "off");
  std::printf("  record snapshot (GUI thread) %8.1f ms   (at most once a second)\n", snapshotMs);
  saver.reset();
  fs::remove_all(dir);
  return 0;
}
