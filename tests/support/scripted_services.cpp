/*
 * Records what the code under test asks of its user interface. The acting methods first check the
 * thread and then log the call or store the new value, so a test can read the whole sequence
 * afterwards. A call from another thread ends the run before anything is recorded. Count and Texts
 * only read the log and check no thread.
 */
#include "support/scripted_services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

void MadeOnThread::Check(const char* what) const {
  if (thread_ == std::this_thread::get_id()) return;
  // stderr is unbuffered, so the message is out before abort, which need not flush streams.
  std::fprintf(stderr, "test double: %s called from a thread that did not make it\n", what);
  std::abort();
}

void ScriptedServices::ShowMessage(const std::string& text) {
  thread_.Check("ShowMessage");
  calls.push_back({"message", text});
}

Answer ScriptedServices::Ask(const std::string& text) {
  thread_.Check("Ask");
  calls.push_back({"ask", text});
  if (answers.empty()) return Answer::Abort;
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

void ScriptedServices::ProcessMessages() {
  thread_.Check("ProcessMessages");
  calls.push_back({"process", {}});
  // The call is logged before the hook runs, so calls the hook makes come after it. Calling an
  // unset std::function would throw.
  if (onProcessMessages) onProcessMessages();
}

void ScriptedServices::Beep() {
  thread_.Check("Beep");
  calls.push_back({"beep", {}});
}

bool ScriptedServices::OpenWithDefaultApp(const std::string& path) {
  thread_.Check("OpenWithDefaultApp");
  calls.push_back({"open", path});
  return openResult;
}

int ScriptedServices::Count(const std::string& kind) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == kind; }));
}

std::vector<std::string> ScriptedServices::Texts(const std::string& kind) const {
  std::vector<std::string> out;
  for (const Call& c : calls)
    if (c.kind == kind) out.push_back(c.text);
  return out;
}

void ScriptedStatusText::SetCaption(const std::string& text) {
  thread_.Check("SetCaption");
  text_ = text;
  history.push_back(text);
}

void ScriptedStatusText::Repaint() {
  thread_.Check("Repaint");
  ++repaints;
}

void ScriptedGauge::SetProgress(int percent) {
  thread_.Check("SetProgress");
  percent_ = percent;
  history.push_back(percent);
}

void ScriptedGauge::Hide() {
  thread_.Check("Hide");
  visible_ = false;
}

void ScriptedGauge::Show() {
  thread_.Check("Show");
  visible_ = true;
}

}  // namespace platform
