#pragma once
// The information commands of the virtual recorder, built from its disc: READ DISC
// INFORMATION, READ TRACK INFORMATION and READ TOC (formats 0, 1, 2 and 5).
#include "platform/aspi/virtual/mode_pages.h"
#include "platform/aspi/virtual/scsi_reply.h"
#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

ScsiReply readDiscInformation(const VirtualDisc& disc);
// The invisible track takes its mode from the write parameters in force.
ScsiReply readTrackInformation(const uint8_t* cdb, const VirtualDisc& disc, const WriteParametersPage& page);
ScsiReply readToc(const uint8_t* cdb, const VirtualDisc& disc);

}  // namespace qv::aspi
