#include "engine/record/mp3measurer.h"

#include <algorithm>
#include <exception>

#include "engine/sources/getmp3decodeddata.h"
#include "platform/mp3decode/mp3decoder.h"

namespace qv {

namespace {

// A file measured by decoding is all computing: a few at once, leaving the rest of the
// machine to the burn and the windows.
constexpr unsigned kMaxWorkers = 4;

}  // namespace

Mp3Measurer::~Mp3Measurer() {
  Cancel();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
}

void Mp3Measurer::Start(const QStringList& files) {
  if (!workers_.empty() || finished_.load()) return;
  files_ = files;
  count_ = int(files.size());
  if (files.isEmpty()) {
    finished_.store(true, std::memory_order_release);
    return;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency() / 2);
  const int workers = int(std::min({kMaxWorkers, cores, unsigned(files.size())}));
  running_.store(workers);
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Run(); });
}

void Mp3Measurer::Cancel() { cancelled_.store(true, std::memory_order_release); }

void Mp3Measurer::Run() {
  for (;;) {
    if (cancelled_.load(std::memory_order_acquire)) break;
    const int index = next_.fetch_add(1);
    if (index >= files_.size()) break;
    const QString file = files_.at(index);
    Mp3Measure measure;
    try {
      measure.Bytes = GetMP3DecodedSize(file, &cancelled_);
    } catch (const Mp3DecodeError& e) {
      measure.Error = e.message();
    } catch (const std::exception& e) {
      measure.Error = QStringLiteral("Unable to measure the MP3 file %1: %2").arg(file, QString::fromUtf8(e.what()));
    }
    // A file cut short by a cancel has no result.
    if (cancelled_.load(std::memory_order_acquire)) break;
    {
      std::lock_guard guard(lock_);
      results_[file] = measure;
    }
    measured_.fetch_add(1, std::memory_order_acq_rel);
  }
  // The last worker out tells that every file has been measured (or dropped).
  if (running_.fetch_sub(1) == 1) finished_.store(true, std::memory_order_release);
}

std::map<QString, Mp3Measure> Mp3Measurer::Results() const {
  std::lock_guard guard(lock_);
  return results_;
}

}  // namespace qv
