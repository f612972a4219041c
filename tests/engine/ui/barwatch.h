#pragma once
// A job window that also notes every track bar value and caption a job reports,
// whichever thread reports it, before the window shows them: a job faster than the
// window's refresh still shows whether its track bar moved.
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <map>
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
  QStringList TrackCaptions() const { return Captions(qv::JobCaption::TrackProgress); }
  QStringList Captions(qv::JobCaption caption) const {
    std::lock_guard guard(lock_);
    auto it = captions_.find(caption);
    return it == captions_.end() ? QStringList() : it->second;
  }
  void Forget() {
    std::lock_guard guard(lock_);
    trackValues_.clear();
    captions_.clear();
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
    {
      std::lock_guard guard(lock_);
      captions_[caption] << text;
    }
    TStatusForm::ShowCaption(caption, text);
  }

 private:
  mutable std::mutex lock_;
  std::vector<int> trackValues_;
  std::map<qv::JobCaption, QStringList> captions_;
};

}  // namespace qv::test
