#pragma once
// Measures the MP3 files of one import on worker threads, a few files at once (most
// files are measured from their frames, but a file that must be decoded takes a while),
// so the window that imports them goes on answering. The window looks at the progress on
// a timer and adds the tracks, in the order they came, once every file is measured.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qv {

// What measuring one file found: its decoded size, or why it has none.
struct Mp3Measure {
  std::optional<int64_t> Bytes;
  QString Error;
};

class Mp3Measurer {
 public:
  Mp3Measurer() = default;
  // Stops the workers within a frame of the files they decode and joins them.
  ~Mp3Measurer();
  Mp3Measurer(const Mp3Measurer&) = delete;
  Mp3Measurer& operator=(const Mp3Measurer&) = delete;

  // Starts measuring `files` (once per measurer).
  void Start(const QStringList& files);
  // Stops within a frame; the files not measured to their end get no result.
  void Cancel();
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  int Count() const { return count_; }
  int Measured() const { return measured_.load(std::memory_order_acquire); }
  // Every file measured so far, by name.
  std::map<QString, Mp3Measure> Results() const;

 private:
  void Run();

  int count_ = 0;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> measured_{0};
  mutable std::mutex lock_;
  std::map<QString, Mp3Measure> results_;  // guarded by lock_
  QStringList files_;                       // set before the workers start
  std::atomic<int> next_{0};
  std::atomic<int> running_{0};
  std::vector<std::thread> workers_;
};

}  // namespace qv
