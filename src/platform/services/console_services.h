// Services for a run without windows: everything goes to standard error.
#pragma once

#include <cstdio>
#include <string>

#include "platform/services/services.h"

namespace platform {

class ConsoleServices : public Services {
 public:
  // err: where messages go; in: where answers come from (nullptr: nobody can answer).
  explicit ConsoleServices(std::FILE* err = stderr, std::FILE* in = stdin);
  void ShowMessage(const std::string& text) override;
  // Asks on the terminal; without one the answer is Abort, so no job goes on unasked.
  Answer Ask(const std::string& text) override;
  void ProcessMessages() override {}
  void Beep() override;
  bool OpenWithDefaultApp(const std::string& path) override;

 private:
  std::FILE* err_;
  std::FILE* in_;
};

// A status text that prints a line "name: text" (or just the text, without a name) each time
// its text changes.
class ConsoleStatusText : public StatusText {
 public:
  explicit ConsoleStatusText(std::string name = {}, std::FILE* err = stderr);
  void SetCaption(const std::string& text) override;
  std::string Caption() const override { return text_; }
  void Repaint() override {}

 private:
  std::string name_;
  std::string text_;
  std::FILE* err_;
};

// A gauge drawn as a percentage on one updating line, only when err is a terminal.
class ConsoleGauge : public Gauge {
 public:
  explicit ConsoleGauge(std::FILE* err = stderr);
  ~ConsoleGauge() override;
  void SetProgress(int percent) override;
  int Progress() const override { return percent_; }
  void Hide() override;
  void Show() override { visible_ = true; }
  bool Visible() const override { return visible_; }

 private:
  void EndLine();
  std::FILE* err_;
  bool tty_;
  bool lineOpen_ = false;
  bool visible_ = true;
  int percent_ = 0;
};

// Starts `xdg-open path` without a shell and without waiting; false when it cannot start.
bool SpawnDefaultApp(const std::string& path);

// True when an X11 or Wayland display is available to this process.
bool DisplayAvailable();

}  // namespace platform
