#pragma once
// The window "Read ISRC-Codes" shown while the ISRC code of every track is read, and
// the reading itself. The main window stays usable while it reads, but nothing there
// may take the drive or the disc away mid-way (see TCDMainForm::Busy).
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class TCDMainForm;

class TCDISRCDlg : public QWidget {
  Q_OBJECT
 public:
  explicit TCDISRCDlg(QWidget* owner);

  QProgressBar* Gauge = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* btnCancel = nullptr;
  bool Cancel = false;

  void btnCancelClick() { Cancel = true; }

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// Reads the ISRC code of every track into the main window's ISRCCodes and shows them.
void ReadAllIsrcCodes(TCDMainForm& form);
