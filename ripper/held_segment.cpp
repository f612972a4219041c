#include "ripper/held_segment.h"

#include <algorithm>
#include <unordered_map>

namespace qv::ripper {

namespace {

constexpr int64_t kPlaces = 2 * HeldSegment::kSpread + 1;
// The longest period of a run: patterns that repeat within the search of a read's place
// (twice the shift) place nothing.
constexpr int64_t kRunPeriod = 2 * HeldSegment::kSpread;
constexpr int64_t kRunFrames = 64;  // a run repeats its period at least this long

}  // namespace

HeldSegment::HeldSegment(const Reading& opening, SegmentContext context)
    : ctx_(std::move(context)), rel_(opening.address, std::vector<uint32_t>(opening.frames, opening.frames + opening.count)) {
  refresh();
}

void HeldSegment::setTail(int64_t period, int64_t end, bool toDiscEnd) {
  tailPeriod_ = period;
  tailEnd_ = std::max(end, rel_.end());
  tailToDiscEnd_ = toDiscEnd;
}

void HeldSegment::findContent() {
  // The frames it starts with that go on the run before it; where nothing is known before
  // it, any run it starts with.
  int64_t head = rel_.start;
  if (ctx_.known && ctx_.runPeriod > 0 && ctx_.before.size() >= ctx_.runPeriod) {
    const int64_t q = ctx_.runPeriod, base = ctx_.before.end() - q;
    const int64_t check = std::min(rel_.size(), q + kRunFrames);
    for (int64_t j = 0; j < q && head == rel_.start; ++j) {
      bool same = check > 0;
      for (int64_t i = 0; i < check && same; ++i) same = rel_[rel_.start + i] == ctx_.before[base + (j + i) % q];
      if (same) head = periodicRunEnd(rel_, q);
    }
  } else if (!ctx_.known) {
    if (const int64_t q = headPeriod(rel_, kRunPeriod, kRunFrames)) head = periodicRunEnd(rel_, q);
  }
  const int64_t tail = tailPeriod_ > 0 ? tailPeriod_ : ripper::tailPeriod(rel_, kRunPeriod, kRunFrames);
  const int64_t tailStart = tail > 0 ? periodicRunStart(rel_, tail) : rel_.end();
  contentStart_ = head;
  contentEnd_ = std::max(head, tailStart);
  // All of it goes on the run before it: nothing in it tells places apart but that run.
  boundary_ = head < rel_.end();
}

void HeldSegment::buildContext() {
  ctxFrames_.clear();
  ctxStart_ = ctxKnownEnd_ = 0;
  if (!ctx_.known) {
    ctxHash_.assign(nullptr, 0);
    return;
  }
  const FrameSpan& b = ctx_.before;
  ctxStart_ = b.start;
  ctxKnownEnd_ = b.end();
  ctxFrames_.assign(b.data(), b.data() + b.size());
  // The run goes on up to wherever the segment starts: as far as its latest place.
  const int64_t until = rel_.start + kSpread + 1;
  if (ctx_.runPeriod > 0 && int64_t(ctxFrames_.size()) >= ctx_.runPeriod)
    while (ctxStart_ + int64_t(ctxFrames_.size()) < until)
      ctxFrames_.push_back(ctxFrames_[ctxFrames_.size() - size_t(ctx_.runPeriod)]);
  ctxHash_.assign(ctxFrames_.data(), int64_t(ctxFrames_.size()));
}

void HeldSegment::refresh() {
  findContent();
  buildContext();
  relFrames_.assign(rel_.data(), rel_.data() + rel_.size());
  if (tailPeriod_ > 0 && int64_t(relFrames_.size()) >= tailPeriod_) {
    // The run it ends in is taken to go on: as far as any place speaks of the segment's
    // samples (places it leaves alike are alike), and to the disc's end where it was taken
    // to reach it. Judging and settling go only as far as it was proven.
    int64_t until = std::max(tailEnd_, rel_.end() + 2 * kSpread + 1);
    if (tailToDiscEnd_) until = std::max(until, ctx_.discEnd + kSpread + 1);
    while (rel_.start + int64_t(relFrames_.size()) < until)
      relFrames_.push_back(relFrames_[relFrames_.size() - size_t(tailPeriod_)]);
  }
  relHash_.assign(relFrames_.data(), int64_t(relFrames_.size()));

  // Places the settled samples and the disc's edges allow: where the segment overlaps
  // settled samples it must show them, and beyond the disc's edges it must be silence.
  std::vector<int64_t> nonzero(relFrames_.size() + 1, 0);
  for (size_t i = 0; i < relFrames_.size(); ++i) nonzero[i + 1] = nonzero[i] + (relFrames_[i] != 0);
  const int64_t relEnd = rel_.start + int64_t(relFrames_.size());
  // Samples read or proven, not the run taken to go on to the disc's end.
  const int64_t shownEnd = std::min(relEnd, std::max(rel_.end(), tailPeriod_ > 0 ? tailEnd_ : rel_.end()));
  const auto silent = [&](int64_t from, int64_t to) {  // frames of the segment's own frame
    from = std::max(from, rel_.start);
    to = std::min(to, shownEnd);
    return from >= to || nonzero[size_t(to - rel_.start)] == nonzero[size_t(from - rel_.start)];
  };
  alive_.assign(size_t(kPlaces), 0);
  for (int64_t place = -kSpread; place <= kSpread; ++place) {
    bool ok = silent(rel_.start, -place) && silent(ctx_.discEnd - place, shownEnd);
    if (ok && ctx_.known) {
      const int64_t from = std::max(rel_.start + place, ctxStart_), to = std::min(ctxKnownEnd_, relEnd + place);
      if (from < to)
        ok = ctxHash_.of(from - ctxStart_, to - ctxStart_) == relHash_.of(from - place - rel_.start, to - place - rel_.start);
    }
    alive_[size_t(place + kSpread)] = ok;
  }

  // Groups: places that say the same over every frame any of them speaks of.
  const int64_t from = ctx_.known ? std::max(ctxStart_, rel_.start - kSpread) : rel_.start + kSpread;
  const int64_t to = std::min(relEnd - kSpread, ctx_.discEnd);
  group_.assign(size_t(kPlaces), -1);
  std::unordered_map<uint64_t, int> ids;
  groups_ = 0;
  int unique = 0;
  for (int64_t place = -kSpread; place <= kSpread; ++place) {
    if (!alive(place)) continue;
    const std::optional<uint64_t> h = from < to ? hashOf(place, from, to) : std::nullopt;
    int id;
    if (!h) {
      id = 1000000 + unique++;
    } else {
      const auto [it, added] = ids.emplace(*h, int(ids.size()));
      id = it->second;
    }
    group_[size_t(place + kSpread)] = id;
  }
  std::vector<int> seen;
  for (int g : group_)
    if (g >= 0 && std::find(seen.begin(), seen.end(), g) == seen.end()) seen.push_back(g);
  groups_ = int(seen.size());
  votes_.clear();
  counted_ = 0;
}

std::optional<uint64_t> HeldSegment::hashOf(int64_t place, int64_t from, int64_t to) const {
  uint64_t h = 0;
  int64_t at = from;
  // Silence before the disc's first frame.
  if (at < std::min<int64_t>(to, 0)) {
    const int64_t e = std::min<int64_t>(to, 0);
    h = FrameHash::join(h, 0, e - at);
    at = e;
  }
  const int64_t inner = std::min(to, ctx_.discEnd);
  const int64_t split = rel_.start + place;  // before it, the samples before the segment
  const int64_t relEnd = rel_.start + int64_t(relFrames_.size());
  if (at < std::min(inner, split)) {
    const int64_t e = std::min(inner, split);
    if (!ctx_.known || at < ctxStart_ || e > ctxStart_ + int64_t(ctxFrames_.size())) return std::nullopt;
    h = FrameHash::join(h, ctxHash_.of(at - ctxStart_, e - ctxStart_), e - at);
    at = e;
  }
  if (at < inner) {
    if (inner - place > relEnd) return std::nullopt;
    h = FrameHash::join(h, relHash_.of(at - place - rel_.start, inner - place - rel_.start), inner - at);
    at = inner;
  }
  // Silence after the disc's last frame.
  if (at < to) h = FrameHash::join(h, 0, to - at);
  return h;
}

std::optional<uint32_t> HeldSegment::frameAt(int64_t place, int64_t frame) const {
  if (frame < 0 || frame >= ctx_.discEnd) return 0u;
  if (frame < rel_.start + place) {
    if (!ctx_.known || frame < ctxStart_ || frame >= ctxStart_ + int64_t(ctxFrames_.size())) return std::nullopt;
    return ctxFrames_[size_t(frame - ctxStart_)];
  }
  const int64_t r = frame - place - rel_.start;
  if (r >= int64_t(relFrames_.size())) return std::nullopt;
  return relFrames_[size_t(r)];
}

HeldSegment::Fit HeldSegment::fits(const Reading& r, int64_t place) const {
  for (int64_t i = 0; i < r.count; ++i) {
    const std::optional<uint32_t> f = frameAt(place, r.address + i);
    if (!f) return Fit::Undefined;
    if (*f != r.frames[i]) return Fit::Mismatch;
  }
  return Fit::Match;
}

HeldSegment::Vote HeldSegment::judge(const Reading& r) const {
  const FrameHash own(r.frames, r.count);
  const uint64_t h = own.of(0, r.count);
  int group = -1;
  int64_t first = 0;
  for (int64_t place = -kSpread; place <= kSpread; ++place) {
    if (!alive(place)) continue;
    const std::optional<uint64_t> said = hashOf(place, r.address, r.address + r.count);
    if (!said) return {};  // some place says nothing about what it shows
    if (*said != h) continue;
    const int g = group_[size_t(place + kSpread)];
    if (group < 0) {
      group = g;
      first = place;
    } else if (g != group) {
      return {};  // it fits places that say different things: it tells nothing between them
    }
  }
  if (group < 0) return {true, std::nullopt};
  return {true, first};
}

void HeldSegment::count(const Vote& v) {
  if (!v.counted) return;
  ++counted_;
  if (v.place) ++votes_[group_[size_t(*v.place + kSpread)]];
}

std::optional<int64_t> HeldSegment::leader() const {
  int best = -1, most = 0;
  for (const auto& [g, n] : votes_)
    if (n > most) best = g, most = n;
  if (best < 0) return std::nullopt;
  for (int64_t place = -kSpread; place <= kSpread; ++place)
    if (alive(place) && group_[size_t(place + kSpread)] == best) return place;
  return std::nullopt;
}

int HeldSegment::lead() const {
  int most = 0;
  for (const auto& [g, n] : votes_) most = std::max(most, n);
  return most - 2 * (counted_ - most);
}

}  // namespace qv::ripper
