#pragma once
// A job window that also notes every track bar value and track caption a job reports,
// whichever thread reports it, before the window shows them: a job faster than the
// window's refresh still shows whether its track bar moved.
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <mutex>
#include <vector>

#include "engine/ui/statusform.h"

namespace qv::test {

class BarWatchingStatusForm : public TStatusForm {
 public:
  std::vector<int> TrackValues() const {
    std::lock_guard guard(lock_);
    return trackValues_;
  }
  QStringList TrackCaptions() const {
    std::lock_guard guard(lock_);
    return trackCaptions_;
  }
  void Forget() {
    std::lock_guard guard(lock_);
    trackValues_.clear();
    trackCaptions_.clear();
  }
  // Values strictly between empty and full were shown: the bar moved within a track.
  bool TrackBarMoved() const {
    for (int v : TrackValues())
      if (v > 0 && v < 100) return true;
    return false;
  }

 protected:
  void ShowProgress(qv::JobBar bar, int percent) override {
    if (bar == qv::JobBar::Track) {
      std::lock_guard guard(lock_);
      trackValues_.push_back(percent);
    }
    TStatusForm::ShowProgress(bar, percent);
  }
  void ShowCaption(qv::JobCaption caption, const QString& text) override {
    if (caption == qv::JobCaption::TrackProgress) {
      std::lock_guard guard(lock_);
      trackCaptions_ << text;
    }
    TStatusForm::ShowCaption(caption, text);
  }

 private:
  mutable std::mutex lock_;
  std::vector<int> trackValues_;
  QStringList trackCaptions_;
};

}  // namespace qv::test
