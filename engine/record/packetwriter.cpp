#include "engine/record/packetwriter.h"

#include "engine/record/percent.h"
#include "engine/scsi/scsiexec.h"

namespace qv {

PacketWriter::PacketWriter(JobStatus& status, TPacketList& ring, std::unique_ptr<WriterCommands> commands,
                           bool debugMode, bool testWrite)
    : EngineThread(status), DebugMode(debugMode), TestWrite(testWrite), Ring(ring), Commands(std::move(commands)) {}

void PacketWriter::Log(const QString& text) { Status.AddLogLine(QStringLiteral("Thread2: ") + text); }

void PacketWriter::AllocatePacket() {
  buffer_.assign(Ring.PacketSize, 0);
  Packet = TPacket{};
  Packet.Buffer = buffer_.data();
}

void PacketWriter::FreePacket() {
  buffer_ = std::vector<uint8_t>();
  Packet = TPacket{};
}

bool PacketWriter::NextPacket() { return Ring.GetWait(Packet) == RingResult::Done; }

bool PacketWriter::StopRequested() const { return Status.Cancelled.IsSet() || Status.Aborted.IsSet(); }

bool PacketWriter::WritePacket(bool useWrite12) {
  TSCSIStatus scsi;
  const bool failed = useWrite12 ? Commands->Write12(Packet, scsi) : Commands->Write10(Packet, scsi);
  if (!failed) {
    Status.WrittenEnd.store(Packet.LBA + int32_t(Packet.Sectors), std::memory_order_release);
    return true;
  }
  Log(QStringLiteral("Write Error @ Sector ") + QString::number(Packet.LBA));
  Log(ASPIErrorText(scsi));
  Status.WriteError.Set();
  return false;
}

void PacketWriter::LeaveRing() {
  Ring.Close();
  // Whatever is still queued will not reach the recorder: the gauge must not claim it.
  Status.SetProgress(JobBar::WriteCache, 0);
}

void PacketWriter::FlushCache() {
  Log(QStringLiteral("Synchronizing Cache"));
  // Also after a cancel the recorder must empty its buffer: wait it out.
  const scsi::CancelScope flushAlways([] { return false; });
  TSCSIStatus scsi;
  if (Commands->SynchronizeCache(scsi)) {
    Log(QStringLiteral("Synchronize Cache Error occurred"));
    Log(ASPIErrorText(scsi));
    // A flush that fails leaves the disc unfinished, so a job that would otherwise end
    // "Recording complete" must not. After a cancel or another thread's failure the job
    // already ends on that reason, and a drive refusing to finish a session cut short
    // is no further error to report.
    if (!StopRequested()) Status.WriteError.Set();
  }
}

void PacketWriter::UpdateProgress(int64_t written, int64_t total) {
  const int cache = Ring.PercentFull();
  const int percent = RoundedPercent(written, total);
  const QString title =
      (TestWrite ? QStringLiteral("Test [") : QStringLiteral("Burn [")) + QString::number(percent) + QStringLiteral("%]");
  Status.Synchronize([&] {
    Status.SetProgress(JobBar::WriteCache, cache);
    Status.SetProgress(JobBar::Total, percent);
    Status.SetApplicationTitle(title);
  });
}

}  // namespace qv
