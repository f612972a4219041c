#pragma once
// The player's wave output and the chain in front of it: source -> equalizer -> volume
// stage -> device. Start, Pause, Restart, Stop and Close come from the main thread; the
// device pulls audio on its own thread (PortAudio) or on the clock (silent sink). OnStart
// and OnStop are raised on the main thread: Stop raises OnStop before it returns, and the
// end of the file raises it through the event queue. An end that is still queued when the
// user stops or starts again is dropped, so it can never advance a track that was not
// playing to its end.
#include <QObject>
#include <QString>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/mmaudiofile.h"

namespace qv {

class AudioClock;
class AudioSink;
class TMMEqualizer;

// The volume stage between equalizer and output.
class TMMVolume {
 public:
  bool Enabled = true;
  int Volume() const { return volume_; }
  void setVolume(int v) { volume_ = std::clamp(v, 0, kVolumeMax); }
  int Panning() const { return panning_; }
  void setPanning(int v) { panning_ = std::clamp(v, -kPanningMax, kPanningMax); }
  void process(float* stereo, int frames) const {
    if (Enabled) ApplyVolumePanning(stereo, frames, volume_, panning_);
  }

 private:
  std::atomic<int> volume_{kVolumeUnity};
  std::atomic<int> panning_{0};
};

// How the device hands out its buffers: on its own thread (Thread), or through the
// application's messages (Window, CallBack). Here a device always calls back on a thread
// of its own; in Thread mode that thread runs at the output's Priority, otherwise at
// the priority the audio system gave it.
enum class TMMCallBackMode { Window = 0, CallBack, Thread };
enum class TMMThreadPriority { Idle = 0, Lowest, Lower, Normal, Higher, Highest, TimeCritical };
// The unit of the output's Position: milliseconds, bytes of 16-bit stereo, or frames.
enum class TMMTimeFormat { Millisecond = 0, Byte, Sample };

class TMMWaveOut : public QObject {
  Q_OBJECT
 public:
  enum class State { Closed, Stopped, Playing, Paused };

  explicit TMMWaveOut(QObject* parent = nullptr);
  ~TMMWaveOut() override;

  void setInput(TMMAudioSource* source, TMMEqualizer* eq, TMMVolume* volume);
  // The clock of the silent sink and the connector; the system clock when not set. A clock
  // set here also makes the output silent, as does QUORVANE_AUDIO_OUTPUT=silent.
  void setClock(AudioClock* clock);
  AudioClock& clock() const;
  void setForceSilent(bool value) { forceSilent_ = value; }

  // Settings of the output, taking effect at the next open.
  int BufferSize() const { return bufferSize_; }  // bytes of 16-bit stereo per buffer
  void setBufferSize(int bytes) { bufferSize_ = std::max(0, bytes); }
  int NumBuffers() const { return numBuffers_; }
  void setNumBuffers(int n) { numBuffers_ = std::max(0, n); }
  TMMCallBackMode CallBackMode() const { return callBackMode_; }
  void setCallBackMode(TMMCallBackMode mode) { callBackMode_ = mode; }
  TMMThreadPriority Priority() const { return priority_; }
  void setPriority(TMMThreadPriority priority) { priority_ = priority; }
  TMMTimeFormat TimeFormat() const { return timeFormat_; }
  void setTimeFormat(TMMTimeFormat format) { timeFormat_ = format; }
  int DeviceID() const { return device_; }
  void setDeviceID(int id) { device_ = id; }
  QString ProductName() const { return productName_; }
  bool isSilent() const { return silent_; }

  State state() const { return state_; }
  bool isOpen() const { return state_ != State::Closed; }

  // Opens the device when closed, starts playing the source from its position and raises
  // OnStart. Throws AudioSourceError when the source cannot be opened.
  void Start();
  void Pause();
  void Restart();
  // Ends playing; raises OnStop when the output was open.
  void Stop();
  // Releases the device without an event.
  void Close();

  // What the device has taken since the last start, in TimeFormat units.
  int64_t Position() const;

  // The latest output frames (interleaved stereo), at most `frames`, oldest first.
  int latestFrames(float* stereo, int frames) const;
  int rate() const { return rate_; }

  // The silent sink in use, or null (for tests and the benchmark).
  class SilentSink* silentSink() const;

 signals:
  void OnStart();
  void OnStop();

 private:
  int render(float* stereo, int frames);
  void endOfStream(unsigned generation);
  void openSink();

  TMMAudioSource* source_ = nullptr;
  TMMEqualizer* eq_ = nullptr;
  TMMVolume* volume_ = nullptr;
  AudioClock* clock_ = nullptr;
  bool forceSilent_ = false;
  int bufferSize_ = 8192, numBuffers_ = 20, device_ = -1;
  TMMCallBackMode callBackMode_ = TMMCallBackMode::Thread;
  TMMThreadPriority priority_ = TMMThreadPriority::Normal;
  TMMTimeFormat timeFormat_ = TMMTimeFormat::Millisecond;
  // The nice value the device's thread is set to on its first render (Thread mode on a
  // device), and whether it has been.
  std::optional<int> renderNice_;
  std::atomic<bool> niceApplied_{false};
  QString productName_;
  bool silent_ = false;
  std::unique_ptr<AudioSink> sink_;
  State state_ = State::Closed;
  int rate_ = 44100;
  std::atomic<unsigned> generation_{0};
  // Render state, touched by the device's thread while playing.
  bool sourceDone_ = false;
  std::atomic<int64_t> framesOut_{0};
  int tailLeft_ = 0;
  // Ring of the latest output for the connector.
  mutable std::mutex tapMutex_;
  std::vector<float> tap_;
  size_t tapPos_ = 0;
  size_t tapFilled_ = 0;
};

}  // namespace qv
