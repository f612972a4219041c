#pragma once
// Runs a track tool chain (BIN chunker, track checker) on a worker thread and reports to
// the job window: log lines, the two bars, the application title, and at the end
// AllowClose. The job window's Cancel reaches the worker through its Cancelled flag.
#include <QString>
#include <functional>
#include <thread>

#include "engine/tools/toolrun.h"

class TStatusForm;
class QWidget;

class TToolJob {
 public:
  ~TToolJob();  // cancels a running chain and waits for it, serving its reports meanwhile

  // Shows the job window over hostForm with the operation caption and runs chain on a
  // worker. The title reads "<titleWord> [<total>%]". Refused (false) while a chain runs.
  bool Start(TStatusForm& status, QWidget* hostForm, const QString& operation, const QString& titleWord,
             int64_t selectedSectors, std::function<TToolOutcome(const TToolRun&)> chain);
  bool Running() const;
  // Waits for the chain, serving the GUI thread's events (for tests and shutdown).
  void Wait();

 private:
  std::thread worker_;
  std::atomic<bool> running_{false};
};
