#pragma once
// The outcome of a SCSI request and the texts a job log shows for it.
#include <QString>
#include <cstdint>

// What a request left behind; all zero (and no text) after a request that succeeded.
struct TSCSIStatus {
  uint8_t AspiStatus = 0;
  uint8_t HostAdapterStatus = 0;
  uint8_t TargetStatus = 0;
  uint8_t SenseKey = 0;
  uint8_t ASC = 0;
  uint8_t ASCQ = 0;
  // Why the request failed before the drive could answer it (no access to the device,
  // the device gone, a request the system refused); empty when the drive answered.
  QString TransportError;
};

QString ASPIStatusText(uint8_t code);
QString HostAdapterStatusText(uint8_t code);
QString TargetStatusText(uint8_t code);
// The text of an additional sense code; "Unknown Error" for a combination not listed.
QString SenseText(uint8_t senseKey, uint8_t asc, uint8_t ascq);
// "$05 Illegal Request" and so on; "Unknown XX" above 0Eh.
QString SenseKeyText(uint8_t senseKey);
// The log text of a failed request: the transport's own words when the drive never
// saw it, else the sense text with its three codes for a CHECK CONDITION, else the
// three status names on three lines.
QString ASPIErrorText(const TSCSIStatus& status);
