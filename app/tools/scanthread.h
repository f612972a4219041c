#pragma once
// The walk of a scan and the content search, run on the scanner's worker thread. They
// hand their reports to a queue that the scanner empties on its own thread, so a slow
// window never slows the walk.
#include <QString>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "app/tools/filemasks.h"
#include "app/tools/mounttable.h"
#include "app/tools/scancontext.h"
#include "app/tools/scanreports.h"
#include "app/tools/statbatch.h"

namespace qv {

enum TScanStrategy { ssGlobal, ssSpecifiedDisk, ssSpecifiedDir };
using TScanDrives = unsigned;  // bit (1 << TScanDrive) per drive kind
constexpr TScanDrives ScanDrive(TScanDrive d) { return 1u << d; }

// Attribute bits: read-only (no owner write bit), hidden (name starts with "."),
// directory, archive (a regular file). Links, FIFOs, sockets and devices carry neither
// directory nor archive, so they are reported only when no attribute is asked for.
enum : int { faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8, faDirectory = 16, faArchive = 32 };

struct TScanSettings {
  QString Files = QStringLiteral("*");
  QString Directory = QStringLiteral("/");
  TScanStrategy ScanStrategy = ssGlobal;
  TScanDrives ScanDrives = ScanDrive(sdHard) | ScanDrive(sdCDROM) | ScanDrive(sdRAM) | ScanDrive(sdNetwork);
  int AttrMask = faArchive;
  bool Recursive = true;
};

class TScanThread {
 public:
  TScanThread(TScanSettings settings, TScanReportQueue& reports);
  virtual ~TScanThread() = default;

  // The whole scan; every report is in the queue when it returns (the queue is not
  // marked finished: the caller does that).
  void Execute(std::stop_token stop);

  quint64 Count() const { return FCount; }
  quint64 TotalSize() const { return FTotal; }
  // Empty after a scan that ran to its end or was stopped; else why it ended.
  QString Error() const { return FError; }
  // The scan ended at its limit of reports, with more to tell.
  bool Truncated() const { return FTruncated; }

 protected:
  // dirFd: the open folder holding the entry; the current path ends with the entry's name.
  virtual void ProcessFile(int dirFd, const char* name, const struct stat& st, int attr);
  virtual TScanProgress Progress() const;
  void DoProcess(bool force);
  bool StopRequested() const { return FEnough || FStop.stop_requested(); }
  // Ends the scan at its next check, as at its limit of reports.
  void EndTruncated() { FEnough = FTruncated = true; }
  // Queues a report about an entry of the folder being walked.
  void Report(TScanEvents::Kind what, const char* name, int attr, qint64 size, qint64 when);

 private:
  void Scan();
  void WalkMount(const std::string& dir);
  void ScanFolder(int parentFd, bool top, size_t depth);
  void ReadFolder(int fd, size_t depth);
  void HandOver();

  TScanReportQueue& FQueue;
  TScanEvents FPending;  // reports not handed over yet
  std::stop_token FStop;
  TScanSettings FSettings;
  TMultiMasks FMasks;
  quint64 FCount = 0;
  quint64 FTotal = 0;
  QString FError;
  bool FEnough = false;
  bool FTruncated = false;
  std::string FPath;  // the folder being walked: grows and shrinks with the walk
  static constexpr uint32_t kNoFolder = UINT32_MAX;
  uint32_t FFolder = kNoFolder;  // FPath's offset in FPending, stored at the first report of a folder
  dev_t FOnlyDevice = 0;  // the device a mount walk keeps to
  bool FKeepDevice = false;
  std::vector<std::pair<dev_t, ino_t>> FAncestors;  // folders on the way down, against bind loops
  // Per depth, kept for the whole scan: the folder's entries as the kernel gives them,
  // and those of one read the scan needs, with their looks.
  struct TFolderLevel {
    std::unique_ptr<char[]> Entries;
    std::vector<TStatBatch::Entry> Looks;
    std::vector<bool> Matches;
  };
  std::vector<std::unique_ptr<TFolderLevel>> FLevels;
  std::unique_ptr<TStatBatch> FLooks;  // while Execute runs: its helpers end with the scan
  qint64 FLastReportMs = -1;
};

// Searches every reported regular file for the context's bytes.
class TContextScanThread : public TScanThread {
 public:
  // The context is copied: the scanner keeps it locked while the thread runs.
  TContextScanThread(TScanSettings settings, const TContext& context, TScanReportQueue& reports);
  // After this many hits the scan ends, truncated (0: no limit).
  void SetMaxHits(quint64 hits) { FMaxHits = hits; }

 protected:
  void ProcessFile(int dirFd, const char* name, const struct stat& st, int attr) override;
  TScanProgress Progress() const override;

 private:
  void SearchFile(int dirFd, const char* name);
  // The next candidate at or after p (a byte equal to the context's first one, either
  // case unless case-sensitive), or end.
  const uint8_t* NextCandidate(const uint8_t* p, const uint8_t* end);

  TContext FContext;
  std::vector<uint8_t> FBuffer;
  qint64 FCurrentSize = 0;
  qint64 FCurrentPos = 0;
  quint64 FMaxHits = 0;
  quint64 FHits = 0;
  uint8_t FFirst[2] = {};  // the first byte's two cases (equal when it has one)
};

// The folders a scan walks: for a disk or all disks, mount points, each walked without
// crossing into the mounts below it (they are walked on their own or not at all).
struct TScanRoot {
  QByteArray Dir;
  bool MountWalk = false;
};
std::vector<TScanRoot> ScanRoots(const TScanSettings& settings, const std::vector<TMountPoint>& mounts);

}  // namespace qv
