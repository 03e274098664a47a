// Services for tests: every call is recorded, answers come from a queue.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/services.h"

namespace platform {

class ScriptedServices : public Services {
 public:
  struct Call {
    std::string kind;  // "message", "ask", "process", "beep", "open"
    std::string text;
  };

  void ShowMessage(const std::string& text) override;
  // Takes the next queued answer; Abort when the queue is empty.
  Answer Ask(const std::string& text) override;
  void ProcessMessages() override;
  void Beep() override;
  bool OpenWithDefaultApp(const std::string& path) override;

  std::deque<Answer> answers;
  bool openResult = true;
  // Runs inside ProcessMessages, so a test can press "Cancel" in the middle of a job.
  std::function<void()> onProcessMessages;

  std::vector<Call> calls;
  std::vector<std::string> Messages() const { return Texts("message"); }
  std::vector<std::string> Opened() const { return Texts("open"); }
  int Count(const std::string& kind) const;

 private:
  std::vector<std::string> Texts(const std::string& kind) const;
};

// A status text that keeps every caption it was given.
class ScriptedStatusText : public StatusText {
 public:
  void SetCaption(const std::string& text) override;
  std::string Caption() const override { return text_; }
  void Repaint() override { ++repaints; }

  std::vector<std::string> history;
  int repaints = 0;

 private:
  std::string text_;
};

class ScriptedGauge : public Gauge {
 public:
  void SetProgress(int percent) override;
  int Progress() const override { return percent_; }
  void Hide() override { visible_ = false; }
  void Show() override { visible_ = true; }
  bool Visible() const override { return visible_; }

  std::vector<int> history;

 private:
  int percent_ = 0;
  bool visible_ = true;
};

}  // namespace platform
