#pragma once
// The normalizer's work for the tracks ticked before a burn, one after another on a
// worker thread: each track is decoded to CD audio in a WAV file of the work folder,
// peak-normalized there and encoded to a 256 kbit/s MP3 copy with LAME's Info tag, so
// that the copy decodes to as many samples as its source. The window looks at the
// progress on a timer; nothing here touches a window.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/normalizer/normalizenames.h"

class TLameCoder;

namespace qv {

struct NormalizeEntry {
  QString Source;  // the track's file
  int Index = -1;  // its row in the playlist
  NormalizeWorkNames Names;
};

class NormalizeQueue {
 public:
  enum class Step { Waiting, Decoding, Scanning, Scaling, Encoding, Finished };
  struct Progress {
    int Entry = 0;  // the entry under way
    Step At = Step::Waiting;
    int Percent = 0;
    // The peak of the last scanned file.
    std::optional<int32_t> Peak;
  };

  explicit NormalizeQueue(std::vector<NormalizeEntry> entries);
  // Cancels and waits for the worker, which stops within one block of audio.
  ~NormalizeQueue();
  NormalizeQueue(const NormalizeQueue&) = delete;
  NormalizeQueue& operator=(const NormalizeQueue&) = delete;

  // Starts the worker (once).
  void Start();
  // The worker stops after the block under way; the entry it was on does not complete.
  void Cancel();
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  Progress Now() const;

  // Once finished: which entries have a whole copy, why the run stopped (empty when it
  // was not a failure), and whether it was cancelled.
  const std::vector<NormalizeEntry>& Entries() const { return entries_; }
  std::vector<bool> Completed() const;
  QString Error() const;
  bool Cancelled() const { return cancel_.load(); }

  // Decodes `source` to CD audio into the WAV file `wav`; false when cancelled. Throws
  // Mp3DecodeError or std::runtime_error. `peak`, when given, receives the peak of the
  // samples written.
  static bool DecodeToWav(const QString& source, const QString& wav, const std::atomic<bool>& cancel,
                          const std::function<void(int percent)>& progress = {}, int32_t* peak = nullptr);
  // The encoder's settings for a copy: 44,100 Hz stereo, 256 kbit/s, high quality, with
  // the Info tag that tells a decoder the exact length.
  static void ConfigureEncoder(TLameCoder& coder);

 private:
  void Run();
  // False when cancelled; throws on failure.
  bool RunEntry(size_t i);
  void Report(Step at, int percent);

  std::vector<NormalizeEntry> entries_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  mutable std::mutex lock_;
  Progress progress_;              // guarded by lock_
  std::vector<bool> completed_;    // guarded by lock_
  QString error_;                  // guarded by lock_
  std::thread worker_;
};

}  // namespace qv
