#pragma once
// The producer of a raw disc-at-once burn: the host writes every frame of the session
// itself, 2352 bytes of main channel and 16 bytes of P/Q each, from the disc's lead-in
// start through the lead-in (the table of contents in its Q), each track's pause, data
// and postgap, to the last of 6750 lead-out frames. Data frames the image does not
// hold complete get their sync, header, EDC and parity here, and every data frame is
// scrambled. It starts the session's writer once the ring is full or the lead-in is
// complete, and ends only after that writer has ended.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/trackimagedata.h"
#include "engine/record/leadintoc.h"
#include "engine/record/producerthread.h"
#include "engine/record/tracksource.h"

class TDAOCacheThread : public qv::ProducerThread {
 public:
  // The layout records are copied: the thread never touches the layout list itself.
  TDAOCacheThread(qv::JobStatus& status, TPacketList& ring, std::shared_ptr<qv::BurnCommands> commands,
                  const TDriveData& drive, qv::TLeadInTOC leadInTOC,
                  const std::vector<const TTrackImageData*>& layoutItems, int32_t totalSectors, bool debugMode,
                  const QString& discType, bool multiSession, bool testWrite);
  ~TDAOCacheThread() override;

  // Frames in one packet: 27 x 2368 = 63,936 bytes.
  static constexpr int32_t kFramesPerPacket = 27;

  const TDriveData Drive;
  const bool TestWrite;
  const bool DebugMode;
  const bool MultiSession;
  const QString DiscType;

 protected:
  void Execute() override;
  std::unique_ptr<qv::PacketWriter> MakeWriter() override;

 private:
  bool Prepare();
  bool CacheLeadIn();
  bool CachePause();
  bool CacheTrack(bool nextHasPause, bool endFlag);
  bool CacheLeadOut();
  // The next frame of the packet being filled: its 2352 main bytes, then its 16 sub bytes.
  uint8_t* NextFrame() { return Packet.data() + size_t(FramesInPacket) * qv::kRawFrameSize; }
  // Counts the frame just filled; puts the packet when it is full or the area ends.
  bool FrameDone(int32_t areaLength);
  bool AreaStopped() const { return FramesInPacket == 0 && StopRequested(); }
  void SetQ(uint8_t* frame, const qv::TSubBlock& q) const;

  qv::TLeadInTOC LeadInTOC;
  std::vector<TTrackImageData> LayoutItems;
  std::vector<uint8_t> Packet;
  int32_t FramesInPacket = 0;
  int32_t PacketLBA = 0;

  TTrackImageData CurrentTrack;
  int DisplayTrackNumber = 1;
  int32_t TotalToWrite = 0;
  int32_t SegmentDone = 0;
  int32_t AreaLength = 0;  // of the area being cached
  int32_t CurrentLBA = 0;
  // The INDEX 00 count-down of the current track, across its pause and the INDEX 00
  // part its file holds: one count-down over the effective pregap.
  int32_t CountDown = -1;
};
