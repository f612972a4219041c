#include "ripper/sample_anchor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qv::ripper {

void FrameSpan::prepend(const uint32_t* from, int64_t count) {
  if (count <= 0) return;
  if (head_ < size_t(count)) {
    // Room for this and as much again, made once.
    const size_t room = size_t(count) + buf_.size();
    buf_.insert(buf_.begin(), room - head_, 0u);
    head_ = room;
  }
  head_ -= size_t(count);
  std::copy(from, from + count, buf_.begin() + ptrdiff_t(head_));
  start -= count;
}

void FrameSpan::dropBefore(int64_t pos) {
  if (pos <= start) return;
  const int64_t n = std::min(pos - start, size());
  head_ += size_t(n);
  start += n;
  // The room left behind is given back once it outweighs the frames.
  if (head_ > buf_.size() - head_) {
    buf_.erase(buf_.begin(), buf_.begin() + ptrdiff_t(head_));
    head_ = 0;
  }
}

namespace {

bool same(const uint32_t* a, const uint32_t* b, int64_t n) { return std::memcmp(a, b, size_t(n) * 4) == 0; }

// Whether the known frames hold the pattern at `anchor` again anywhere in [from, anchor).
bool recursBefore(const FrameSpan& known, int64_t anchor, int64_t width, int64_t from) {
  const uint32_t* pattern = known.at(anchor);
  for (int64_t q = std::max(from, known.start); q < anchor; ++q)
    if (known[q] == pattern[0] && same(known.at(q), pattern, width)) return true;
  return false;
}

}  // namespace

Placement placeByAnchor(const FrameSpan& known, int64_t anchor, int64_t width, const Reading& r, int64_t maxShift) {
  if (width <= 0 || !known.covers(anchor, anchor + width)) return {PlaceKind::Unprovable, 0};
  const int64_t expected = anchor - r.address;  // the anchor's index in a reading that is not shifted
  // A reading late by more than its lead could start after the pattern's true place.
  if (expected - maxShift < 0) return {PlaceKind::Unprovable, 0};
  const int64_t last = std::min(expected + maxShift, r.count - width);
  if (last < expected - maxShift) return {PlaceKind::Unprovable, 0};
  // A reading that ends before every place an early shift could put the pattern may hold
  // an earlier copy of it and not the pattern: only known frames free of copies rule that out.
  if (expected + maxShift + width > r.count) {
    if (!known.covers(anchor - 2 * maxShift, anchor)) return {PlaceKind::Unprovable, 0};
    if (recursBefore(known, anchor, width, anchor - 2 * maxShift)) return {PlaceKind::Ambiguous, 0};
  }
  const uint32_t* pattern = known.at(anchor);
  int64_t found = -1;
  for (int64_t j = expected - maxShift; j <= last; ++j) {
    if (r.frames[j] != pattern[0] || !same(r.frames + j, pattern, width)) continue;
    if (found >= 0) return {PlaceKind::Ambiguous, 0};
    found = j;
  }
  if (found < 0) return {PlaceKind::Missing, 0};
  const int64_t shift = expected - found;
  // Every frame of the reading that the known frames cover must be theirs: a reading that is
  // no contiguous piece of the disc proves nothing.
  const int64_t from = std::max(known.start, r.address + shift);
  const int64_t to = std::min(known.end(), r.address + shift + r.count);
  if (from < to && !same(r.frames + (from - r.address - shift), known.at(from), to - from))
    return {PlaceKind::Missing, 0};
  return {PlaceKind::Placed, shift};
}

namespace {

// The period (1 to maxPeriod) that repeats the longest way in from one end of the frames
// (looked at up to a few of the longest periods), the shortest such; 0 when none repeats
// for minRun frames. The longest, not the first: a square wave's flat half repeats every
// frame for a while, its period all the way.
template <typename At>
int64_t longestPeriod(int64_t n, int64_t maxPeriod, int64_t minRun, At at) {
  const int64_t cap = 3 * maxPeriod + minRun;
  int64_t best = 0, bestLength = 0;
  for (int64_t p = 1; p <= maxPeriod && p < n; ++p) {
    // The frame a period must still repeat to beat the best so far, tried first: most
    // periods fail there at once, and a square wave's flat half would otherwise be walked
    // for each of them.
    const int64_t need = std::max({minRun, p, bestLength + 1});
    if (need > cap || p + need > n || at(need - 1) != at(need - 1 + p)) continue;
    int64_t length = 0;  // frames from the end that repeat p further in
    while (length < cap && p + length < n && at(length) == at(length + p)) ++length;
    // A run repeats its period whole at least once.
    if (length >= std::max(minRun, p) && length > bestLength) {
      best = p;
      bestLength = length;
      if (length >= cap || p + length >= n) break;
    }
  }
  return best;
}

}  // namespace

int64_t tailPeriod(const FrameSpan& known, int64_t maxPeriod, int64_t minRun) {
  const int64_t n = known.size();
  const uint32_t* f = known.data();
  return longestPeriod(n, maxPeriod, minRun, [&](int64_t k) { return f[n - 1 - k]; });
}

int64_t headPeriod(const FrameSpan& known, int64_t maxPeriod, int64_t minRun) {
  const uint32_t* f = known.data();
  return longestPeriod(known.size(), maxPeriod, minRun, [&](int64_t k) { return f[k]; });
}

int64_t periodicRunStart(const FrameSpan& known, int64_t period) {
  const uint32_t* f = known.data();
  for (int64_t y = known.size() - 1; y >= period; --y)
    if (f[y] != f[y - period]) return known.start + y - period + 1;
  return known.start;
}

int64_t periodicRunEnd(const FrameSpan& known, int64_t period) {
  const uint32_t* f = known.data();
  for (int64_t y = period; y < known.size(); ++y)
    if (f[y] != f[y - period]) return known.start + y;
  return known.end();
}

int64_t periodicPrefix(const Reading& r, int64_t period) {
  for (int64_t i = period; i < r.count; ++i)
    if (r.frames[i] != r.frames[i - period]) return i;
  return r.count;
}

int64_t periodicSuffix(const Reading& r, int64_t period) {
  for (int64_t i = r.count - 1 - period; i >= 0; --i)
    if (r.frames[i] != r.frames[i + period]) return r.count - 1 - i;
  return r.count;
}

Placement placeByOverlap(const FrameSpan& known, const Reading& r, int64_t maxShift) {
  Placement p;
  bool found = false;
  for (int64_t shift = -maxShift; shift <= maxShift; ++shift) {
    const int64_t from = std::max(known.start, r.address + shift);
    const int64_t to = std::min(known.end(), r.address + shift + r.count);
    // A shift that overlaps nothing agrees with anything.
    if (from < to && (r.frames[from - r.address - shift] != known[from] ||
                      !same(r.frames + (from - r.address - shift), known.at(from), to - from)))
      continue;
    if (found) return {PlaceKind::Ambiguous, 0};
    found = true;
    p = {PlaceKind::Placed, shift};
  }
  return p;
}

namespace {

// Whether the pattern at x is an anchor (see findAnchor). Nearest copies first: a tone's copy
// lies a period away, found long before the far end; `copy` carries the distance of the last
// copy found from one call to the next, since along a tone the next pattern has its copy there
// too.
bool uniqueAround(const FrameSpan& known, int64_t x, int64_t width, int64_t reach, int64_t& copy) {
  const uint32_t* f = known.at(x);
  if (std::all_of(f + 1, f + width, [&](uint32_t v) { return v == f[0]; })) return false;
  const int64_t lo = std::max(known.start, x - reach), hi = std::min(known.end(), x + reach + width) - width;
  const auto copyAt = [&](int64_t q) { return q >= lo && q <= hi && known[q] == f[0] && same(known.at(q), f, width); };
  if (copy != 0 && std::abs(copy) <= reach && copyAt(x + copy)) return false;
  for (int64_t d = 1; d <= reach; ++d) {
    if (copyAt(x - d)) return copy = -d, false;
    if (copyAt(x + d)) return copy = d, false;
  }
  return true;
}

}  // namespace

int64_t findAnchor(const FrameSpan& known, int64_t from, int64_t to, int64_t width, int64_t reach) {
  from = std::clamp(from, known.start, known.end() - width);
  to = std::clamp(to, known.start, known.end() - width);
  const int64_t step = to >= from ? 1 : -1;
  int64_t copy = 0;
  for (int64_t x = from;; x += step) {
    if (uniqueAround(known, x, width, reach, copy)) return x;
    if (x == to) return -1;
  }
}

}  // namespace qv::ripper
