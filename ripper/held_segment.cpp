#include "ripper/held_segment.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace qv::ripper {

namespace {

constexpr int64_t kPlaces = 2 * HeldSegment::kSpread + 1;
// The longest period of a run: patterns that repeat within the search of a read's place
// (twice the shift) place nothing.
constexpr int64_t kRunPeriod = 2 * HeldSegment::kSpread;
constexpr int64_t kRunFrames = 64;  // a run repeats its period at least this long

}  // namespace

HeldSegment::HeldSegment(const Reading& opening, SegmentContext context)
    : ctx_(std::move(context)),
      rel_(opening.address, std::vector<uint32_t>(opening.frames, opening.frames + opening.count)),
      shownStart_(opening.address) {
  refresh();
}

void HeldSegment::drawHead(int64_t period) {
  if (period <= 0 || rel_.size() < period) return;
  // Far enough back that the latest place still puts it before the disc's first frame.
  const int64_t n = kSpread + period;
  std::vector<uint32_t> drawn(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) drawn[size_t(i)] = rel_[rel_.start + ((i - n) % period + period) % period];
  rel_.prepend(drawn.data(), n);
  headPeriod_ = period;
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
  if (headPeriod_ > 0) {
    head = periodicRunEnd(rel_, headPeriod_);
  } else if (ctx_.known && ctx_.runPeriod > 0 && ctx_.before.size() >= ctx_.runPeriod) {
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
    // (What a reading showed, that is: the run drawn back before it is silence there.)
    bool ok = silent(shownStart_, -place) && silent(ctx_.discEnd - place, shownEnd);
    if (ok && ctx_.known) {
      const int64_t from = std::max(shownStart_ + place, ctxStart_), to = std::min(ctxKnownEnd_, relEnd + place);
      if (from < to)
        ok = ctxHash_.of(from - ctxStart_, to - ctxStart_) == relHash_.of(from - place - rel_.start, to - place - rel_.start);
    }
    alive_[size_t(place + kSpread)] = ok;
  }

  // Groups: places that say the same. A segment with content or an edge of its own says
  // something else at each place, wherever it says it (what a place leaves unsaid is part of
  // what it says); one that is all run is compared where every place speaks, and its places
  // differ only by the run's phase.
  const int64_t ctxEnd = ctxStart_ + int64_t(ctxFrames_.size());
  const int64_t from = !boundary_   ? (ctx_.known ? std::max(ctxStart_, rel_.start - kSpread) : rel_.start + kSpread)
                       : ctx_.known ? std::max(ctxStart_, rel_.start - kSpread)
                                    : rel_.start - kSpread;
  const int64_t to = std::min(boundary_ ? relEnd + kSpread : relEnd - kSpread, ctx_.discEnd);
  group_.assign(size_t(kPlaces), -1);
  std::unordered_map<uint64_t, int> ids;
  groups_ = 0;
  int unique = 0;
  for (int64_t place = -kSpread; place <= kSpread; ++place) {
    if (!alive(place)) continue;
    std::optional<uint64_t> h;
    if (from < to && !boundary_) {
      h = hashOf(place, from, to);
    } else if (from < to) {
      // What it says, and where it starts and stops saying it.
      const int64_t said = std::max(from, ctx_.known ? std::min(ctxStart_, rel_.start + place) : rel_.start + place);
      const int64_t until = std::min(to, relEnd + place);
      if (said < until) h = hashOf(place, said, until);
      if (h) h = FrameHash::join(FrameHash::join(*h, uint64_t(said - from), 1), uint64_t(to - until), 1);
      (void)ctxEnd;
    }
    int id;
    if (!h) {
      id = 1000000 + unique++;
    } else {
      const auto [it, added] = ids.emplace(*h, int(ids.size()));
      id = it->second;
    }
    group_[size_t(place + kSpread)] = id;
  }
  // Group numbers 0.. in the order of their first places.
  std::unordered_map<int, int> renumber;
  first_.clear();
  last_.clear();
  for (int64_t place = -kSpread; place <= kSpread; ++place) {
    int& g = group_[size_t(place + kSpread)];
    if (g < 0) continue;
    const auto [it, added] = renumber.emplace(g, int(renumber.size()));
    if (added) first_.push_back(int(place)), last_.push_back(int(place));
    g = it->second;
    last_[size_t(g)] = int(place);
  }
  groups_ = int(first_.size());
  fit_.assign(size_t(groups_), 0);
  fitTested_.assign(size_t(groups_), 0);
  counted_.clear();
  empty_ = 0;
  emptyAt_.clear();
  leader_ = -1;
  tallied_ = 0;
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

int64_t HeldSegment::shownEnd() const {
  const int64_t drawn = rel_.start + int64_t(relFrames_.size());
  if (tailToDiscEnd_) return drawn;
  return std::min(drawn, std::max(rel_.end(), tailPeriod_ > 0 ? tailEnd_ : rel_.end()));
}

HeldSegment::Fit HeldSegment::fits(const Reading& r, int64_t place) const {
  bool said = false;
  const int64_t end = shownEnd() + place;
  for (int64_t i = 0; i < r.count; ++i) {
    const int64_t g = r.address + i;
    if (g >= end && g < ctx_.discEnd && g >= rel_.start + place) continue;  // drawn on, not shown
    const std::optional<uint32_t> f = frameAt(place, g);
    if (!f) continue;
    if (*f != r.frames[i]) return Fit::Mismatch;
    said = true;
  }
  return said ? Fit::Match : Fit::Undefined;
}

HeldSegment::Fit HeldSegment::fitsWhereSaid(const Reading& r, const FrameHash& own, int64_t place) const {
  const int64_t a = r.address, to = a + r.count;
  bool said = false;
  // Compares the reading over [from, end) with `source` hashed from frame `base` on.
  const auto piece = [&](int64_t from, int64_t end, const FrameHash* source, int64_t base) {
    if (from >= end) return true;
    said = true;
    const uint64_t shown = own.of(from - a, end - a);
    return shown == (source ? source->of(from - base, end - base) : 0);
  };
  const int64_t inner = std::min(to, ctx_.discEnd), split = rel_.start + place;
  const int64_t relEnd = shownEnd() + place;
  const int64_t ctxEnd = ctxStart_ + int64_t(ctxFrames_.size());
  const int64_t lo = std::max<int64_t>(a, 0);
  bool same = piece(a, std::min<int64_t>(to, 0), nullptr, 0) && piece(std::max(a, ctx_.discEnd), to, nullptr, 0);
  if (same && ctx_.known)
    same = piece(std::max(lo, ctxStart_), std::min({inner, split, ctxEnd}), &ctxHash_, ctxStart_);
  if (same) same = piece(std::max(lo, split), std::min(inner, relEnd), &relHash_, rel_.start + place);
  if (!same) return Fit::Mismatch;
  return said ? Fit::Match : Fit::Undefined;
}

bool HeldSegment::Vote::empty() const {
  return std::all_of(groups.begin(), groups.end(), [](uint64_t w) { return w == 0; });
}

size_t HeldSegment::Vote::size() const {
  size_t n = 0;
  for (const uint64_t w : groups) n += size_t(__builtin_popcountll(w));
  return n;
}

HeldSegment::Vote HeldSegment::judge(const Reading& r) const {
  const FrameHash own(r.frames, r.count);
  Vote v;
  v.groups.assign(size_t(groups_ + 63) / 64, 0);
  v.tested.assign(v.groups.size(), 0);
  for (int64_t place = -kSpread; place <= kSpread; ++place) {
    if (!alive(place) || fitsWhereSaid(r, own, place) == Fit::Mismatch) continue;
    const int g = groupOf(place);
    v.groups[size_t(g) / 64] |= uint64_t(1) << (g % 64);
    if (place == last_[size_t(g)] && takesWithin(place, r.address, r.address + r.count))
      v.tested[size_t(g) / 64] |= uint64_t(1) << (g % 64);
  }
  // Fitting every group tells nothing between them, but that nothing else stands where they
  // take samples they did not see (see lead).
  v.counted = true;
  v.from = r.address;
  v.to = r.address + r.count;
  return v;
}

bool HeldSegment::contradicts(const Reading& r) const {
  if (groups_ == 0 || r.count == 0) return false;
  const int64_t lo = r.address - kSpread, hi = r.address + r.count + kSpread;
  const int64_t first = firstAlive(), last = lastAlive();
  std::optional<uint32_t> said;
  const auto same = [&](uint32_t f) {
    if (!said) said = f;
    return *said == f;
  };
  // Silence beyond the disc's edges.
  if ((lo < 0 || hi > ctx_.discEnd) && !same(0)) return false;
  // What stands before the segment, as far as any place puts it; then the segment's own
  // frames, from as early as any place puts them.
  for (int64_t x = std::max<int64_t>(lo, 0); x < std::min({hi, ctx_.discEnd, rel_.start + last}); ++x) {
    if (!ctx_.known || x < ctxStart_ || x >= ctxStart_ + int64_t(ctxFrames_.size())) return false;
    if (!same(ctxFrames_[size_t(x - ctxStart_)])) return false;
  }
  // Only as far as its samples were shown or proven: the run drawn on past them is taken
  // only to tell places apart, and a read beyond may show the next sound.
  const int64_t relEnd = shownEnd();
  for (int64_t y = std::max(lo - last, rel_.start); y < std::min(hi, ctx_.discEnd) - first; ++y) {
    if (y >= relEnd || !same(relFrames_[size_t(y - rel_.start)])) return false;
  }
  if (!said) return false;
  for (int64_t i = 0; i < r.count; ++i)
    if (r.frames[i] != *said) return true;
  return false;
}

bool HeldSegment::takesWithin(int64_t place, int64_t from, int64_t to) const {
  const int64_t split = rel_.start + place;
  if (ctx_.known && ctx_.runPeriod > 0 && std::max(from, ctxKnownEnd_) < std::min(to, split)) return true;
  if (tailToDiscEnd_) {
    const int64_t shown = std::max(rel_.end(), tailPeriod_ > 0 ? tailEnd_ : rel_.end()) + place;
    if (std::max(from, shown) < std::min(to, ctx_.discEnd)) return true;
  }
  return false;
}

void HeldSegment::count(const Vote& v) {
  if (!v.counted) return;
  for (int g = 0; g < groups_; ++g) {
    fit_[size_t(g)] += has(v.groups, g);
    fitTested_[size_t(g)] += has(v.tested, g);
  }
  if (v.empty()) ++empty_, emptyAt_.emplace_back(v.from, v.to);
  counted_.push_back(v.groups);
}

bool HeldSegment::fits(const Vote& v, int64_t place) const { return v.counted && has(v.groups, groupOf(place)); }

int64_t HeldSegment::firstAlive() const {
  for (int64_t place = -kSpread; place <= kSpread; ++place)
    if (alive(place)) return place;
  return 0;
}

int64_t HeldSegment::lastAlive() const {
  for (int64_t place = kSpread; place >= -kSpread; --place)
    if (alive(place)) return place;
  return 0;
}

int HeldSegment::mostFit() const {
  int most = 0;
  for (const int n : fit_) most = std::max(most, n);
  return most;
}

std::optional<int64_t> HeldSegment::leader() const {
  int best = -1, most = 0;
  for (int g = 0; g < groups_; ++g)
    if (fit_[size_t(g)] > most) best = g, most = fit_[size_t(g)];
  if (best < 0) return std::nullopt;
  return first_[size_t(best)];
}

void HeldSegment::tally() const {
  const std::optional<int64_t> l = leader();
  const int g = l ? groupOf(*l) : -1;
  if (g != leader_) {
    leader_ = g;
    tallied_ = 0;
    leaderOnly_.assign(size_t(groups_), 0);
    otherOnly_.assign(size_t(groups_), 0);
  }
  if (g < 0) return;
  for (; tallied_ < counted_.size(); ++tallied_) {
    const std::vector<uint64_t>& bits = counted_[tallied_];
    const bool mine = has(bits, g);
    for (int o = 0; o < groups_; ++o) {
      if (has(bits, o) == mine) continue;
      ++(mine ? leaderOnly_ : otherOnly_)[size_t(o)];
    }
  }
}

std::optional<int64_t> HeldSegment::closest() const {
  tally();
  if (leader_ < 0) return std::nullopt;
  int best = -1, least = 0;
  for (int o = 0; o < groups_; ++o) {
    if (o == leader_) continue;
    const int d = leaderOnly_[size_t(o)] - 2 * otherOnly_[size_t(o)];
    if (best < 0 || d < least) best = o, least = d;
  }
  if (best < 0) return std::nullopt;
  return first_[size_t(best)];
}

bool HeldSegment::tellsApart(int64_t a, int64_t b, int64_t from, int64_t to) const {
  return hashOf(a, from, to) != hashOf(b, from, to);
}

int HeldSegment::ownLead() const {
  // Against there being something else: readings that fit less twice the readings that fit
  // no place; where places take samples they did not see, only readings over those count.
  // The group's last place takes the most before it.
  const int64_t lp = last_[size_t(leader_)];
  const bool takes = takesWithin(lp, INT64_MIN / 2, INT64_MAX / 2);
  const int all = fit_[size_t(leader_)] - 2 * empty_;
  if (!takes) return all;
  // Over those samples, readings that fit them less twice those there that fit no place: a
  // share of shifted readings elsewhere says nothing about them, and would hold the lead
  // down whenever few readings reach them.
  int emptyThere = 0;
  for (const auto& [from, to] : emptyAt_) emptyThere += takesWithin(lp, from, to);
  return std::min(all, fitTested_[size_t(leader_)] - 2 * emptyThere);
}

int HeldSegment::lead() const {
  tally();
  if (leader_ < 0) return 0;
  int least = ownLead();
  for (int o = 0; o < groups_; ++o)
    if (o != leader_) least = std::min(least, leaderOnly_[size_t(o)] - 2 * otherOnly_[size_t(o)]);
  return least;
}

bool HeldSegment::takenLimits() const {
  tally();
  if (leader_ < 0 || !takesWithin(last_[size_t(leader_)], INT64_MIN / 2, INT64_MAX / 2)) return false;
  return lead() == ownLead() && fitTested_[size_t(leader_)] < fit_[size_t(leader_)];
}

bool HeldSegment::takenWithin(int64_t from, int64_t to) const {
  tally();
  return leader_ >= 0 && takesWithin(last_[size_t(leader_)], from, to);
}

}  // namespace qv::ripper
