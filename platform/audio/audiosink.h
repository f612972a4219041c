#pragma once
// Where the chain's output goes: a sound device through PortAudio, or the silent sink,
// which consumes samples at the stream's rate on an AudioClock and sounds nothing (for
// machines without sound and for tests). Both pull buffers from a render function and
// report the end of the stream once, from whatever thread noticed it.
#include <QString>
#include <functional>
#include <memory>

namespace qv {

class AudioClock;

class AudioSink {
 public:
  // Fills up to `frames` interleaved stereo frames; fewer means the stream has ended.
  using Render = std::function<int(float* stereo, int frames)>;

  virtual ~AudioSink() = default;
  virtual bool open(int rate, int framesPerBuffer, int numBuffers, Render render, std::function<void()> ended) = 0;
  virtual void start() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;
  virtual QString productName() const = 0;
};

// Null when no device could be opened.
std::unique_ptr<AudioSink> MakePortAudioSink(int device);

class SilentSink : public AudioSink {
 public:
  explicit SilentSink(AudioClock& clock);
  ~SilentSink() override;
  bool open(int rate, int framesPerBuffer, int numBuffers, Render render, std::function<void()> ended) override;
  void start() override;
  void pause() override;
  void resume() override;
  void stop() override;
  QString productName() const override { return QStringLiteral("Silent output"); }

  // Frames played so far (by the clock) and frames rendered (played plus queued).
  int64_t playedFrames() const;
  int64_t renderedFrames() const { return rendered_; }

 private:
  void tick();
  AudioClock& clock_;
  int rate_ = 44100, bufferFrames_ = 2048, numBuffers_ = 20;
  Render render_;
  std::function<void()> ended_;
  int ticker_ = 0;
  int64_t startMs_ = 0;      // clock time the play time counts from
  int64_t playedBase_ = 0;   // frames played before the last resume
  bool running_ = false;
  bool paused_ = false;
  int64_t rendered_ = 0;
  int64_t endAt_ = -1;       // frames rendered when the render came up short
  bool endReported_ = false;
  std::vector<float> buffer_;
};

}  // namespace qv
