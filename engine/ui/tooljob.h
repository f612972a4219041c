#pragma once
// Runs a track tool chain (BIN chunker, track checker) on a worker thread and reports to
// the job window: log lines, the track and total bars, the application title, and at the end
// AllowClose. The job window's Cancel reaches the worker through its Cancelled flag.
//
// The worker only queues its reports (the job window shows them from its own timer) and
// never waits for the GUI thread; the end of the chain reaches the GUI thread as a queued
// end handler, which lets the window close.
#include <QString>
#include <functional>
#include <memory>

#include "engine/tools/toolrun.h"

class TStatusForm;
class QWidget;
namespace qv {
class EngineThread;
}

class TToolJob {
 public:
  TToolJob();
  // Cancels a running chain and joins it; the job window is told the job is over.
  ~TToolJob();

  // Shows the job window over hostForm with the operation caption and runs chain on a
  // worker. The title reads "<titleWord> [<total>%]". Refused (false) while a chain runs.
  bool Start(TStatusForm& status, QWidget* hostForm, const QString& operation, const QString& titleWord,
             int64_t selectedSectors, std::function<TToolOutcome(const TToolRun&)> chain);
  // True from Start until the end handler has run on the GUI thread.
  bool Running() const { return running_; }
  // Serves the GUI thread's events until the end handler has run (tests, shutdown).
  void Wait();
  // The track bar's caption while a track is worked on, with %1 for its number; empty
  // leaves "Track Progress".
  QString TrackCaption;
  // Runs on the GUI thread once the job window may close (a dialog that started the job
  // may be freed then).
  std::function<void()> OnEnded;

 private:
  void Ended();

  TStatusForm* status_ = nullptr;
  std::unique_ptr<qv::EngineThread> worker_;
  bool running_ = false;
  // Queued end handlers of a job that is gone do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
