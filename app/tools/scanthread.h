#pragma once
// The walk of a scan and the content search, run on the scanner's worker thread. They
// hand every report to a sink that must not block: the scanner queues them to the
// main thread, so a slow window never slows the walk.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <memory>
#include <set>
#include <stop_token>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "app/tools/filemasks.h"
#include "app/tools/mounttable.h"
#include "app/tools/scancontext.h"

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

struct TFoundFile {
  QString Name;
  QString Path;  // the folder
  int Attr = 0;
  qint64 Size = 0;
  QDateTime DateTime;  // last write, local time
};

class TScanReports {
 public:
  virtual ~TScanReports() = default;
  virtual void Process(quint64 count, quint64 size, const QString& current, qint64 currentSize,
                       qint64 currentPos) = 0;
  virtual void FileFound(const TFoundFile& file) = 0;
  virtual void ContextFound(const QString& fileName, qint64 size, qint64 pos) = 0;
};

class TScanThread {
 public:
  TScanThread(TScanSettings settings, TScanReports& reports);
  virtual ~TScanThread() = default;

  // The whole scan; afterwards Count, TotalSize and Error tell how it went.
  void Execute(std::stop_token stop);

  quint64 Count() const { return FCount; }
  quint64 TotalSize() const { return FTotal; }
  // Empty after a scan that ran to its end or was stopped; else why it ended.
  QString Error() const { return FError; }

 protected:
  virtual void ProcessFile(const QByteArray& folder, const char* name, const struct stat& st,
                           int attr);
  virtual void DoProcess(bool force);
  bool StopRequested() const { return FStop.stop_requested(); }
  // True when a progress report is due (at most one per interval unless forced).
  bool ReportDue(bool force);

  TScanReports& FReports;
  QString FCurrent;
  std::stop_token FStop;

 private:
  void Scan();
  void WalkMount(const QByteArray& dir);
  void ScanFolder(int dirFd, const QByteArray& path, bool top);

  TScanSettings FSettings;
  TMultiMasks FMasks;
  quint64 FCount = 0;
  quint64 FTotal = 0;
  QString FError;
  dev_t FOnlyDevice = 0;   // the device a mount walk keeps to
  bool FKeepDevice = false;
  std::set<std::pair<dev_t, ino_t>> FAncestors;  // folders on the way down, against bind loops
  qint64 FLastReportMs = -1;
};

// Searches every reported regular file for the context's bytes.
class TContextScanThread : public TScanThread {
 public:
  // The context is copied: the scanner keeps it locked while the thread runs.
  TContextScanThread(TScanSettings settings, const TContext& context, TScanReports& reports);

 protected:
  void ProcessFile(const QByteArray& folder, const char* name, const struct stat& st,
                   int attr) override;
  void DoProcess(bool force) override;

 private:
  void SearchFile(const QByteArray& fullPath, const QString& fileName);

  TContext FContext;
  std::vector<uint8_t> FBuffer;
  qint64 FCurrentSize = 0;
  qint64 FCurrentPos = 0;
};

QByteArray MakeFullPath(const QByteArray& folder, const QByteArray& name);

// The folders a scan walks: for a disk or all disks, mount points, each walked without
// crossing into the mounts below it (they are walked on their own or not at all).
struct TScanRoot {
  QByteArray Dir;
  bool MountWalk = false;
};
std::vector<TScanRoot> ScanRoots(const TScanSettings& settings, const std::vector<TMountPoint>& mounts);

}  // namespace qv
