#include "engine/record/jobcontrol.h"

#include <QEventLoop>
#include <QTimer>

#include "platform/dialogs/dialogs.h"

namespace qv {

namespace {

// Below this the recorder's own buffer cannot bridge a busy moment of the machine.
constexpr int kSmallCacheKB = 512;

}  // namespace

void WarnOfSmallCache(const TDriveData& drive) {
  if (drive.BufferSize == 0 || drive.BufferSize >= kSmallCacheKB) return;
  MessageDlg(QStringLiteral("Korrindel has detected that your CDR has a critically small amount of hardware write "
                            "cache (") +
                 QString::number(drive.BufferSize) +
                 QStringLiteral("k).  It is absolutely imperative that you close all other unnecessary applications "
                                "at this time.  Press OK to proceed with the burn."),
             MsgType::Warning, mbOK);
}

void SetSpeedAndOPC(JobStatus& status, BurnCommands& commands, int writeSpeed) {
  TSCSIStatus scsi;
  if (commands.SetCDSpeed(uint16_t(kFastestSpeed), uint16_t(writeSpeed), scsi)) {
    status.AddLogLine(QStringLiteral("Unable to set recording speed - Continuing at current setting"));
    status.AddLogLine(ASPIErrorText(scsi));
  }
  scsi = TSCSIStatus{};
  if (commands.SendOPCInformation(scsi)) {
    status.AddLogLine(QStringLiteral("Unable to send OPC information - Continuing at current setting"));
    status.AddLogLine(ASPIErrorText(scsi));
  }
}

void LogJobEnd(JobStatus& status) {
  const bool failed = status.Aborted.IsSet() || status.WriteError.IsSet();
  const bool cancelled = status.Cancelled.IsSet();
  if (failed) status.AddLogLine(QStringLiteral("Recording aborted due to error"));
  if (cancelled) status.AddLogLine(QStringLiteral("Recording cancelled"));
  if (!failed && !cancelled) status.AddLogLine(QStringLiteral("Recording complete"));
}

void ReleaseJobThreads(JobStatus& status, TPacketList* ring) {
  status.Cancelled.Set();
  if (ring) ring->Close();
  status.WriterFinished.Set();
}

bool RunEventLoopWhile(const std::function<bool()>& busy, std::function<void()>& quit, int timeoutMs) {
  if (!busy()) return true;
  QEventLoop loop;
  quit = [&loop] { loop.quit(); };
  QTimer timer;
  if (timeoutMs >= 0) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
  }
  while (busy()) {
    loop.exec();
    if (timeoutMs >= 0 && !timer.isActive()) break;
  }
  quit = nullptr;
  return !busy();
}

}  // namespace qv
