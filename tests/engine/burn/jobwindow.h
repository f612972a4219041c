#pragma once
// The job window a test's burns report to, standing in as the program's one.
#include <memory>

#include "engine/ui/statusform.h"

namespace qv::test {

inline std::unique_ptr<TStatusForm> installJobWindow() {
  auto window = std::make_unique<TStatusForm>();
  StatusForm = window.get();
  return window;
}

// The job is over, so the window may close and go.
inline void removeJobWindow(std::unique_ptr<TStatusForm>& window) {
  StatusForm = nullptr;
  window->CanClose.Set();
  window.reset();
}

// Closes the window a test left open at the end of its job.
inline void closeJobWindow(TStatusForm& window) {
  if (window.isVisible()) {
    window.CanClose.Set();
    window.close();
  }
}

}  // namespace qv::test
