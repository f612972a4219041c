#pragma once
// "Track Options": the track copy's dialog. The CD explorer opens it for its selected
// tracks; OK asks for a file name, sets the reading speed and copies the tracks one
// after the other in the job window, then closes the dialog.
#include <QDialog>
#include <functional>
#include <vector>

#include "engine/scsi/drivedata.h"
#include "engine/tools/trackripper.h"
#include "engine/ui/tooljob.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TStatusForm;

class TTrackRipperOptionsForm : public QDialog {
  Q_OBJECT
 public:
  TTrackRipperOptionsForm(TStatusForm& status, QWidget* owner = nullptr);

  // Set by the opener before the dialog is shown.
  int64_t SelectedSectors = 0;
  TDriveData Drive;
  std::vector<TTrackData> TrackItems;  // every row of the explorer
  std::vector<bool> Selected;          // the rows to copy
  QWidget* HostForm = nullptr;
  // The save dialog; empty when cancelled. Tests replace it.
  std::function<QString()> ChooseFileName;

  QComboBox* Mode1ComboBox;
  QComboBox* Mode2ComboBox;
  QComboBox* AudioComboBox;
  QComboBox* Mode1SubchanComboBox;
  QComboBox* Mode2SubchanComboBox;
  QComboBox* AudioSubchanComboBox;
  QLabel* Mode1SectorMap;
  QLabel* Mode2SectorMap;
  QLabel* AudioSectorMap;
  QLabel* Mode1SubchanMap;
  QLabel* Mode2SubchanMap;
  QLabel* AudioSubchanMap;
  QLineEdit* DriveEdit;
  QComboBox* SpeedComboBox;
  QCheckBox* IgnoreBadSectors;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  void Mode1ComboBoxChange();
  void Mode2ComboBoxChange();
  void AudioComboBoxChange();
  void Mode1SubchanComboBoxChange();
  void Mode2SubchanComboBoxChange();
  void AudioSubchanComboBoxChange();
  void OKBtnClick();
  // The choices as the copy takes them.
  TRipOptions Options() const;
  TToolJob& Job() { return job_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Shows the device and the default choices (what the window shows at each opening).
  void FormShow();
  TStatusForm& status_;
  TToolJob job_;
};
