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

class TFrameList {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& Entries() const { return entries_; }
  TIntegerList& Counts() { return counts_; }
  const TIntegerList& Counts() const { return counts_; }

  // Appends the name and a count of 1 for it.
  void AppendFrame(const std::string& name);
  // Adds entries without counts; FillFlipCounts must follow before counts are read.
  void Append(const std::string& name) { entries_.push_back(name); }
  // Inserts before index, or appends when index is outside 0..Count()-1.
  void Insert(int index, const std::string& name);
  void Remove(int index);
  void Clear();  // entries and counts
  // Appends counts of 1 until there is one per entry; beeps once when Sounds is on.
  void FillFlipCounts();

  // The "Sounds" option: acknowledge additions with a beep.
  bool Sounds = true;

 private:
  std::vector<std::string> entries_;
  TIntegerList counts_;
};

}  // namespace engine
