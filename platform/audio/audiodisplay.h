#pragma once
// What the connector feeds: a display that takes the latest output frames on every tick.
namespace qv {

class AudioDisplay {
 public:
  virtual ~AudioDisplay() = default;
  virtual bool displayEnabled() const = 0;
  // How many of the latest frames the display wants on each tick.
  virtual int framesWanted() const = 0;
  // The latest interleaved stereo frames of the output, oldest first, at `rate`; 0 when
  // the display is to take them at its own rate.
  virtual void feed(const float* stereo, int frames, int rate) = 0;
};

}  // namespace qv
