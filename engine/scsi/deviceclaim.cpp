#include "engine/scsi/deviceclaim.h"

#include "platform/aspi/aspi.h"

QString ClaimDevice(uint8_t adapter, uint8_t target) {
  return QString::fromStdString(qv::aspi::AspiBus::claim(adapter, target));
}

void ReleaseDevice(uint8_t adapter, uint8_t target) { qv::aspi::AspiBus::release(adapter, target); }
