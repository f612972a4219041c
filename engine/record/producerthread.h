#pragma once
// What the layout producers share: the "Thread1: " log lines, the run flags they stop
// on, putting packets into the ring and starting their writer when it is due (the ring
// is full, or the first area is complete), and ending only after that writer has ended,
// so that the job's end handler may free the ring.
#include <QString>
#include <memory>

#include "engine/record/burnjobcommands.h"
#include "engine/record/enginethread.h"
#include "engine/record/packetlist.h"
#include "engine/record/packetwriter.h"

namespace qv {

class ProducerThread : public EngineThread {
 public:
  ~ProducerThread() override;

 protected:
  ProducerThread(JobStatus& status, TPacketList& ring, std::shared_ptr<BurnCommands> commands);

  // The writer this producer starts; called once, on the producer's thread.
  virtual std::unique_ptr<PacketWriter> MakeWriter() = 0;

  void AddLogLine(const QString& text);
  // Cancelled, WriteError, WriterFinished or Aborted is set.
  bool StopRequested() const;
  // Starts the writer when due, then waits for room and puts the packet. False when
  // production must stop: the writer has left (its flags say why) or the ring failed
  // ("snap the cache", Aborted).
  bool PutPacket(const TPacket& packet, bool areaComplete);
  // Nothing more will come: a writer still waiting takes what is queued and is
  // released; returns once the writer has ended. A job cut short then shows on the
  // track bar what reached the disc of the area from `areaStart`, `areaLength` long.
  void FinishProduction(int32_t areaStart, int32_t areaLength);
  bool WriterStarted() const { return writer_ != nullptr; }
  // "Setting Write Parameters" and SET WRITE PARAMETERS for the method; a failure is
  // logged and sets Aborted.
  bool SetWriteParameters(int method, const QString& trackMode, const QString& discType, bool testWrite,
                          bool multiSession);
  // "Reading Disc Info" and READ DISC INFORMATION; a failure is logged and sets Aborted.
  bool ReadDiscInfo(TDiscInformation& disc);
  // The track bar at done / length and the write-cache bar at the ring's fill.
  void UpdateProgress(int64_t done, int64_t length);

  TPacketList& Ring;
  std::shared_ptr<BurnCommands> Commands;

 private:
  std::unique_ptr<PacketWriter> writer_;
};

}  // namespace qv
