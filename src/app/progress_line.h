// The console progress of a batch build on a terminal: one line, rewritten in place with "\r",
// "Frame 3 of 40   7%  pic3.bmp  12.5 fps  File Size: 120KB". Messages (a missing image, a
// palette that could not be added) still go out as lines of their own above it.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/build_settings.h"
#include "platform/services/services.h"

namespace app {

class TProgressLine {
 public:
  // frames: the names of the list file that exist, in order: the frames the build will write.
  TProgressLine(std::vector<std::string> frames, std::FILE* err = stderr, int columns = 0);
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // The seven controls of the build panel, feeding this line.
  engine::TBuildProgress Controls();

  // The frames a list file gives: its lines (read as the build reads them) that name a file.
  static std::vector<std::string> FramesOf(const std::string& listFile);

  // Ends the open line, so that text written by others starts on a line of its own.
  void Break();

 private:
  // One of the build panel's labels; what it does with a text depends on which it is.
  enum class Role { FileName, BuildNumber, Decode, Comment, FileSize, Palette };
  class Label : public platform::StatusText {
   public:
    Label(TProgressLine& line, Role role) : line_(line), role_(role) {}
    void SetCaption(const std::string& text) override;
    std::string Caption() const override { return text_; }
    void Repaint() override {}

   private:
    TProgressLine& line_;
    Role role_;
    std::string text_;
  };
  class Gauge : public platform::Gauge {
   public:
    explicit Gauge(TProgressLine& line) : line_(line) {}
    void SetProgress(int percent) override { percent_ = percent; }
    int Progress() const override { return percent_; }
    void Hide() override;
    void Show() override { visible_ = true; }
    bool Visible() const override { return visible_; }

   private:
    TProgressLine& line_;
    int percent_ = 0;
    bool visible_ = true;
  };

  void Caption(Role role, const std::string& text);
  void Message(const std::string& text);  // a line of its own, above the progress line
  void Draw();

  std::vector<std::string> frames_;
  std::FILE* err_;
  int columns_;
  int frame_ = 0;  // frames written so far
  std::string fileSize_;
  std::string drawnSize_;  // the size the line on screen was drawn with
  std::chrono::steady_clock::time_point start_;
  size_t drawn_ = 0;  // length of the line on screen; 0 when none is open
  Label fileName_{*this, Role::FileName}, buildNumber_{*this, Role::BuildNumber},
      decode_{*this, Role::Decode}, comment_{*this, Role::Comment},
      fileSizeLabel_{*this, Role::FileSize}, palette_{*this, Role::Palette};
  Gauge gauge_{*this};
};

}  // namespace app
