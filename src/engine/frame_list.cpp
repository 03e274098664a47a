#include "engine/frame_list.h"

#include "platform/services/services.h"

namespace engine {

void TFrameList::AppendFrame(const std::string& name) {
  entries_.push_back(name);
  counts_.Append(1);
}

void TFrameList::Insert(int index, const std::string& name) {
  if (index < 0 || index >= Count()) {
    entries_.push_back(name);
  } else {
    entries_.insert(entries_.begin() + index, name);
  }
}

void TFrameList::Remove(int index) {
  entries_.erase(entries_.begin() + index);
}

void TFrameList::Clear() {
  entries_.clear();
  counts_.Clear();
}

void TFrameList::FillFlipCounts() {
  while (counts_.Count() < Count()) counts_.Append(1);
  if (Sounds) platform::services().Beep();
}

}  // namespace engine
