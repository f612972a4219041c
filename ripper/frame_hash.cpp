#include "ripper/frame_hash.h"

#include <cstddef>

namespace qv::ripper {

namespace {

// A fixed odd base well inside the field: the inputs are the disc's, not an adversary's.
constexpr uint64_t kBase = 0x1F3D5B79A2C4E681ull % FrameHash::kMod;

uint64_t mulMod(uint64_t a, uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  uint64_t r = uint64_t(p & FrameHash::kMod) + uint64_t(p >> 61);
  if (r >= FrameHash::kMod) r -= FrameHash::kMod;
  return r;
}

uint64_t addMod(uint64_t a, uint64_t b) {
  uint64_t r = a + b;
  if (r >= FrameHash::kMod) r -= FrameHash::kMod;
  return r;
}

// Powers of the base, grown on demand; a reader lives on one thread.
std::vector<uint64_t>& powers() {
  thread_local std::vector<uint64_t> p{1};
  return p;
}

}  // namespace

uint64_t FrameHash::power(int64_t n) {
  std::vector<uint64_t>& p = powers();
  while (int64_t(p.size()) <= n) p.push_back(mulMod(p.back(), kBase));
  return p[size_t(n)];
}

void FrameHash::assign(const uint32_t* frames, int64_t count) {
  prefix_.assign(size_t(count) + 1, 0);
  for (int64_t i = 0; i < count; ++i) prefix_[size_t(i) + 1] = addMod(mulMod(prefix_[size_t(i)], kBase), frames[i]);
}

uint64_t FrameHash::whole(const uint32_t* frames, int64_t count) {
  uint64_t h = 0;
  for (int64_t i = 0; i < count; ++i) h = addMod(mulMod(h, kBase), frames[i]);
  return h;
}

uint64_t FrameHash::of(int64_t from, int64_t to) const {
  if (to <= from) return 0;
  const uint64_t high = mulMod(prefix_[size_t(from)], power(to - from));
  return addMod(prefix_[size_t(to)], kMod - high);
}

uint64_t FrameHash::join(uint64_t a, uint64_t b, int64_t lengthB) { return addMod(mulMod(a, power(lengthB)), b); }

}  // namespace qv::ripper
