#pragma once
// Audio play of the virtual recorder: PLAY AUDIO MSF, PAUSE/RESUME, STOP PLAY/SCAN and
// READ SUB-CHANNEL (current position, media catalogue number, track ISRC). Play runs on
// a clock of 75 sectors a second from the moment it starts; nothing is sounded.
#include <chrono>
#include <cstdint>

#include "platform/aspi/virtual/scsi_reply.h"
#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

class AudioPlay {
 public:
  using Clock = std::chrono::steady_clock;

  ScsiReply playMsf(const uint8_t* cdb, const VirtualDisc& disc, Clock::time_point now);
  ScsiReply pauseResume(const uint8_t* cdb, Clock::time_point now);
  ScsiReply stop(Clock::time_point now);
  ScsiReply readSubChannel(const uint8_t* cdb, const VirtualDisc& disc, Clock::time_point now);
  // Reading, eject and a disc change end a play, as on a drive.
  void interrupt(Clock::time_point now);

  // 11h playing, 12h paused, 13h completed, 14h stopped by an error, 15h no status.
  uint8_t audioStatus(Clock::time_point now);
  int32_t position(Clock::time_point now);

 private:
  enum class State { Idle, Playing, Paused, Completed, Stopped };
  void advance(Clock::time_point now);

  State state_ = State::Idle;
  int32_t position_ = 0;  // the LBA reached
  int32_t end_ = 0;       // the first LBA not played
  Clock::time_point since_{};  // when position_ was taken while playing
  bool reported_ = false;      // completed is reported once, then no status
};

}  // namespace qv::aspi
