// The project: an ordered list of image file names and, beside it, the flip counts. Count i
// belongs to position i, not to the name standing there, so reordering or removing entries never
// moves a count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class TIntegerList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  int32_t Get(int index) const { return items_.at(static_cast<size_t>(index)); }
  void Set(int index, int32_t value) { items_.at(static_cast<size_t>(index)) = value; }
  void Append(int32_t value) { items_.push_back(value); }
  void Clear() { items_.clear(); }

 private:
  std::vector<int32_t> items_;
};

// Hears of every change of a frame list, right after it was made, so that a view can follow
// imports, pastes and list files. Each hook is optional.
class TFrameListListener {
 public:
  virtual ~TFrameListListener() = default;
  // count entries now stand from index on; those that stood there moved behind them.
  virtual void EntriesInserted(int /*index*/, int /*count*/) {}
  // count entries from index on were taken out; those behind moved up.
  virtual void EntriesRemoved(int /*index*/, int /*count*/) {}
  // Every entry and every count is gone.
  virtual void Cleared() {}
  // The flip counts from index on, count of them, were set or added.
  virtual void CountsChanged(int /*index*/, int /*count*/) {}
};

class TFrameList {
 public:
  TFrameList() = default;
  // A list's listeners watch that list; a copy would tell them of changes to another.
  TFrameList(const TFrameList&) = delete;
  TFrameList& operator=(const TFrameList&) = delete;

  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& Entries() const { return entries_; }
  const TIntegerList& Counts() const { return counts_; }
  void SetCount(int index, int32_t value);

  // Appends the name and a count of 1 for it.
  void AppendFrame(const std::string& name);
  // Adds entries without counts; FillFlipCounts must follow before counts are read.
  void Append(const std::string& name);
  // Inserts before index, or appends when index is outside 0..Count()-1.
  void Insert(int index, const std::string& name);
  void Remove(int index);
  void Clear();  // entries and counts
  // Appends counts of 1 until there is one per entry; beeps once when Sounds is on.
  void FillFlipCounts();

  // Listeners are not owned and hear changes in the order they were added. One removed while a
  // change is being told hears no more of it.
  void AddListener(TFrameListListener& listener);
  void RemoveListener(TFrameListListener& listener);

  // The "Sounds" option: acknowledge additions with a beep.
  bool Sounds = true;

 private:
  template <class Call>
  void Tell(Call call);

  std::vector<std::string> entries_;
  TIntegerList counts_;
  std::vector<TFrameListListener*> listeners_;  // null where one was removed while telling
  int telling_ = 0;
};

}  // namespace engine
