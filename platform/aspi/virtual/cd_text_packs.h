#pragma once
// READ TOC format 5 of the virtual recorder: the disc's CD-Text as the lead-in carries
// it, 18-byte packs of block 0 (title, performer, UPC/ISRC and the size information),
// each with its CRC.
#include "platform/aspi/virtual/scsi_reply.h"
#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

// The packs of the disc's CD-Text; empty when the disc has none.
std::vector<uint8_t> cdTextPacks(const VirtualDisc& disc);
// The READ TOC format 5 reply: a 4-byte header, then the packs. A disc without
// CD-Text answers with the header alone, as drives do.
ScsiReply readCdText(const VirtualDisc& disc);

}  // namespace qv::aspi
