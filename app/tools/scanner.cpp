#include "app/tools/scanner.h"

namespace qv {

TBaseScanner::TBaseScanner(QObject* parent) : QObject(parent) {}

TBaseScanner::~TBaseScanner() { Halt(); }

void TBaseScanner::Halt() {
  if (FWorker.joinable()) {
    FWorker.request_stop();
    FWorker.join();
  }
}

std::unique_ptr<TScanThread> TBaseScanner::CreateThread() {
  return std::make_unique<TScanThread>(FSettings, *this);
}

void TBaseScanner::Start() {
  if (IsScanning()) return;
  FThread = CreateThread();
  TScanThread* thread = FThread.get();
  FWorker = std::jthread([this, thread](std::stop_token stop) {
    thread->Execute(stop);
    QMetaObject::invokeMethod(this, [this] { ThreadDone(); }, Qt::QueuedConnection);
  });
}

void TBaseScanner::Stop() {
  if (IsScanning()) FWorker.request_stop();
}

void TBaseScanner::ThreadDone() {
  if (FWorker.joinable()) FWorker.join();
  const std::unique_ptr<TScanThread> thread = std::move(FThread);
  if (!thread) return;
  ThreadEnded();
  emit OnProcessDone(thread->Count(), thread->TotalSize(), thread->Error());
}

// The reports below run on the worker: each is queued, never waited for. Queued calls
// still pending when the scanner is destroyed are dropped with it.
void TBaseScanner::Process(quint64 count, quint64 size, const QString& current,
                           qint64 currentSize, qint64 currentPos) {
  QMetaObject::invokeMethod(
      this, [=, this] { emit OnProcess(count, size, current, currentSize, currentPos); },
      Qt::QueuedConnection);
}

void TBaseScanner::FileFound(const TFoundFile& f) {
  QMetaObject::invokeMethod(
      this, [f, this] { emit OnFileFound(f.Name, f.Path, f.Attr, f.Size, f.DateTime); },
      Qt::QueuedConnection);
}

void TBaseScanner::ContextFound(const QString&, qint64, qint64) {}

TContextScanner::TContextScanner(QObject* parent) : TBaseScanner(parent) {}

TContextScanner::~TContextScanner() { Halt(); }

std::unique_ptr<TScanThread> TContextScanner::CreateThread() {
  FContext.Lock();
  return std::make_unique<TContextScanThread>(Settings(), FContext, *this);
}

void TContextScanner::ContextFound(const QString& fileName, qint64 size, qint64 pos) {
  QMetaObject::invokeMethod(
      this, [=, this] { emit OnContextFound(fileName, size, pos); }, Qt::QueuedConnection);
}

}  // namespace qv
