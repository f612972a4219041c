#pragma once
// A playlist and a display for the player's tests: plain rows and recorded texts.
#include <QString>
#include <QStringList>
#include <vector>

#include "app/player/playerplaylist.h"
#include "app/player/playerview.h"
#include "platform/audio/audioclock.h"

namespace qv::test {

struct FakeItem {
  QString caption;
  QStringList columns;  // time, artist, path, duration, identifier, normalized copy
  int image = kImageIdle;
  bool selected = false;
};

class FakePlaylist : public PlayerPlaylist {
 public:
  std::vector<FakeItem> items;
  bool multiSelect = true;
  int focused = -1;

  // Items for the given paths, with identifiers "id0", "id1", ...
  void setPaths(const QStringList& paths);
  void select(std::initializer_list<int> which);
  std::vector<int> images() const;
  std::vector<int> selection() const;

  int Count() const override { return int(items.size()); }
  int SelectedIndex() const override;
  int SelectedCount() const override;
  QString Caption(int item) const override { return items.at(item).caption; }
  QString Column(int item, int column) const override { return items.at(item).columns.value(column); }
  int ImageIndex(int item) const override { return items.at(item).image; }
  void SetImageIndex(int item, int image) override { items.at(item).image = image; }
  void SetSelected(int item, bool selected) override { items.at(item).selected = selected; }
  void DeselectAll() override;
  void SetFocused(int item) override;
  void SetMultiSelect(bool on) override { multiSelect = on; }
};

class FakeView : public PlayerView {
 public:
  int64_t sliderMax = -1, slider = -1;
  QString time, nowPlaying, bitRate, sampleRate, status;
  QString indicators[4];
  QStringList trackInf;
  double knobMin = -1, knobMax = -1, knob = -1;
  bool nowPlayingShown = false;

  void setSliderMax(int64_t ms) override { sliderMax = ms; }
  void setSliderPosition(int64_t ms) override { slider = ms; }
  int64_t sliderPosition() const override { return slider; }
  void setTimeText(const QString& t) override { time = t; }
  void setIndicatorText(int i, const QString& t) override { indicators[i] = t; }
  void setNowPlaying(const QString& t) override { nowPlaying = t; }
  void showNowPlaying() override { nowPlayingShown = true; }
  void setBitRateText(const QString& t) override { bitRate = t; }
  void setSampleRateText(const QString& t) override { sampleRate = t; }
  void setTrackInfCaptions(const QStringList& c) override { trackInf = c; }
  void setKnobScale(double lo, double hi) override { knobMin = lo, knobMax = hi; }
  void setKnobMaximum(double hi) override { knobMax = hi; }
  void setKnobValue(double v) override { knob = v; }
  double knobValue() const override { return knob; }
  void setStatusText(const QString& t) override { status = t; }
};

// Tones made once per program with sox and lame: 44.1 kHz stereo 128 kbit/s.
QString ToneTrack(const QString& name, double seconds);
// A file with an .mp3 name and no MPEG audio in it.
QString JunkTrack();

}  // namespace qv::test
