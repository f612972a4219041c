#pragma once
// The trigger: pulls audio through a chain (decode, filter, write) as fast as it goes,
// on a worker thread of its own. The work checks Cancelled() between buffers and
// reports its progress through atomics; a timer on the owner's thread reads them and
// raises the events there, so a window never hears from the worker directly and the
// worker never waits for the window.
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qv {

class TMMTrigger : public QObject {
  Q_OBJECT
 public:
  enum class Ending { Finished, Cancelled, Failed };
  Q_ENUM(Ending)

  // What the work sees of its trigger; callable from the worker thread.
  class Control {
   public:
    bool Cancelled() const { return cancel_.load(); }
    void SetProgress(int percent) { progress_.store(percent); }
    void AddCount(int64_t n) { count_.fetch_add(n); }

   private:
    friend class TMMTrigger;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> progress_{0};
    std::atomic<int64_t> count_{0};
    std::mutex lock_;
    Ending ending_ = Ending::Finished;  // guarded by lock_
    QString error_;                     // guarded by lock_
  };
  // Runs on the worker thread. A failure is an exception (its text reaches OnStop); a
  // work that returns after Cancelled() became true has been cancelled.
  using Work = std::function<void(Control&)>;

  explicit TMMTrigger(QObject* parent = nullptr);
  // Cancels a running work and waits for it.
  ~TMMTrigger() override;

  // How often the events are raised while the work runs, in ms.
  void setInterval(int ms) { timer_.setInterval(ms); }

  // Starts the work and raises OnStart; false (and nothing happens) while one runs.
  bool Start(Work work);
  // Asks the work to stop after its current buffer; OnStop follows with Cancelled.
  void Cancel();
  // Cancels and waits for the worker; no OnStop is raised for that work.
  void Close();
  // From Start until OnStop (or Close).
  bool Running() const { return running_; }
  int Progress() const { return control_ ? control_->progress_.load() : 0; }
  int64_t Count() const { return control_ ? control_->count_.load() : 0; }

 signals:
  void OnStart();
  // Every interval while the work runs.
  void OnBufferReady();
  void OnStop(qv::TMMTrigger::Ending ending, const QString& error);

 private:
  void poll();
  void join();

  QTimer timer_;
  std::shared_ptr<Control> control_;
  std::thread thread_;
  bool running_ = false;
};

}  // namespace qv
