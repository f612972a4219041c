#pragma once
// The player's audio file source: an MP3 file decoded by its own libmpg123 handle to
// interleaved stereo float samples at the file's own rate. The position and length are
// in milliseconds. Volume (0 to 32768, 16384 leaving the level as it is) and panning
// (-32768 full left to 32768 full right) are stored clamped and applied to what is read.
// The main thread seeks and re-points the source while the output's thread reads it;
// a lock keeps the handle consistent.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace qv {

class AudioSourceError : public std::runtime_error {
 public:
  explicit AudioSourceError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// Sample arithmetic of the volume stages.
constexpr int kVolumeUnity = 16384;
constexpr int kVolumeMax = 32768;
constexpr int kPanningMax = 32768;
void ApplyVolumePanning(float* stereo, int frames, int volume, int panning);

// What the wave output plays: a source of interleaved stereo float frames at its own
// rate. The output's thread reads while the main thread asks for the position.
class TMMAudioSource {
 public:
  virtual ~TMMAudioSource() = default;
  // Throws AudioSourceError when the source cannot be played.
  virtual void open() = 0;
  virtual int SampleRate() = 0;
  virtual int64_t Length() = 0;    // ms
  virtual int64_t Position() = 0;  // ms
  // Fewer frames than asked only at the end (0 there).
  virtual int read(float* stereo, int frames) = 0;
};

class TMMAudioFile : public TMMAudioSource {
 public:
  TMMAudioFile();
  ~TMMAudioFile() override;
  TMMAudioFile(const TMMAudioFile&) = delete;
  TMMAudioFile& operator=(const TMMAudioFile&) = delete;

  // Naming a file closes the open one; the file is opened when it is first needed
  // (length, position, reading), or explicitly by open().
  QString FileName() const;
  void setFileName(const QString& name);

  // Opens FileName. Throws AudioSourceError when it is no playable MP3 file.
  void open() override;
  bool isOpen() const;
  void close();

  // Throw AudioSourceError when the file cannot be opened.
  int64_t Length() override;    // ms
  int64_t Position() override;  // ms
  // Takes effect at once; a position past the end is the end, one before the start the start.
  void setPosition(int64_t ms);
  int SampleRate() override;
  int Channels();  // of the file; what read() gives is always stereo

  int Volume() const { return volume_; }
  void setVolume(int v);
  int Panning() const { return panning_; }
  void setPanning(int v);

  // Reads up to `frames` stereo frames; fewer only at the end of the file (0 there).
  // Throws AudioSourceError when decoding fails hard.
  int read(float* stereo, int frames) override;
  bool atEnd() const;

 private:
  void openLocked();
  struct State;
  mutable std::mutex mutex_;
  QString fileName_;
  std::unique_ptr<State> d_;
  std::atomic<int> volume_{kVolumeUnity};
  std::atomic<int> panning_{0};
};

}  // namespace qv
