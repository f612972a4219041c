#pragma once
// A named pipe that tells whether anything opened it for reading. A reader that opens a
// pipe waits until a writer comes; the watch is that writer: it keeps trying to open the
// other end without waiting, and when that succeeds someone is reading (or blocked in
// open), so it notes it and closes, which releases the reader with an empty read. A test
// that hands the pipe to code that must never read it fails on Opened() instead of
// hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

namespace qv::test {

class FifoWatch {
 public:
  explicit FifoWatch(const QString& path) : path_(path) {
    ::unlink(QFile::encodeName(path).constData());
    made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (made_) watcher_ = std::thread([this] { Watch(); });
  }
  ~FifoWatch() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    ::unlink(QFile::encodeName(path_).constData());
  }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;

  bool Made() const { return made_; }
  const QString& Path() const { return path_; }
  // How often something had the pipe open for reading.
  int Opened() const { return opened_.load(); }

 private:
  void Watch() {
    const QByteArray name = QFile::encodeName(path_);
    while (!stop_) {
      // ENXIO while no reader has it open.
      const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ++opened_;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  QString path_;
  bool made_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> opened_{0};
  std::thread watcher_;
};

}  // namespace qv::test
