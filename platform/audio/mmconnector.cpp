/*
 * Runs the display feed on the output clock's ticker. setEnabled adds or removes a ticker that
 * calls tick, and while the output plays, tick reads the latest frames once and hands each enabled
 * display its own share of them.
 */
#include "platform/audio/mmconnector.h"

#include <algorithm>

#include "platform/audio/audioclock.h"
#include "platform/audio/audiodisplay.h"
#include "platform/audio/mmwaveout.h"

namespace qv {

TMMConnector::TMMConnector(TMMWaveOut* output) : output_(output) {}

// Disabling here removes the ticker, whose callback captures this, before the object is destroyed.
TMMConnector::~TMMConnector() { setEnabled(false); }

void TMMConnector::setEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (enabled_) {
    ticker_ = output_->clock().addTicker(kTickMs, [this] { tick(); });
  } else if (ticker_) {
    output_->clock().removeTicker(ticker_);
    ticker_ = 0;
  }
}

void TMMConnector::tick() {
  if (output_->state() != TMMWaveOut::State::Playing) return;
  ++ticks_;
  AudioDisplay* const displays[] = {Level1, Level2, Spectrum1};
  int wanted = 0;
  for (AudioDisplay* display : displays)
    if (display && display->displayEnabled()) wanted = std::max(wanted, std::max(1, display->framesWanted()));
  if (wanted == 0) return;
  // One copy of the latest frames serves every display: each takes its own tail of it.
  frames_.resize(size_t(wanted) * 2);
  const int got = output_->latestFrames(frames_.data(), wanted);
  if (got <= 0) return;
  const int rate = AutoConvert ? output_->rate() : 0;
  for (AudioDisplay* display : displays) {
    if (!display || !display->displayEnabled()) continue;
    const int n = std::min(got, std::max(1, display->framesWanted()));
    display->feed(frames_.data() + size_t(got - n) * 2, n, rate);
  }
}

}  // namespace qv
