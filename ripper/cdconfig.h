#pragma once
// The drive options dialog "Options": the CD reader's drive type for the current
// device, its copy mode, block count and ignore-speed flag.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QButtonGroup;
class QSpinBox;
class TCDMainForm;

// The reader's 25 drive type names, "AutoDetect" first.
const QStringList& DriveTypeNames();

class TConfigDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TConfigDlg(TCDMainForm& form);

  QComboBox* comboDeviceType = nullptr;
  QButtonGroup* radioCopyMode = nullptr;
  QLineEdit* edBlockCount = nullptr;  // a number edit of at most 4 characters
  QSpinBox* spinBlockcount = nullptr;
  QCheckBox* ckbIgnoreSpeed = nullptr;
  QLineEdit* edDeviceName = nullptr;

  void FormShow();
  void FormClose();
  void spinBlockcountChange();
  void edBlockCountExit();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TCDMainForm& form_;
};
