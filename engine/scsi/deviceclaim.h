#pragma once
// Holding a recorder for one job: from the job's first command to its end handler no
// other program may use it. A virtual recorder is always free.
#include <QString>
#include <cstdint>

// Empty when the device is now held; else why not ("/dev/sr0: in use by another
// program.", "/dev/sr0: the disc is mounted; unmount it.").
QString ClaimDevice(uint8_t adapter, uint8_t target);
void ReleaseDevice(uint8_t adapter, uint8_t target);
