#pragma once
// Real message boxes. A call from a worker thread is carried to the GUI thread and
// blocks its caller until the user answers; a notice from a worker thread is shown
// without blocking anyone.
#include "platform/dialogs/dialogs.h"

class QFontMetrics;

namespace qv {

// A box's text made to fit `width` pixels: a run without blanks wider than that (a long
// file name) keeps its start and end around an ellipsis, and so does a paragraph that
// would wrap to more than a few screen lines. Every box the service makes shows its text so.
QString FitBoxText(const QString& text, const QFontMetrics& metrics, int width);

class QtDialogs : public Dialogs {
 public:
  MsgResult show(const DialogRequest& request) override;
  void notify(const DialogRequest& request) override;
};

}  // namespace qv
