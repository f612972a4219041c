#pragma once
// Windows that a job puts away for a while, and the modal showing that survives it.
//
// A window that starts an engine job (the layout window for a burn, a BIN chunk or a
// track check, the CD explorer for a track copy, the data disc window for a build) is
// hidden while the job window stands in for it and shown again when the job window
// closes; the sector browser hides the layout window the same way. Such a hide is not
// the user closing the window: whoever shows the window modally keeps waiting, and the
// window comes back still modal, with everything in it.
class QWidget;

namespace qv {

// Hides the window for a job or tool; ShowAfterJob brings it back. Nested hides count.
void HideForJob(QWidget* window);
void ShowAfterJob(QWidget* window);
// The window is hidden by a job that has not brought it back yet.
bool HiddenForJob(const QWidget* window);

// Shows the window application-modal and returns once its user has closed it (or it
// was destroyed); a hide for a job, or the desktop minimizing it, does not end the
// showing. The window's own modality is restored afterwards.
void ShowHostedModal(QWidget* window);

}  // namespace qv
