#pragma once
// What the player shows. The main window implements it over its controls; every call has
// a default that does nothing, so a window (or a test) implements only what it has.
#include <QString>
#include <QStringList>

namespace qv {

class PlayerView {
 public:
  virtual ~PlayerView() = default;
  // The position slider (MMSliderx1).
  virtual void setSliderMax(int64_t ms) {}
  virtual void setSliderPosition(int64_t ms) {}
  virtual int64_t sliderPosition() const { return 0; }
  // quorvanex, and the tool window's indicators 1 to 3 (quorvane1 .. quorvane3).
  virtual void setTimeText(const QString& text) {}
  virtual void setIndicatorText(int indicator, const QString& text) {}
  // ALScrollingText1.
  virtual void setNowPlaying(const QString& text) {}
  virtual void showNowPlaying() {}
  // Label7 and Label8.
  virtual void setBitRateText(const QString& text) {}
  virtual void setSampleRateText(const QString& text) {}
  // The fifteen "MP3 TrackINF" items, in menu order.
  virtual void setTrackInfCaptions(const QStringList& captions) {}
  // Knob1.
  virtual void setKnobScale(double minimum, double maximum) {}
  virtual void setKnobMaximum(double maximum) {}
  virtual void setKnobValue(double value) {}
  virtual double knobValue() const { return 0; }
  // Status bar panel 1: why a track was skipped.
  virtual void setStatusText(const QString& text) {}
};

}  // namespace qv
