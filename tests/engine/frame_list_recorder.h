// A frame list listener that writes down each change with what the list holds at that moment.
#pragma once

#include <string>
#include <vector>

#include "engine/frame_list.h"

namespace engine_testing {

class ListRecorder : public engine::TFrameListListener {
 public:
  explicit ListRecorder(const engine::TFrameList& list) : list_(list) {}

  // "+index name" for each inserted entry, "-index xcount", "clear", "#index=value" for each
  // changed count, each followed by " /n" with the list's size when it was told.
  std::vector<std::string> events;

  void EntriesInserted(int index, int count) override {
    for (int i = index; i < index + count; ++i) Add("+" + std::to_string(i) + " " + list_.Entry(i));
  }
  void EntriesRemoved(int index, int count) override {
    Add("-" + std::to_string(index) + " x" + std::to_string(count));
  }
  void Cleared() override { Add("clear"); }
  void CountsChanged(int index, int count) override {
    for (int i = index; i < index + count; ++i)
      Add("#" + std::to_string(i) + "=" + std::to_string(list_.Counts().Get(i)));
  }

 private:
  void Add(std::string e) { events.push_back(e + " /" + std::to_string(list_.Count())); }
  const engine::TFrameList& list_;
};

}  // namespace engine_testing
