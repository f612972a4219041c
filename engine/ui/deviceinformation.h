#pragma once
// "Quorvane- Device Information": what discovery learnt about each CD device (inquiry
// texts, recording methods, the capabilities page) and what carries the SCSI commands
// on this system. It sends no command.
#include <QDialog>

#include "engine/scsi/drivedata.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QTreeWidget;

class TDeviceInformationForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDeviceInformationForm(QWidget* owner = nullptr);

  QGroupBox* GroupBox1;
  QLabel* WNASPI32Label;
  QLabel* ASPIVersionLabel;
  // Devices that are there but cannot be used, with their cause (hidden when none).
  QLabel* DeviceAccessLabel;
  QGroupBox* DeviceGroupBox;
  QComboBox* DeviceComboBox;
  QTreeWidget* InquiryListView;
  QGroupBox* CDCapabilitiesGroupBox;
  QTreeWidget* CDCapabilitiesListView;

  void DeviceComboBoxChange();
  void ShowReaderInquiry();
  void ExpandCapabilities();
  void CollapseCapabilities();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Shows what discovery learnt and what carries the commands, and sizes the window to it.
  void refresh();
  void fitSize(int height);
  int AccessLinesHeight() const;
  void ShowCapabilities(const TDriveData& drive);
};
