#include "app/tools/scanner.h"

#include <QFile>
#include <QPointer>

#include "engine/record/mainthreadqueue.h"

namespace qv {

namespace {
// How often found entries reach the owner while a scan runs; the end of a scan is
// delivered at once.
constexpr int kDeliveryIntervalMs = 50;
}  // namespace

TBaseScanner::TBaseScanner(QObject* parent) : QObject(parent), FDeliveryTimer(this) {
  FDeliveryTimer.setInterval(kDeliveryIntervalMs);
  connect(&FDeliveryTimer, &QTimer::timeout, this, &TBaseScanner::DeliverReports);
}

TBaseScanner::~TBaseScanner() { Halt(); }

void TBaseScanner::Halt() {
  if (FWorker.joinable()) {
    FWorker.request_stop();
    FWorker.join();
  }
}

std::unique_ptr<TScanThread> TBaseScanner::CreateThread(TScanReportQueue& reports) {
  return std::make_unique<TScanThread>(FSettings, reports);
}

void TBaseScanner::Start() {
  if (IsScanning()) return;
  FTruncated = false;
  MainThreadQueue::Prepare();
  FReports = std::make_shared<TScanReportQueue>();
  FThread = CreateThread(*FReports);
  TScanThread* thread = FThread.get();
  // A wake-up finds the scanner only while its queue lives: a scanner destroyed meanwhile
  // took the queue with it. Found entries are taken as they come, so the end of a scan
  // leaves little to deliver.
  const std::weak_ptr<TScanReportQueue> reports = FReports;
  const auto deliverSoon = [this, reports] {
    MainThreadQueue::Post([this, reports] {
      if (!reports.expired()) DeliverReports();
    });
  };
  FReports->SetWake(deliverSoon);
  FWorker = std::jthread([thread, reports, deliverSoon](std::stop_token stop) {
    thread->Execute(stop);
    if (const auto queue = reports.lock()) queue->Finish();
    deliverSoon();
  });
  FDeliveryTimer.start();
}

void TBaseScanner::Stop() {
  if (IsScanning()) FWorker.request_stop();
}

void TBaseScanner::DeliverReports() {
  if (FDelivering || !FReports) return;  // a handler's own event loop: the outer call goes on
  FDelivering = true;
  const QPointer<TBaseScanner> alive(this);
  bool finished = false;
  for (;;) {
    TScanBatch batch = FReports->Take();
    if (batch.Empty()) break;
    for (const TScanEvents& events : batch.Events) {
      uint32_t folder = UINT32_MAX;
      QString folderText;
      for (const TScanEvents::Item& e : events.Items) {
        // The entries of one folder share its text.
        if (e.Folder != folder) {
          folder = e.Folder;
          folderText = QFile::decodeName(events.At(folder));
        }
        const QString name = QFile::decodeName(events.At(e.Name));
        if (e.What == TScanEvents::FileFound) {
          // The instant in UTC: the same moment as local time, without a time-zone look-up
          // per file; toLocalTime() shows it as the desktop's clock would.
          emit OnFileFound(name, folderText, e.Attr, e.Size, QDateTime::fromMSecsSinceEpoch(e.When, Qt::UTC));
        } else {
          const bool slash = folderText.isEmpty() || folderText.endsWith(u'/');
          ContextFound(slash ? folderText + name : folderText + u'/' + name, e.Size, e.When);
        }
        if (!alive) return;
      }
    }
    if (batch.Progress) {
      const TScanProgress& p = *batch.Progress;
      emit OnProcess(p.Count, p.Size, QFile::decodeName(p.Current.c_str()), p.CurrentSize, p.CurrentPos);
      if (!alive) return;
    }
    finished = finished || batch.Finished;
  }
  FDelivering = false;
  if (finished) ThreadDone();
}

void TBaseScanner::ThreadDone() {
  FDeliveryTimer.stop();
  if (FWorker.joinable()) FWorker.join();
  const std::unique_ptr<TScanThread> thread = std::move(FThread);
  FReports.reset();
  if (!thread) return;
  FTruncated = thread->Truncated();
  ThreadEnded();
  emit OnProcessDone(thread->Count(), thread->TotalSize(), thread->Error());
}

TContextScanner::TContextScanner(QObject* parent) : TBaseScanner(parent) {}

TContextScanner::~TContextScanner() { Halt(); }

std::unique_ptr<TScanThread> TContextScanner::CreateThread(TScanReportQueue& reports) {
  FContext.Lock();
  auto thread = std::make_unique<TContextScanThread>(Settings(), FContext, reports);
  thread->SetMaxHits(FMaxHits);
  return thread;
}

void TContextScanner::ContextFound(const QString& fileName, qint64 size, qint64 pos) {
  emit OnContextFound(fileName, size, pos);
}

}  // namespace qv
