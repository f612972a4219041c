#pragma once
// The bounded first-in first-out ring of sector packets between a burn's producer and
// its writer. Every packet is copied into a slot buffer owned by the ring, so the
// producer can refill its own buffer at once.
//
// Either side closes the ring when it leaves. Closing wakes every waiter: a producer
// waiting for room returns Closed at once, and a writer gets the packets still queued
// and then Closed, so neither can be left waiting for a partner that is gone.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/model/packet.h"

namespace qv {

enum class RingResult {
  Done,       // the packet was put or taken
  Closed,     // the ring is closed: nothing was put, or nothing is left to take
  Empty,      // Get on an empty ring
  Full,       // Put on a full ring
  Oversized,  // the packet holds more bytes than a slot
};

}  // namespace qv

class TPacketList {
 public:
  TPacketList() = default;
  ~TPacketList();
  TPacketList(const TPacketList&) = delete;
  TPacketList& operator=(const TPacketList&) = delete;

  // Set by the creator before Allocate (bytes per slot and number of slots); the
  // threads only read them.
  uint32_t PacketSize = 0;
  uint32_t Capacity = 0;

  // Makes Capacity zero-filled slots of PacketSize bytes and opens the ring
  // (dropping any slots and packets of an earlier allocation).
  void Allocate();
  // Frees every slot; the ring is empty and closed afterwards.
  void FreePackets();

  // Copies the packet into the next slot.
  qv::RingResult Put(const TPacket& packet);
  // As Put, but waits while the ring is full; returns Closed when the ring is or
  // becomes closed before there is room.
  qv::RingResult PutWait(const TPacket& packet);
  // Takes the oldest packet: its Size, Sectors and LBA and Size bytes into the
  // caller's Buffer, which must hold PacketSize bytes.
  qv::RingResult Get(TPacket& packet);
  // As Get, but waits while the ring is empty; returns Closed when the ring is
  // closed and empty.
  qv::RingResult GetWait(TPacket& packet);

  // Readable from any thread (the write-cache gauge).
  int Count() const { return count_.load(std::memory_order_acquire); }
  int PercentFull() const { return percentFull_.load(std::memory_order_acquire); }

  // Called by a side that leaves; wakes every waiter.
  void Close();
  bool Closed() const;
  // Empties the ring and opens it again, keeping its slots: a ring that serves one
  // producer and writer pair after another (one pair per track) is reopened before
  // each pair starts. Only while neither side of the last pair is still running.
  void Reopen();

 private:
  struct Slot {
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    uint32_t sectors = 0;
    int32_t lba = 0;
  };

  qv::RingResult putLocked(const TPacket& packet);
  qv::RingResult getLocked(TPacket& packet);
  void setCountLocked(int count);

  mutable std::mutex lock_;
  std::condition_variable dataAvailable_;
  std::condition_variable roomAvailable_;
  std::vector<Slot> slots_;
  size_t oldest_ = 0;
  bool closed_ = true;  // opened by Allocate
  std::atomic<int> count_{0};
  std::atomic<int> percentFull_{0};
};

// The ring of the running burn: created by the burn's starter, freed by its end handler.
extern TPacketList* PacketList;
