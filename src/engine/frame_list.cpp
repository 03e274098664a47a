#include "engine/frame_list.h"

#include <algorithm>

#include "platform/services/services.h"

namespace engine {

template <class Call>
void TFrameList::Tell(Call call) {
  ++telling_;
  // By index: a listener may add another while it hears the change.
  for (size_t i = 0; i < listeners_.size(); ++i)
    if (TFrameListListener* l = listeners_[i]) call(*l);
  if (--telling_ == 0) std::erase(listeners_, nullptr);
}

void TFrameList::SetCount(int index, int32_t value) {
  counts_.Set(index, value);
  Tell([&](TFrameListListener& l) { l.CountsChanged(index, 1); });
}

void TFrameList::AppendFrame(const std::string& name) {
  Append(name);
  counts_.Append(1);
  const int at = counts_.Count() - 1;
  Tell([&](TFrameListListener& l) { l.CountsChanged(at, 1); });
}

void TFrameList::Append(const std::string& name) {
  entries_.push_back(name);
  const int at = Count() - 1;
  Tell([&](TFrameListListener& l) { l.EntriesInserted(at, 1); });
}

void TFrameList::Insert(int index, const std::string& name) {
  if (index < 0 || index >= Count()) return Append(name);
  entries_.insert(entries_.begin() + index, name);
  Tell([&](TFrameListListener& l) { l.EntriesInserted(index, 1); });
}

void TFrameList::Remove(int index) {
  entries_.erase(entries_.begin() + index);
  Tell([&](TFrameListListener& l) { l.EntriesRemoved(index, 1); });
}

void TFrameList::Clear() {
  entries_.clear();
  counts_.Clear();
  Tell([](TFrameListListener& l) { l.Cleared(); });
}

void TFrameList::FillFlipCounts() {
  const int from = counts_.Count();
  while (counts_.Count() < Count()) counts_.Append(1);
  if (const int added = counts_.Count() - from; added > 0)
    Tell([&](TFrameListListener& l) { l.CountsChanged(from, added); });
  if (Sounds) platform::services().Beep();
}

void TFrameList::AddListener(TFrameListListener& listener) {
  listeners_.push_back(&listener);
}

void TFrameList::RemoveListener(TFrameListListener& listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), &listener);
  if (it == listeners_.end()) return;
  if (telling_ > 0) {
    *it = nullptr;  // the loop telling the change still walks this vector
  } else {
    listeners_.erase(it);
  }
}

}  // namespace engine
