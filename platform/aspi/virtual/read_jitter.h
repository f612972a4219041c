#pragma once
// The jitter fault of the virtual recorder: a READ CD of audio that covers one of the
// given LBAs starts a few samples (4 bytes each) away from where it was asked to, as a
// drive that loses its place does. Each LBA fires once; a second read of it is right.
// The shift applies only where the shifted bytes are still readable audio.
//
// recorder.ini:
//   [faults]
//   jitter=5000,12000            LBAs whose next audio read is shifted
//   jitter_samples=3             the shift in samples, negative for earlier (default 3)
#include <QString>
#include <map>
#include <set>

#include "platform/aspi/virtual/lba_ranges.h"
#include "platform/aspi/virtual/scsi_reply.h"
#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

struct JitterFault {
  std::map<int32_t, int> pending;  // LBA -> shift in samples

  // Reads [faults] jitter and jitter_samples of the folder's recorder.ini.
  static bool load(const QString& folder, JitterFault& fault, QString* error);
};

// READ CD with the jitter fault applied (see read_cd.h for the rest).
ScsiReply readCdJittered(const uint8_t* cdb, const VirtualDisc& disc, const LbaRanges& readErrors,
                         uint32_t capacity, JitterFault& jitter);

}  // namespace qv::aspi
