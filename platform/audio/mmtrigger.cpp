/*
 * Runs one work at a time on a std::thread and reports on the owner's thread. Start creates a
 * fresh shared Control; the worker records its ending under lock_ and only then sets done_. poll,
 * driven by the timer, emits OnBufferReady until it sees done_, then joins the worker and emits
 * OnStop.
 */
#include "platform/audio/mmtrigger.h"

#include <exception>

namespace qv {

TMMTrigger::TMMTrigger(QObject* parent) : QObject(parent) {
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, &TMMTrigger::poll);
}

TMMTrigger::~TMMTrigger() { Close(); }

bool TMMTrigger::Start(Work work) {
  if (running_) return false;
  // A finished worker must be joined before thread_ is assigned again, because assigning over a
  // joinable std::thread terminates the program.
  join();
  control_ = std::make_shared<Control>();
  running_ = true;
  thread_ = std::thread([control = control_, work = std::move(work)] {
    Ending ending = Ending::Finished;
    QString error;
    try {
      work(*control);
      if (control->Cancelled()) ending = Ending::Cancelled;
    } catch (const std::exception& e) {
      ending = Ending::Failed;
      error = QString::fromUtf8(e.what());
    } catch (...) {
      ending = Ending::Failed;
      error = QStringLiteral("Unknown error");
    }
    {
      std::lock_guard lock(control->lock_);
      control->ending_ = ending;
      control->error_ = error;
    }
    control->done_.store(true);
  });
  timer_.start();
  emit OnStart();
  return true;
}

void TMMTrigger::Cancel() {
  if (control_) control_->cancel_.store(true);
}

void TMMTrigger::Close() {
  Cancel();
  join();
  timer_.stop();
  // With running_ false and the timer stopped, poll cannot emit OnStop later.
  running_ = false;
}

void TMMTrigger::join() {
  if (thread_.joinable()) thread_.join();
}

void TMMTrigger::poll() {
  if (!running_ || !control_) return;
  if (!control_->done_.load()) {
    emit OnBufferReady();
    return;
  }
  join();
  timer_.stop();
  running_ = false;
  Ending ending;
  QString error;
  {
    std::lock_guard lock(control_->lock_);
    ending = control_->ending_;
    error = control_->error_;
  }
  emit OnStop(ending, error);
}

}  // namespace qv
