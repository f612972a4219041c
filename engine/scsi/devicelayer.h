#pragma once
// What carries the SCSI commands on this system, for the device information window's
// version lines: the Linux SCSI pass-through and its driver version.
#include <QString>

struct TDeviceLayerInfo {
  QString Name;     // "Linux SG_IO"
  QString Version;  // the SCSI generic driver's version, "Not available" when unknown
};

TDeviceLayerInfo DeviceLayerInfo();
// The version from the text of /proc/scsi/sg/version ("30536\t3.5.36 [20140603]").
QString SgDriverVersion(const QByteArray& procText);
