// Services for tests: every call is recorded, answers come from a queue.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/services.h"

namespace platform {

// The thread a test double was made on. The doubles stand for a user interface, which only its
// own thread may touch: a call from any other ends the test run, in every build type.
class MadeOnThread {
 public:
  void Check(const char* what) const;

 private:
  std::thread::id thread_ = std::this_thread::get_id();
};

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
  MadeOnThread thread_;
};

// A status text that keeps every caption it was given.
class ScriptedStatusText : public StatusText {
 public:
  void SetCaption(const std::string& text) override;
  std::string Caption() const override { return text_; }
  void Repaint() override;

  std::vector<std::string> history;
  int repaints = 0;

 private:
  std::string text_;
  MadeOnThread thread_;
};

class ScriptedGauge : public Gauge {
 public:
  void SetProgress(int percent) override;
  int Progress() const override { return percent_; }
  void Hide() override;
  void Show() override;
  bool Visible() const override { return visible_; }

  std::vector<int> history;

 private:
  int percent_ = 0;
  bool visible_ = true;
  MadeOnThread thread_;
};

}  // namespace platform
