#pragma once
// The file scanner and the content scanner: a walk of a folder, of the file system
// holding a folder, or of every mounted file system of chosen kinds, on a worker thread.
// Reports reach the owner as signals on the scanner's thread: the worker queues them and
// a timer there empties the queue, so the worker never waits for them.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <thread>

#include "app/tools/scancontext.h"
#include "app/tools/scanthread.h"

namespace qv {

class TBaseScanner : public QObject {
  Q_OBJECT
 public:
  explicit TBaseScanner(QObject* parent = nullptr);
  // Stops a running scan and waits for its thread, which never waits for this object.
  ~TBaseScanner() override;

  QString Files() const { return FSettings.Files; }
  void setFiles(const QString& v) { FSettings.Files = v; }
  QString Directory() const { return FSettings.Directory; }
  void setDirectory(const QString& v) { FSettings.Directory = v; }
  TScanStrategy ScanStrategy() const { return FSettings.ScanStrategy; }
  void setScanStrategy(TScanStrategy v) { FSettings.ScanStrategy = v; }
  TScanDrives ScanDrives() const { return FSettings.ScanDrives; }
  void setScanDrives(TScanDrives v) { FSettings.ScanDrives = v; }
  int Attributes() const { return FSettings.AttrMask; }
  void setAttributes(int v) { FSettings.AttrMask = v; }
  bool Recursive() const { return FSettings.Recursive; }
  void setRecursive(bool v) { FSettings.Recursive = v; }

  // Nothing while a scan runs.
  void Start();
  // Asks the running scan to end at its next check.
  void Stop();
  bool IsScanning() const { return FThread != nullptr; }
  // In OnProcessDone and after: the last scan ended at its limit of reports.
  bool Truncated() const { return FTruncated; }

 signals:
  void OnProcess(quint64 ACount, quint64 ASize, const QString& ACurrent, qint64 ACurrentSize,
                 qint64 ACurrentPos);
  // AError is empty when the scan ran to its end or was stopped.
  void OnProcessDone(quint64 ACount, quint64 ASize, const QString& AError);
  // ADateTime: the last write, in UTC.
  void OnFileFound(const QString& AName, const QString& APath, int AAttr, qint64 ASize,
                   const QDateTime& ADateTime);

 protected:
  virtual std::unique_ptr<TScanThread> CreateThread(TScanReportQueue& reports);
  virtual void ThreadEnded() {}
  // Stops and joins the worker; derived destructors call it before their members go.
  void Halt();
  const TScanSettings& Settings() const { return FSettings; }

  virtual void ContextFound(const QString& fileName, qint64 size, qint64 pos) {}

 private:
  // Raises the events the worker queued; ends the scan once the worker has finished.
  void DeliverReports();
  void ThreadDone();

  TScanSettings FSettings;
  std::shared_ptr<TScanReportQueue> FReports;  // of the running scan
  std::unique_ptr<TScanThread> FThread;
  std::jthread FWorker;
  QTimer FDeliveryTimer;
  bool FDelivering = false;
  bool FTruncated = false;
};

class TContextScanner : public TBaseScanner {
  Q_OBJECT
 public:
  explicit TContextScanner(QObject* parent = nullptr);
  ~TContextScanner() override;

  TContext& Context() { return FContext; }
  // A scan reports at most this many hits and then ends, Truncated (0: no limit).
  quint64 MaxHits() const { return FMaxHits; }
  void setMaxHits(quint64 hits) { FMaxHits = hits; }
  // Copies another context's text and settings, unless a scan holds this one.
  void setContext(const TContext& value) { FContext.Assign(value); }

 signals:
  void OnContextFound(const QString& AFileName, qint64 ASize, qint64 APos);

 protected:
  std::unique_ptr<TScanThread> CreateThread(TScanReportQueue& reports) override;
  void ThreadEnded() override { FContext.Unlock(); }
  void ContextFound(const QString& fileName, qint64 size, qint64 pos) override;

 private:
  TContext FContext;
  quint64 FMaxHits = 0;
};

}  // namespace qv
