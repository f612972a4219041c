#include "engine/record/mainthreadqueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <cstdint>
#include <deque>
#include <mutex>

namespace qv {

namespace {

class Waker;

std::mutex queueLock;
std::deque<std::function<void()>> queue;  // guarded by queueLock
Waker* waker = nullptr;                   // guarded by queueLock; lives on the main thread

void runQueued() {
  for (;;) {
    std::function<void()> function;
    {
      std::lock_guard lock(queueLock);
      if (queue.empty()) return;
      function = std::move(queue.front());
      queue.pop_front();
    }
    function();
  }
}

class Waker : public QObject {
 public:
  explicit Waker(QObject* owner) : QObject(owner), fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      uint64_t count;
      while (::read(fd_, &count, sizeof count) > 0) {
      }
      runQueued();
    });
  }
  ~Waker() override {
    {
      std::lock_guard lock(queueLock);
      if (waker == this) waker = nullptr;
    }
    ::close(fd_);
  }
  bool valid() const { return fd_ >= 0; }
  // Called under queueLock.
  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
  }

 private:
  int fd_;
};

}  // namespace

void MainThreadQueue::Prepare() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  std::lock_guard lock(queueLock);
  if (waker) return;
  auto* made = new Waker(app);
  if (made->valid())
    waker = made;
  else
    delete made;
}

void MainThreadQueue::RunPending() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) runQueued();
}

void MainThreadQueue::Post(std::function<void()> function) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    function();
    return;
  }
  Prepare();
  {
    std::lock_guard lock(queueLock);
    queue.push_back(std::move(function));
    if (waker) {
      waker->wake();
      return;
    }
  }
  // Not set up (first post from a worker, or no event descriptor): Qt's own queue
  // carries the wake-up instead.
  QMetaObject::invokeMethod(app, &runQueued, Qt::QueuedConnection);
}

}  // namespace qv
