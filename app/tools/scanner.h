#pragma once
// The file scanner and the content scanner: a walk of a folder, of the file system
// holding a folder, or of every mounted file system of chosen kinds, on a worker thread.
// Reports reach the owner as signals on the main thread; the worker never waits for them.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <thread>

#include "app/tools/scancontext.h"
#include "app/tools/scanthread.h"

namespace qv {

class TBaseScanner : public QObject, public TScanReports {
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

 signals:
  void OnProcess(quint64 ACount, quint64 ASize, const QString& ACurrent, qint64 ACurrentSize,
                 qint64 ACurrentPos);
  // AError is empty when the scan ran to its end or was stopped.
  void OnProcessDone(quint64 ACount, quint64 ASize, const QString& AError);
  void OnFileFound(const QString& AName, const QString& APath, int AAttr, qint64 ASize,
                   const QDateTime& ADateTime);

 protected:
  virtual std::unique_ptr<TScanThread> CreateThread();
  virtual void ThreadEnded() {}
  // Stops and joins the worker; derived destructors call it before their members go.
  void Halt();
  const TScanSettings& Settings() const { return FSettings; }

  void Process(quint64 count, quint64 size, const QString& current, qint64 currentSize,
               qint64 currentPos) override;
  void FileFound(const TFoundFile& file) override;
  void ContextFound(const QString& fileName, qint64 size, qint64 pos) override;

 private:
  void ThreadDone();

  TScanSettings FSettings;
  std::unique_ptr<TScanThread> FThread;
  std::jthread FWorker;
};

class TContextScanner : public TBaseScanner {
  Q_OBJECT
 public:
  explicit TContextScanner(QObject* parent = nullptr);
  ~TContextScanner() override;

  TContext& Context() { return FContext; }
  // Copies another context's text and settings, unless a scan holds this one.
  void setContext(const TContext& value) { FContext.Assign(value); }

 signals:
  void OnContextFound(const QString& AFileName, qint64 ASize, qint64 APos);

 protected:
  std::unique_ptr<TScanThread> CreateThread() override;
  void ThreadEnded() override { FContext.Unlock(); }
  void ContextFound(const QString& fileName, qint64 size, qint64 pos) override;

 private:
  TContext FContext;
};

}  // namespace qv
