#include "support/scripted_services.h"

#include <algorithm>

namespace platform {

void ScriptedServices::ShowMessage(const std::string& text) {
  calls.push_back({"message", text});
}

Answer ScriptedServices::Ask(const std::string& text) {
  calls.push_back({"ask", text});
  if (answers.empty()) return Answer::Abort;
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

void ScriptedServices::ProcessMessages() {
  calls.push_back({"process", {}});
  if (onProcessMessages) onProcessMessages();
}

void ScriptedServices::Beep() {
  calls.push_back({"beep", {}});
}

bool ScriptedServices::OpenWithDefaultApp(const std::string& path) {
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
  text_ = text;
  history.push_back(text);
}

void ScriptedGauge::SetProgress(int percent) {
  percent_ = percent;
  history.push_back(percent);
}

}  // namespace platform
