#include "engine/record/mp3measurer.h"

#include <exception>

#include "engine/sources/getmp3decodeddata.h"
#include "platform/mp3decode/mp3decoder.h"

namespace qv {

Mp3Measurer::~Mp3Measurer() {
  Cancel();
  if (worker_.joinable()) worker_.join();
}

void Mp3Measurer::Start(const QStringList& files) {
  if (worker_.joinable()) return;
  count_ = int(files.size());
  worker_ = std::thread([this, files] { Run(files); });
}

void Mp3Measurer::Cancel() { cancelled_.store(true, std::memory_order_release); }

void Mp3Measurer::Run(QStringList files) {
  for (const QString& file : files) {
    if (cancelled_.load(std::memory_order_acquire)) break;
    Mp3Measure measure;
    try {
      measure.Bytes = GetMP3DecodedSize(file);
    } catch (const Mp3DecodeError& e) {
      measure.Error = e.message();
    } catch (const std::exception& e) {
      measure.Error = QStringLiteral("Unable to measure the MP3 file %1: %2").arg(file, QString::fromUtf8(e.what()));
    }
    {
      std::lock_guard guard(lock_);
      results_[file] = measure;
    }
    measured_.fetch_add(1, std::memory_order_acq_rel);
  }
  finished_.store(true, std::memory_order_release);
}

std::map<QString, Mp3Measure> Mp3Measurer::Results() const {
  std::lock_guard guard(lock_);
  return results_;
}

}  // namespace qv
