/*
 * Plays through a PortAudio output stream of interleaved 32-bit float stereo, pulling each buffer
 * from the render function on PortAudio's thread. init picks the device once; open builds a stream
 * that start, pause, resume and stop then drive. When render returns short, the callback pads with
 * silence and completes the stream; PortAudio's finished callback then calls ended, but only for
 * such a run-out end. MakePortAudioSink returns null when initialisation or the device choice
 * fails.
 */
#include <portaudio.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/audio/audiosink.h"

namespace qv {

namespace {

// PortAudio is initialised once per sink and terminated with it; the library counts.
class PortAudioSink : public AudioSink {
 public:
  explicit PortAudioSink(int device) : device_(device) {}
  ~PortAudioSink() override {
    closeStream();
    if (initialized_) Pa_Terminate();
  }

  bool init() {
    initialized_ = Pa_Initialize() == paNoError;
    if (!initialized_) return false;
    // An index outside the device list, such as the -1 default, falls back to the system's default
    // output device.
    const PaDeviceIndex dev = device_ >= 0 && device_ < Pa_GetDeviceCount() ? device_ : Pa_GetDefaultOutputDevice();
    if (dev == paNoDevice) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
    // The stream is always opened with two channels, so a mono-only device is refused.
    if (!info || info->maxOutputChannels < 2) return false;
    chosen_ = dev;
    name_ = QString::fromUtf8(info->name);
    return true;
  }

  bool open(int rate, int framesPerBuffer, int numBuffers, Render render, std::function<void()> ended) override {
    closeStream();
    render_ = std::move(render);
    ended_ = std::move(ended);
    PaStreamParameters out{};
    out.device = chosen_;
    out.channelCount = 2;
    out.sampleFormat = paFloat32;
    // The latency asked for is a quarter of the whole queue, and never below the device's minimum;
    // 2048 frames times 20 buffers at 44100 Hz gives 0.93 s, so about 0.23 s.
    out.suggestedLatency = std::max(Pa_GetDeviceInfo(chosen_)->defaultLowOutputLatency,
                                    double(framesPerBuffer) * std::max(1, numBuffers) / rate / 4);
    const PaError err = Pa_OpenStream(&stream_, nullptr, &out, rate, std::max(64, framesPerBuffer), paNoFlag,
                                      &PortAudioSink::callback, this);
    if (err != paNoError) {
      stream_ = nullptr;
      return false;
    }
    Pa_SetStreamFinishedCallback(stream_, &PortAudioSink::finished);
    return true;
  }

  void start() override {
    if (!stream_) return;
    // A PortAudio stream has to be stopped before it can be started again. reachedEnd_ is cleared
    // so an end from an earlier run is not reported for this one.
    stop();
    paused_ = false;
    reachedEnd_ = false;
    Pa_StartStream(stream_);
  }
  // The stream keeps running while paused; the callback writes silence and does not call render,
  // so the source does not move on.
  void pause() override { paused_ = true; }
  void resume() override { paused_ = false; }
  void stop() override {
    if (stream_ && Pa_IsStreamActive(stream_) == 1) Pa_AbortStream(stream_);
    else if (stream_ && Pa_IsStreamStopped(stream_) == 0) Pa_AbortStream(stream_);
  }
  QString productName() const override { return name_; }

 private:
  void closeStream() {
    if (!stream_) return;
    // The stream is aborted before it is closed, so no callback is left running when it is closed.
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
    stream_ = nullptr;
  }

  static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* user) {
    auto* self = static_cast<PortAudioSink*>(user);
    auto* out = static_cast<float*>(output);
    if (self->paused_) {
      std::memset(out, 0, frames * 2 * sizeof(float));
      return paContinue;
    }
    const int got = self->render_ ? self->render_(out, int(frames)) : 0;
    if (got < int(frames)) {
      // A negative count from render counts as 0 frames, so the whole buffer becomes silence.
      std::memset(out + size_t(std::max(0, got)) * 2, 0, (frames - std::max(0, got)) * 2 * sizeof(float));
      self->reachedEnd_ = true;
      // paComplete lets PortAudio finish playing the buffers already queued, then it calls
      // finished.
      return paComplete;
    }
    return paContinue;
  }
  static void finished(void* user) {
    auto* self = static_cast<PortAudioSink*>(user);
    // Also called after an abort; only a stream that ran out reports its end.
    if (self->reachedEnd_.exchange(false) && self->ended_) self->ended_();
  }

  int device_;
  PaDeviceIndex chosen_ = paNoDevice;
  bool initialized_ = false;
  PaStream* stream_ = nullptr;
  QString name_;
  Render render_;
  std::function<void()> ended_;
  std::atomic<bool> paused_{false};
  std::atomic<bool> reachedEnd_{false};
};

}  // namespace

std::unique_ptr<AudioSink> MakePortAudioSink(int device) {
  auto sink = std::make_unique<PortAudioSink>(device);
  if (!sink->init()) return nullptr;
  return sink;
}

}  // namespace qv
