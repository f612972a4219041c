#pragma once
// The producer of a session-at-once burn: sets the write parameters, checks that the
// disc is blank, sends the cue sheet, then fills the packet ring with every track's
// pregap, data and postgap sectors, reading image files or decoding MP3 files. It
// starts the session's writer once the ring is full or its first segment is complete,
// and ends only after that writer has ended.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/trackimagedata.h"
#include "engine/record/burnjobcommands.h"
#include "engine/record/daowrite.h"
#include "engine/record/enginethread.h"
#include "engine/record/packetlist.h"

class TSAOCacheThread : public qv::EngineThread {
 public:
  // The layout records are copied: the thread never touches the layout list itself.
  TSAOCacheThread(qv::JobStatus& status, TPacketList& ring, std::shared_ptr<qv::BurnCommands> commands,
                  const TDriveData& drive, std::vector<uint8_t> cueSheet,
                  const std::vector<const TTrackImageData*>& layoutItems, int32_t totalSectors, bool debugMode,
                  const QString& discType, bool multiSession, bool testWrite);
  ~TSAOCacheThread() override;

  const TDriveData Drive;
  const bool TestWrite;
  const bool DebugMode;
  const bool MultiSession;
  const QString DiscType;
  const int32_t TotalSectors;

 protected:
  void Execute() override;

 private:
  bool Prepare();
  // False (with the reason in the log) when a track's file is shorter than its track.
  bool ImagesHoldTheirTracks();
  // False when the session would run past the disc's last possible lead-out start.
  bool FitsTheDisc(int32_t startLBA, int32_t lastLeadOutStart);
  bool CachePregap();
  bool CacheTrack();
  bool CachePostgap();
  // Puts `sectors` sectors of `buffer` as the next packet; false when the caching
  // must stop (a run flag, the writer gone, or a ring failure).
  bool PutPacket(const uint8_t* buffer, int32_t sectors, int32_t segmentEnd);
  void StartWriterIfDue(int32_t segmentEnd);
  bool StopRequested() const;
  void UpdateProgress();
  void AddLogLine(const QString& text);
  // The writer's end handler, on the main thread.
  static void WriterTerminate(qv::JobStatus& status);
  // Fills `buffer` with `count` empty sectors of the current track's form, addressed
  // from `lba` on: silence, or data sectors with their header and parity when the
  // recorder takes them raw.
  void FillEmptySectors(uint8_t* buffer, int32_t count, int32_t lba) const;

  TPacketList& Ring;
  std::shared_ptr<qv::BurnCommands> Commands;
  std::vector<uint8_t> CueSheet;
  std::vector<TTrackImageData> LayoutItems;
  std::unique_ptr<DAO_Write> Writer;

  bool WriterStarted = false;
  TTrackImageData CurrentTrack;
  int32_t SegmentDone = 0;
  int32_t SegmentLength = 0;
  int DisplayTrackNumber = 1;
  int TrackIndex = 0;
  int TrackCount = 0;
  int32_t CurrentLBA = -150;
};
