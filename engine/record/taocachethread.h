#pragma once
// The producer of one track of a track-at-once burn. It reads the disc's state, sets
// the write parameters when the track starts a new mode, asks for the next writable
// address and fills the ring with the track's sectors in the size the recorder takes
// (raw data sectors lose their sync and header on the way; the INDEX 00 part of the
// file is left out, since the recorder writes the pregap itself), then its postgap.
// It starts the track's writer and ends after it; the drive selector chains one
// producer per track.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/trackimagedata.h"
#include "engine/record/producerthread.h"

class TTAOCacheThread : public qv::ProducerThread {
 public:
  TTAOCacheThread(qv::JobStatus& status, TPacketList& ring, std::shared_ptr<qv::BurnCommands> commands,
                  const TDriveData& drive, int32_t jobSectorsDone, int32_t jobTotal, bool debugMode,
                  const QString& discType, bool useWrite12, bool multiSession, bool testWrite, bool closeSessionAtEnd,
                  const TTrackImageData& track);
  ~TTAOCacheThread() override;

  // The packet slot of a track-at-once ring.
  static constexpr int32_t kPacketBytes = 32768;

  // What the recorder takes per sector in the track's mode (data block types 00h, 08h
  // and 09h), and what a raw 2352-byte sector of the image holds before that.
  static int32_t TargetSectorSize(const QString& mode);
  static int32_t RawHeaderSize(const QString& mode);
  // Sectors the track sends: the file's sectors without the INDEX 00 part, and the
  // postgap. The part left out when reading is the same INDEX 00 part.
  static int32_t TrackToWrite(const TTrackImageData& track);
  // The shortest track a recorder writes: four seconds.
  static constexpr int32_t kShortestTrack = 300;
  // Every track of the layout can be written at once: a mode and sector size a
  // recorder takes, and at least kShortestTrack sectors to send. Else false with the
  // refusal text in `error`.
  static bool CanWrite(const std::vector<const TTrackImageData*>& layout, QString* error);

  const TDriveData Drive;
  const int32_t JobSectorsDone;
  const int32_t JobTotal;
  const bool DebugMode;
  const QString DiscType;
  const bool UseWrite12;
  const bool MultiSession;
  const bool TestWrite;
  const bool CloseSessionAtEnd;

 protected:
  void Execute() override;
  std::unique_ptr<qv::PacketWriter> MakeWriter() override;

 private:
  bool Prepare();
  bool CacheTrack();

  TTrackImageData CurrentTrack;
  int DisplayTrackNumber = 1;
  int32_t ToWrite = 0;
  int32_t SegmentDone = 0;
  int32_t CurrentLBA = 0;
};
