// The project: an ordered list of image file names and, beside it, the flip counts. The single
// entry operations leave count i at position i; the block operations (insert, remove, reorder)
// carry each entry's count with it, so that cutting, pasting or sorting never hands the duration
// the user set for one image to another.
#pragma once

#include <cstdint>
#include <functional>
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
  friend class TFrameList;
  std::vector<int32_t> items_;
};

// One entry with the count it carries through the block operations.
struct TFrameEntry {
  std::string Name;
  int32_t Count = 1;
  bool operator==(const TFrameEntry&) const = default;
};

// Hears of every change of a frame list, right after it was made, so that a view can follow
// imports, pastes and list files; a view that must prepare for a change (an item model) also
// hears of it just before, with the same arguments. Each hook is optional, and every operation
// tells each listener once, however many entries it moves.
class TFrameListListener {
 public:
  virtual ~TFrameListListener() = default;
  virtual void EntriesAboutToBeInserted(int /*index*/, int /*count*/) {}
  virtual void EntriesAboutToBeRemoved(int /*index*/, int /*count*/) {}
  virtual void AboutToBeCleared() {}
  virtual void AboutToBeReset() {}
  // count entries now stand from index on; those that stood there moved behind them.
  virtual void EntriesInserted(int /*index*/, int /*count*/) {}
  // count entries from index on were taken out; those behind moved up.
  virtual void EntriesRemoved(int /*index*/, int /*count*/) {}
  // Every entry and every count is gone.
  virtual void Cleared() {}
  // The entries changed in more than one place at once (a reorder, a scattered removal): read
  // them afresh. Their number may have changed.
  virtual void Reset() {}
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

  // Block operations: each entry keeps its count (an entry that had none yet takes 1), and the
  // listeners hear one change per call. Counts left behind the last entry stay behind it.
  TFrameEntry EntryWithCount(int index) const;
  // The block stands before index afterwards, in its order; index is clamped to 0..Count().
  void InsertBlock(int index, const std::vector<TFrameEntry>& block);
  void RemoveBlock(int index, int count);
  // Removes the entries at the given positions (any order; duplicates and positions outside the
  // list are ignored) in one pass.
  void RemoveSet(const std::vector<int>& positions);
  // Afterwards position i holds the entry that stood at order[i]. False (and nothing changes)
  // unless order is a permutation of 0..Count()-1.
  bool Reorder(const std::vector<int>& order);
  // Stable sort by the comparator (a strict weak "less").
  void Sort(const std::function<bool(const std::string&, const std::string&)>& less);
  // "Sort list": ascending, letters compared without regard to case, stable among equals.
  void SortList();
  // "Reverse list": last to first; with fewer than two entries nothing happens.
  void ReverseList();
  // "Reverse selection": the entries at the positions (ascending or not) are gathered into one
  // block in reverse list order, standing where the first of them stood. Returns that position,
  // or -1 (nothing changes) with fewer than two valid positions.
  int ReverseSelection(const std::vector<int>& positions);
  // The ordering of "Sort list": byte-wise with ASCII letters folded to lower case.
  static bool CaselessLess(const std::string& a, const std::string& b);

  // Listeners are not owned and hear changes in the order they were added. One removed while a
  // change is being told hears no more of it.
  void AddListener(TFrameListListener& listener);
  void RemoveListener(TFrameListListener& listener);

  // The "Sounds" option: acknowledge additions with a beep.
  bool Sounds = true;

 private:
  template <class Call>
  void Tell(Call call);
  void PadCounts(int upTo);  // gives entries without a count the count 1, silently

  std::vector<std::string> entries_;
  TIntegerList counts_;
  std::vector<TFrameListListener*> listeners_;  // null where one was removed while telling
  int telling_ = 0;
};

}  // namespace engine
