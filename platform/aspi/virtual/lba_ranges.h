#pragma once
// A set of LBAs kept as ranges: fault lists name runs of thousands of sectors, and a file
// of a few hundred such runs must not become millions of entries.
#include <cstdint>
#include <iterator>
#include <map>

namespace qv::aspi {

class LbaRanges {
 public:
  // Adds first..last (inclusive); overlapping and adjoining ranges merge.
  void insert(int32_t first, int32_t last) {
    if (last < first) return;
    int64_t lo = first, hi = last;
    auto it = ranges_.upper_bound(first);
    if (it != ranges_.begin()) {
      auto before = std::prev(it);
      if (int64_t(before->second) + 1 >= lo) it = before;
    }
    while (it != ranges_.end() && int64_t(it->first) <= hi + 1) {
      lo = std::min<int64_t>(lo, it->first);
      hi = std::max<int64_t>(hi, it->second);
      it = ranges_.erase(it);
    }
    ranges_.emplace(int32_t(lo), int32_t(hi));
  }
  void insert(int32_t lba) { insert(lba, lba); }
  // 1 when the LBA is in the set, else 0 (as std::set::count).
  int count(int32_t lba) const {
    auto it = ranges_.upper_bound(lba);
    if (it == ranges_.begin()) return 0;
    return lba <= std::prev(it)->second ? 1 : 0;
  }
  // Whether any LBA of first..last (inclusive) is in the set.
  bool overlaps(int32_t first, int32_t last) const {
    auto it = ranges_.upper_bound(last);
    return it != ranges_.begin() && std::prev(it)->second >= first;
  }
  bool empty() const { return ranges_.empty(); }
  void clear() { ranges_.clear(); }
  // The number of LBAs, not of ranges.
  int64_t size() const {
    int64_t n = 0;
    for (const auto& [first, last] : ranges_) n += int64_t(last) - first + 1;
    return n;
  }
  // first -> last, ascending and apart.
  const std::map<int32_t, int32_t>& ranges() const { return ranges_; }
  bool operator==(const LbaRanges&) const = default;

 private:
  std::map<int32_t, int32_t> ranges_;
};

}  // namespace qv::aspi
