#pragma once
// Hands functions to the application's main thread without waiting for them: the
// way a worker's end handler reaches the main thread.
//
// The functions wait in a queue of our own and the main thread is woken through an
// event descriptor, so nothing a worker allocates is handed over inside Qt's event
// queue, whose locks thread checkers cannot see; the queue's mutex orders everything
// the worker did before the function runs.
#include <functional>

namespace qv {

class MainThreadQueue {
 public:
  // Sets the queue up; a no-op unless called on the main thread with an application
  // object. Every job status calls it when it is made (on the main thread).
  static void Prepare();
  // Queues `function` for the main thread and returns at once. Without an
  // application object (no main loop at all) it runs at once on the calling thread.
  static void Post(std::function<void()> function);
  // Runs, on the main thread, every function queued so far (a job torn down lets its
  // workers' end handlers log before its final line).
  static void RunPending();
};

}  // namespace qv
