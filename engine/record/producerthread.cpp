#include "engine/record/producerthread.h"

#include <chrono>
#include <thread>

#include "engine/record/percent.h"

namespace qv {

ProducerThread::ProducerThread(JobStatus& status, TPacketList& ring, std::shared_ptr<BurnCommands> commands)
    : EngineThread(status), Ring(ring), Commands(std::move(commands)) {}

ProducerThread::~ProducerThread() {
  // The derived producer has joined its thread, and the writer ended before it did:
  // this only joins the writer.
  writer_.reset();
}

void ProducerThread::AddLogLine(const QString& text) { Status.AddLogLine(QStringLiteral("Thread1: ") + text); }

bool ProducerThread::StopRequested() const {
  return Status.Cancelled.IsSet() || Status.WriteError.IsSet() || Status.WriterFinished.IsSet() ||
         Status.Aborted.IsSet();
}

bool ProducerThread::PutPacket(const TPacket& packet, bool areaComplete) {
  if (!writer_ && (Ring.Count() >= int(Ring.Capacity) || areaComplete)) {
    writer_ = MakeWriter();
    // The handler may run after this object is gone (a job torn down early): it
    // touches only the job status, which outlives every job.
    writer_->OnTerminate = [&status = Status] {
      status.AddLogLine(QStringLiteral("Thread1: Thread 2 has terminated"));
      status.WriterFinished.Set();
    };
    writer_->Start();
  }
  const RingResult result = Ring.PutWait(packet);
  if (result == RingResult::Closed) return false;
  if (result != RingResult::Done) {
    AddLogLine(QStringLiteral("A critical error has occurred while trying to snap the cache"));
    Status.Aborted.Set();
    return false;
  }
  return true;
}

bool ProducerThread::SetWriteParameters(int method, const QString& trackMode, const QString& discType,
                                        bool testWrite, bool multiSession) {
  AddLogLine(QStringLiteral("Setting Write Parameters"));
  if (!Commands->SetWriteParams(method, trackMode, discType, testWrite, multiSession)) return true;
  Status.Aborted.Set();
  AddLogLine(QStringLiteral("Error setting write parameters"));
  return false;
}

bool ProducerThread::ReadDiscInfo(TDiscInformation& disc) {
  AddLogLine(QStringLiteral("Reading Disc Info"));
  if (!Commands->ReadDiscInformation(disc)) return true;
  Status.Aborted.Set();
  AddLogLine(QStringLiteral("Error reading Disc Info"));
  return false;
}

void ProducerThread::UpdateProgress(int64_t done, int64_t length) {
  const int track = RoundedPercent(done, length);
  const int cache = Ring.PercentFull();
  Status.Synchronize([&] {
    Status.SetProgress(JobBar::Track, track);
    Status.SetProgress(JobBar::WriteCache, cache);
  });
}

void ProducerThread::FinishProduction(int32_t areaStart, int32_t areaLength) {
  Ring.Close();
  if (writer_)
    while (!Status.WriterFinished.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (Status.Cancelled.IsSet() || Status.Aborted.IsSet() || Status.WriteError.IsSet())
    Status.ShowWrittenShare(areaStart, areaLength);
}

}  // namespace qv
