#pragma once
// "MP3 Quorvane-TOC Grabber": reads the table of contents of the disc in a chosen
// reading device for the CD explorer, and offers Load and Eject. Every drive command
// runs off the GUI thread; the window stays usable and Cancel gives up a running grab.
// The opener reads Grabbed first: only a grab that ran to its end (even one the drive
// refused) hands over rows; a cancelled or never started grab hands over nothing.
#include <QDialog>
#include <vector>

#include "engine/scsi/drivedata.h"
#include "engine/tools/tocgrab.h"
#include "engine/ui/drivework.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class TTOCSelectorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTOCSelectorForm(QWidget* owner = nullptr);
  ~TTOCSelectorForm() override;

  TDriveData Drive;
  bool Grabbed = false;
  QString DiscType;
  int32_t LeadOutLBA = 0;
  int SessionCount = 0;
  std::vector<TTrackData> Tracks;
  // The "TOC Full" method labels rows by POINT, "TOC" by track number.
  bool FullToc = true;

  QComboBox* DriveComboBox;
  QComboBox* TOCMethodComboBox;
  QComboBox* AddressReportingFormatComboBox;
  QCheckBox* LegacySupportCheckBox;
  QCheckBox* DebugCheckBox;
  QPushButton* EjectBtn;
  QPushButton* LoadBtn;
  QPushButton* GrabBtn;
  QPushButton* CancelBtn;

  void DriveComboBoxChange();
  void TOCMethodComboBoxChange();
  void EjectBtnClick();
  void LoadBtnClick();
  void GrabBtnClick();
  void CancelBtnClick();
  // Cancel, Escape and the close button give up a running command first.
  void reject() override;
  // The drive commands (tests wait on them).
  TDriveWork& Work() { return work_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetBusy(bool busy);
  void GrabEnded(TGrabFailure failure, TTocGrab grab);

  TDriveWork work_;
};
