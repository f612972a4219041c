#pragma once
// READ CD (BEh) of the virtual recorder: the fields of each sector that CDB byte 9
// selects, then the sub-channel of byte 10.
#include "platform/aspi/virtual/drive_model.h"
#include "platform/aspi/virtual/scsi_reply.h"
#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

// capacity: the host's buffer; a longer reply is refused as an overrun rather than
// built. readErrors: LBAs that fail as unreadable; the command counts as a try of each
// one it covers.
ScsiReply readCd(const uint8_t* cdb, const VirtualDisc& disc, ReadErrorFault& readErrors,
                 uint32_t capacity);

}  // namespace qv::aspi
