#pragma once
// The dialog through which every layout burn starts and ends: recorder, recording
// method, writing speed and options. OK hands the choice to a TBurnJob and keeps the
// dialog in its modal call, hidden, until the job's end handler has run, so the
// layout's Burn returns only when the job is over. While the recorder is checked for
// a disc the dialog stays usable, and Cancel gives up the wait.
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "engine/model/trackimagedata.h"
#include "engine/record/burnjob.h"
#include "engine/scsi/drivedata.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TDriveSelectorForm : public QDialog {
  Q_OBJECT
 public:
  // `status` is the job window the burns report to.
  explicit TDriveSelectorForm(qv::JobStatus& status, QWidget* parent = nullptr);
  ~TDriveSelectorForm() override;

  // Set by the layout component before the dialog is shown.
  std::vector<const TTrackImageData*> LayoutItems;
  QString DiscType = QStringLiteral("CD-DA or CD-ROM");
  int32_t TrackSectors = 0;
  int32_t TotalSectors = 0;
  QWidget* HostForm = nullptr;
  // Shows the job window, which hides `hiddenForm` while the job runs.
  std::function<void(QWidget* hiddenForm)> ShowJobWindow;
  // The commands of the next job; null sends them to the chosen recorder.
  std::shared_ptr<qv::BurnCommands> Commands;

  // The chosen recorder's record.
  TDriveData Drive;

  void RecordersComboBoxChange();
  void CancelButtonClick();
  // Cancel, Escape and the close button: while the recorder is checked for a disc
  // they give up the wait (the dialog closes once the check has ended).
  void reject() override;
  void EjectCDCheckBoxClick();
  void OKButtonClick();
  // The job running now, if any.
  qv::TBurnJob* Job() const { return job_.get(); }

  QComboBox* recorderscombobox;
  QComboBox* RecordingMethodComboBox;
  QComboBox* speedcombobox;
  QCheckBox* TestBurnCheckBox;
  QCheckBox* EjectCDCheckBox;
  QCheckBox* MultiSession;
  QCheckBox* CloseSession;
  QCheckBox* Write12;
  QCheckBox* DebugCheckBox;
  QPushButton* OKButton;
  QPushButton* CancelButton;
  QLabel* DeviceLabel;
  QLabel* RecordingMethodLabel;
  QLabel* SpeedLabel;
  QLabel* Image1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  qv::JobStatus& status_;
  std::unique_ptr<qv::TBurnJob> job_;
};
