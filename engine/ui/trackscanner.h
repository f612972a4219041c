#pragma once
// The track checker's job: the layout component owns one scanner and starts it for its
// selected tracks; the checks run on a worker and report in the job window.
#include <vector>

#include "engine/model/layoutmodel.h"
#include "engine/tools/trackchecker.h"
#include "engine/ui/tooljob.h"

class TStatusForm;
class QWidget;

// The selected rows of a layout as tool tracks, numbered by their rows from 1.
std::vector<TSelectedTrack> SelectedLayoutTracks(const qv::LayoutModel& layout);

class TTrackScanner {
 public:
  explicit TTrackScanner(TStatusForm& status) : status_(status) {}

  QWidget* HostForm = nullptr;
  std::vector<TSelectedTrack> LayoutItems;
  int32_t SelectedSectors = 0;

  void Scan();
  TToolJob& Job() { return job_; }

 private:
  TStatusForm& status_;
  TToolJob job_;
};
