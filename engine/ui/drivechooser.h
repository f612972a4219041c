#pragma once
// The dialog that starts a file-system job: recorder, writing speed and four options.
// OK hands everything to a TDataDiscJob and keeps the dialog in its modal call, hidden,
// until the job's end handler has run; while the recorder is being made ready the
// dialog stays up with its buttons disabled.
#include <QDialog>
#include <functional>
#include <memory>

#include "engine/iso9660/datadiscjob.h"
#include "engine/iso9660/filesystemtree.h"
#include "engine/scsi/drivedata.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TDriveChooserForm : public QDialog {
  Q_OBJECT
 public:
  // `status` is the job window the jobs report to.
  explicit TDriveChooserForm(qv::JobStatus& status, QWidget* parent = nullptr);
  ~TDriveChooserForm() override;

  // The chosen recorder's record; HaveDrive is false while there is none.
  TDriveData Drive;
  bool HaveDrive = false;
  // Handed over by the file system builder before the dialog is shown.
  TFileSystemSizes Sizes;
  QString ISOFileName;
  QString VolumeIdentifier;
  TFsNodes Nodes;
  QWidget* HostForm = nullptr;
  // Shows the job window, which hides `hiddenForm` while the job runs.
  std::function<void(QWidget* hiddenForm)> ShowJobWindow;
  // The commands of the next job; null sends them to the chosen recorder.
  std::shared_ptr<qv::BurnCommands> Commands;

  void RecordersComboBoxChange();
  void CancelButtonClick();
  void EjectCDCheckBoxClick();
  void OKButtonClick();
  qv::TDataDiscJob* Job() const { return job_.get(); }

  QLabel* RecordingDeviceLabel;
  QComboBox* RecordersComboBox;
  QLabel* WritingSpeedLabel;
  QComboBox* SpeedComboBox;
  QGroupBox* OptionsGroup;
  QCheckBox* TestBurnCheckBox;
  QCheckBox* EjectCDCheckBox;
  QCheckBox* DebugCheckBox;
  QCheckBox* Write12;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void FormShow();
  void setBusy(bool busy);

  qv::JobStatus& status_;
  std::unique_ptr<qv::TDataDiscJob> job_;
};
