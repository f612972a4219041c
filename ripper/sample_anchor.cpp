#include "ripper/sample_anchor.h"

#include <algorithm>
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

int64_t tailPeriod(const FrameSpan& known, int64_t maxPeriod, int64_t minRun) {
  const int64_t n = known.size();
  const uint32_t* f = known.data();
  for (int64_t p = 1; p <= maxPeriod; ++p) {
    const int64_t run = p + minRun;
    if (run > n) break;
    bool periodic = true;
    for (int64_t y = n - 1; y >= n - run + p && periodic; --y) periodic = f[y] == f[y - p];
    if (periodic) return p;
  }
  return 0;
}

int64_t periodicRunStart(const FrameSpan& known, int64_t period) {
  const uint32_t* f = known.data();
  for (int64_t y = known.size() - 1; y >= period; --y)
    if (f[y] != f[y - period]) return known.start + y - period + 1;
  return known.start;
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

}  // namespace qv::ripper
