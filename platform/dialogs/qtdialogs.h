#pragma once
// Real message boxes. A call from a worker thread is carried to the GUI thread and
// blocks its caller until the user answers; a notice from a worker thread is shown
// without blocking anyone.
#include "platform/dialogs/dialogs.h"

namespace qv {

class QtDialogs : public Dialogs {
 public:
  MsgResult show(const DialogRequest& request) override;
  void notify(const DialogRequest& request) override;
};

}  // namespace qv
