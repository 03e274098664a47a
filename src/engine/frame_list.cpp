/*
 * Keeps image names and flip counts in two parallel vectors and tells listeners about changes to
 * them. A change to the entries is told twice, before and after the vectors are altered, so a
 * listener can see the old state and then the new one. There may be fewer or more counts than
 * entries, so the block operations pad or clip before they touch the counts. Sorting and reversing
 * only work out a permutation and leave the moving to Reorder.
 */
#include "engine/frame_list.h"

#include <algorithm>

#include "platform/services/services.h"

namespace engine {

// telling_ counts nested calls, since a listener may change the list from inside a hook. While it
// is above 0, a removed listener leaves a null in its slot, so positions do not shift under a
// running loop; the outermost call sweeps the nulls out.
template <class Call>
void TFrameList::Tell(Call call) {
  ++telling_;
  // By index: a listener may add another while it hears the change.
  for (size_t i = 0; i < listeners_.size(); ++i)
    if (TFrameListListener* l = listeners_[i]) call(*l);
  if (--telling_ == 0) std::erase(listeners_, nullptr);
}

void TFrameList::SetCount(int index, int32_t value) {
  // Throws std::out_of_range when the index has no count yet, and then no listener is told.
  counts_.Set(index, value);
  Tell([&](TFrameListListener& l) { l.CountsChanged(index, 1); });
}

void TFrameList::PadCounts(int upTo) {
  // Only grows the counts; those already set, even past upTo, stay as they are.
  if (counts_.Count() < upTo) counts_.items_.resize(static_cast<size_t>(upTo), 1);
}

void TFrameList::AppendFrame(const std::string& name) {
  Append(name);
  counts_.Append(1);
  // Taken from the counts, not from the entries; the two positions agree while every entry has a
  // count.
  const int at = counts_.Count() - 1;
  Tell([&](TFrameListListener& l) { l.CountsChanged(at, 1); });
}

void TFrameList::Append(const std::string& name) {
  const int at = Count();
  Tell([&](TFrameListListener& l) { l.EntriesAboutToBeInserted(at, 1); });
  entries_.push_back(name);
  Tell([&](TFrameListListener& l) { l.EntriesInserted(at, 1); });
}

void TFrameList::Insert(int index, const std::string& name) {
  // Count() itself also lands here, and Append then tells the listeners the real position.
  if (index < 0 || index >= Count()) return Append(name);
  Tell([&](TFrameListListener& l) { l.EntriesAboutToBeInserted(index, 1); });
  entries_.insert(entries_.begin() + index, name);
  Tell([&](TFrameListListener& l) { l.EntriesInserted(index, 1); });
}

void TFrameList::Remove(int index) {
  // The index must lie in 0..Count()-1, as it is told and used unchecked.
  Tell([&](TFrameListListener& l) { l.EntriesAboutToBeRemoved(index, 1); });
  entries_.erase(entries_.begin() + index);
  Tell([&](TFrameListListener& l) { l.EntriesRemoved(index, 1); });
}

void TFrameList::Clear() {
  Tell([](TFrameListListener& l) { l.AboutToBeCleared(); });
  entries_.clear();
  counts_.Clear();
  Tell([](TFrameListListener& l) { l.Cleared(); });
}

void TFrameList::FillFlipCounts() {
  // Remembered so that one call covers the whole range: 5 entries with 2 counts give
  // CountsChanged(2, 3).
  const int from = counts_.Count();
  while (counts_.Count() < Count()) counts_.Append(1);
  if (const int added = counts_.Count() - from; added > 0)
    Tell([&](TFrameListListener& l) { l.CountsChanged(from, added); });
  if (Sounds) platform::services().Beep();
}

TFrameEntry TFrameList::EntryWithCount(int index) const {
  // Entry throws for an index outside the list, so the fallback to 1 only serves entries without a
  // count.
  const std::string& name = Entry(index);
  return {name, index < counts_.Count() ? counts_.Get(index) : 1};
}

void TFrameList::InsertBlock(int index, const std::vector<TFrameEntry>& block) {
  if (block.empty()) return;
  // Clamped before anyone is told, so both hooks name the position really used: with 5 entries, 9
  // becomes 5.
  index = std::clamp(index, 0, Count());
  const int k = static_cast<int>(block.size());
  Tell([&](TFrameListListener& l) { l.EntriesAboutToBeInserted(index, k); });
  // Counts of the entries in front of the block must exist for the block's counts to land at
  // their positions; the entries behind keep theirs (or their lack of one).
  PadCounts(index);
  std::vector<std::string> names;
  std::vector<int32_t> counts;
  names.reserve(block.size());
  counts.reserve(block.size());
  for (const TFrameEntry& e : block) {
    names.push_back(e.Name);
    counts.push_back(e.Count);
  }
  entries_.insert(entries_.begin() + index, std::make_move_iterator(names.begin()),
                  std::make_move_iterator(names.end()));
  // The padding guarantees that this position exists. With 5 entries, 2 counts and a block of 2 at
  // index 3, the counts grow to 3 and then to 5.
  counts_.items_.insert(counts_.items_.begin() + index, counts.begin(), counts.end());
  Tell([&](TFrameListListener& l) { l.EntriesInserted(index, k); });
}

void TFrameList::RemoveBlock(int index, int count) {
  // Both ends are clamped, so a range reaching outside shrinks: index -2 with count 3 removes
  // entry 0 alone.
  const int from = std::clamp(index, 0, Count());
  const int to = std::clamp(index + count, from, Count());
  if (from == to) return;
  Tell([&](TFrameListListener& l) { l.EntriesAboutToBeRemoved(from, to - from); });
  entries_.erase(entries_.begin() + from, entries_.begin() + to);
  // The range may reach past the last count, or lie wholly behind it, in which case no count is
  // erased.
  const int countsTo = std::min(to, counts_.Count());
  if (from < countsTo)
    counts_.items_.erase(counts_.items_.begin() + from, counts_.items_.begin() + countsTo);
  Tell([&](TFrameListListener& l) { l.EntriesRemoved(from, to - from); });
}

void TFrameList::RemoveSet(const std::vector<int>& positions) {
  const int n = Count();
  std::vector<char> gone(static_cast<size_t>(n), 0);
  int first = n, last = -1, removed = 0;
  for (int p : positions) {
    // Skipping repeats keeps removed exact, which the test for one unbroken run below relies on.
    if (p < 0 || p >= n || gone[static_cast<size_t>(p)]) continue;
    gone[static_cast<size_t>(p)] = 1;
    first = std::min(first, p);
    last = std::max(last, p);
    ++removed;
  }
  if (removed == 0) return;
  // Positions 4, 2, 3 span 4 - 2 + 1 = 3 places for 3 entries, so listeners hear a plain removal
  // instead of a reset.
  if (last - first + 1 == removed) return RemoveBlock(first, removed);
  Tell([](TFrameListListener& l) { l.AboutToBeReset(); });
  // One pass: keep what stays, in order, with its count.
  const int withCounts = std::min(n, counts_.Count());
  // Entries before first stay put. The write positions never overtake i, so the list can be
  // compacted in place: removing 1 and 4 of 6 moves 2, 3, 5 to 1, 2, 3.
  size_t out = static_cast<size_t>(first);
  size_t countOut = static_cast<size_t>(first);
  for (size_t i = static_cast<size_t>(first); i < static_cast<size_t>(n); ++i) {
    if (gone[i]) continue;
    if (i < static_cast<size_t>(withCounts)) counts_.items_[countOut++] = counts_.items_[i];
    entries_[out++] = std::move(entries_[i]);
  }
  entries_.resize(out);
  if (first < withCounts) {
    // Counts behind the last entry follow the kept ones.
    const auto tail = counts_.items_.begin() + withCounts;
    // The inner move slides those counts down and returns their new end; what is left from there
    // on is surplus.
    counts_.items_.erase(
        std::move(tail, counts_.items_.end(), counts_.items_.begin() + static_cast<long>(countOut)),
        counts_.items_.end());
  }
  Tell([](TFrameListListener& l) { l.Reset(); });
}

bool TFrameList::Reorder(const std::vector<int>& order) {
  const int n = Count();
  if (static_cast<int>(order.size()) != n) return false;
  std::vector<char> seen(static_cast<size_t>(n), 0);
  // n distinct values within 0..n-1 make a permutation. Checking this before anything is told or
  // moved leaves the list intact on false, and ensures that each name is moved from just once.
  for (int p : order) {
    if (p < 0 || p >= n || seen[static_cast<size_t>(p)]) return false;
    seen[static_cast<size_t>(p)] = 1;
  }
  if (n == 0) return true;
  Tell([](TFrameListListener& l) { l.AboutToBeReset(); });
  // Every entry needs a count here, because the loop reads one for each.
  PadCounts(n);
  std::vector<std::string> names(static_cast<size_t>(n));
  std::vector<int32_t> counts(static_cast<size_t>(n));
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    const auto from = static_cast<size_t>(order[i]);
    names[i] = std::move(entries_[from]);
    counts[i] = counts_.items_[from];
  }
  entries_ = std::move(names);
  // Copied over the front rather than assigned, so counts behind the last entry survive.
  std::copy(counts.begin(), counts.end(), counts_.items_.begin());
  Tell([](TFrameListListener& l) { l.Reset(); });
  return true;
}

void TFrameList::Sort(const std::function<bool(const std::string&, const std::string&)>& less) {
  std::vector<int> order(static_cast<size_t>(Count()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Positions are sorted instead of names, so Reorder can carry the counts along: names c, a, b
  // give the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return less(entries_[static_cast<size_t>(a)], entries_[static_cast<size_t>(b)]);
  });
  Reorder(order);
}

bool TFrameList::CaselessLess(const std::string& a, const std::string& b) {
  auto fold = [](char c) {
    // Compared as unsigned, bytes from 128 up sort behind ASCII; where char is signed they would
    // otherwise come first.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return fold(x) < fold(y); });
}

void TFrameList::SortList() {
  Sort(CaselessLess);
}

void TFrameList::ReverseList() {
  const int n = Count();
  if (n < 2) return;
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = n - 1 - i;
  Reorder(order);
}

int TFrameList::ReverseSelection(const std::vector<int>& positions) {
  const int n = Count();
  std::vector<char> picked(static_cast<size_t>(n), 0);
  int k = 0;
  for (int p : positions) {
    if (p < 0 || p >= n || picked[static_cast<size_t>(p)]) continue;
    picked[static_cast<size_t>(p)] = 1;
    ++k;
  }
  if (k < 2) return -1;
  // The rest keep their order; the picked ones, last first, stand where the first one stood.
  std::vector<int> rest, block;
  rest.reserve(static_cast<size_t>(n - k));
  block.reserve(static_cast<size_t>(k));
  for (int i = n - 1; i >= 0; --i)
    if (picked[static_cast<size_t>(i)]) block.push_back(i);
  for (int i = 0; i < n; ++i)
    if (!picked[static_cast<size_t>(i)]) rest.push_back(i);
  // block runs downwards, so its last element is the first picked position. No picked entry stands
  // before it, so the first f elements of rest are 0..f-1. Picking 1 and 3 of 5 gives block 3, 1,
  // rest 0, 2, 4 and order 0, 3, 1, 2, 4.
  const int f = block.back();
  std::vector<int> order(rest.begin(), rest.begin() + f);
  order.insert(order.end(), block.begin(), block.end());
  order.insert(order.end(), rest.begin() + f, rest.end());
  Reorder(order);
  return f;
}

void TFrameList::AddListener(TFrameListListener& listener) {
  // Duplicates are not filtered: a listener added twice is told twice, and RemoveListener takes
  // out one registration per call.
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
