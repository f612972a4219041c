/*
 * Simulates CD audio play on a steady clock without producing sound. Every public entry point
 * first calls advance, which moves position_ forward at 75 sectors a second from since_, so each
 * answer reflects the state as of `now`. playMsf checks the CDB's range and starts play.
 * pauseResume, stop and interrupt change the state. readSubChannel builds its reply from
 * audioStatus and position together with the disc's catalogue number and ISRCs.
 */
#include "platform/aspi/virtual/audio_play.h"

#include <algorithm>
#include <cstdlib>

namespace qv::aspi {

namespace {

// With msf set, the address goes out as a zero byte followed by minute, second and frame from
// lbaToMsf; otherwise put32 writes the LBA itself.
void putAddress(std::vector<uint8_t>& b, size_t at, int32_t lba, bool msf) {
  if (!msf) {
    put32(b, at, static_cast<uint32_t>(lba));
    return;
  }
  uint8_t m, s, f;
  lbaToMsf(lba, m, s, f);
  b[at] = 0;
  b[at + 1] = m;
  b[at + 2] = s;
  b[at + 3] = f;
}

}  // namespace

void AudioPlay::advance(Clock::time_point now) {
  if (state_ != State::Playing) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - since_).count();
  // Whole sectors only. For example, 30 ms gives 30*75/1000 = 2 sectors.
  const int64_t sectors = elapsed * 75 / 1000;
  if (sectors <= 0) return;
  const int64_t reached = int64_t(position_) + sectors;
  // since_ advances only by the time those whole sectors took (2*1000/75 = 26 ms in the example),
  // so the leftover 4 ms carries into the next call instead of being lost.
  since_ += std::chrono::milliseconds(sectors * 1000 / 75);
  if (reached >= end_) {
    // Play stops on the last sector played, end_ - 1, clamped to 0. reported_ is cleared so the
    // next audioStatus can report completion once.
    position_ = std::max(end_ - 1, 0);
    state_ = State::Completed;
    reported_ = false;
  } else {
    position_ = int32_t(reached);
  }
}

ScsiReply AudioPlay::playMsf(const uint8_t* cdb, const VirtualDisc& disc, Clock::time_point now) {
  advance(now);
  // A start of FF FF FF means play from the current position, which advance has just updated.
  const bool fromHere = cdb[3] == 0xFF && cdb[4] == 0xFF && cdb[5] == 0xFF;
  const int32_t start = fromHere ? position_ : msfToLba(cdb[3], cdb[4], cdb[5]);
  const int32_t end = msfToLba(cdb[6], cdb[7], cdb[8]);
  // An empty range succeeds and leaves the current state untouched. The order check comes before
  // the range check, so a reversed range is an invalid field even when it is out of range.
  if (start == end) return ScsiReply::good();
  if (start > end) return invalidField();
  if (start < 0 || end > disc.leadOut()) return lbaOutOfRange();
  // Only the start must lie in an audio track; the end is checked only against the lead-out.
  const DiscTrack* track = disc.trackAt(start);
  if (!track) return lbaOutOfRange();
  if (track->mode != TrackMode::Audio) return ScsiReply::sense(0x05, 0x64, 0x00);
  state_ = State::Playing;
  position_ = start;
  end_ = end;
  since_ = now;
  return ScsiReply::good();
}

ScsiReply AudioPlay::pauseResume(const uint8_t* cdb, Clock::time_point now) {
  advance(now);
  // Bit 0 of byte 8 chooses resume (1) or pause (0).
  const bool resume = cdb[8] & 0x01;
  if (state_ != State::Playing && state_ != State::Paused) return ScsiReply::sense(0x05, 0x2C, 0x00);
  // Restarting the clock on resume keeps the paused time from counting as played sectors. Pausing
  // while already paused, or resuming while playing, is accepted.
  if (resume && state_ == State::Paused) since_ = now;
  state_ = resume ? State::Playing : State::Paused;
  return ScsiReply::good();
}

ScsiReply AudioPlay::stop(Clock::time_point now) {
  interrupt(now);
  return ScsiReply::good();
}

void AudioPlay::interrupt(Clock::time_point now) {
  advance(now);
  // Idle and Completed stay as they are.
  if (state_ == State::Playing || state_ == State::Paused) state_ = State::Stopped;
}

uint8_t AudioPlay::audioStatus(Clock::time_point now) {
  advance(now);
  switch (state_) {
    case State::Playing: return 0x11;
    case State::Paused: return 0x12;
    case State::Completed:
      if (reported_) return 0x15;
      reported_ = true;
      return 0x13;
    // Idle and Stopped both answer 15h.
    default: return 0x15;
  }
}

int32_t AudioPlay::position(Clock::time_point now) {
  advance(now);
  return position_;
}

ScsiReply AudioPlay::readSubChannel(const uint8_t* cdb, const VirtualDisc& disc, Clock::time_point now) {
  // Bit 1 of byte 1 asks for MSF addresses, and bit 6 of byte 2 asks for Q data. Without bit 6 the
  // reply is only the 4-byte header.
  const bool msf = cdb[1] & 0x02;
  const bool subQ = cdb[2] & 0x40;
  const uint8_t format = cdb[3];
  const int trackNumber = cdb[6];
  std::vector<uint8_t> b(4, 0);
  // audioStatus runs before the Q data is built, so completion is marked as reported even when the
  // reply carries a position.
  b[1] = audioStatus(now);
  if (subQ) {
    switch (format) {
      case 0x01: {
        b.resize(16, 0);
        const int32_t at = position(now);
        const DiscTrack* t = disc.trackAt(at);
        b[4] = 0x01;
        if (t) {
          b[5] = static_cast<uint8_t>(0x10 | (t->control & 0x0F));
          b[6] = static_cast<uint8_t>(t->number);
          // Index 0 while the position is still in the track's pregap, before t->start.
          b[7] = at < t->start ? 0 : 1;
          putAddress(b, 8, at, msf);
          const int32_t relative = at - t->start;
          if (msf) {
            // In the pregap the relative address is negative. MSF gives its magnitude, so -75
            // becomes 00:01:00, while the LBA form keeps the sign.
            const int32_t r = std::abs(relative);
            b[12] = 0;
            b[13] = static_cast<uint8_t>(r / 4500);
            b[14] = static_cast<uint8_t>(r / 75 % 60);
            b[15] = static_cast<uint8_t>(r % 75);
          } else {
            put32(b, 12, static_cast<uint32_t>(relative));
          }
        }
        break;
      }
      case 0x02: {
        b.resize(24, 0);
        b[4] = 0x02;
        if (!disc.catalog.isEmpty()) {
          b[8] = 0x80;
          const QByteArray n = disc.catalog.toLatin1();
          for (int i = 0; i < 13 && i < n.size(); ++i) b[size_t(9 + i)] = static_cast<uint8_t>(n[i]);
        }
        break;
      }
      case 0x03: {
        const DiscTrack* t = disc.track(trackNumber);
        if (!t) return invalidField();
        b.resize(24, 0);
        b[4] = 0x03;
        b[5] = static_cast<uint8_t>(0x30 | (t->control & 0x0F));
        b[6] = static_cast<uint8_t>(t->number);
        if (!t->isrc.isEmpty() && t->mode == TrackMode::Audio) {
          b[8] = 0x80;
          const QByteArray code = t->isrc.toLatin1();
          for (int i = 0; i < 12 && i < code.size(); ++i) b[size_t(9 + i)] = static_cast<uint8_t>(code[i]);
        }
        break;
      }
      default: return invalidField();
    }
  }
  // The length counts the bytes after the 4-byte header: 12 for format 1 and 20 for formats 2 and
  // 3.
  put16(b, 2, static_cast<uint32_t>(b.size() - 4));
  return ScsiReply::withData(std::move(b));
}

}  // namespace qv::aspi
