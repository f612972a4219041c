#include "platform/audio/mmconnector.h"

#include <algorithm>

#include "platform/audio/audioclock.h"
#include "platform/audio/audiodisplay.h"
#include "platform/audio/mmwaveout.h"

namespace qv {

TMMConnector::TMMConnector(TMMWaveOut* output) : output_(output) {}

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
  for (AudioDisplay* display : {Level1, Level2, Spectrum1}) {
    if (!display || !display->displayEnabled()) continue;
    const int wanted = std::max(1, display->framesWanted());
    frames_.resize(size_t(wanted) * 2);
    const int got = output_->latestFrames(frames_.data(), wanted);
    if (got > 0) display->feed(frames_.data(), got, output_->rate());
  }
}

}  // namespace qv
