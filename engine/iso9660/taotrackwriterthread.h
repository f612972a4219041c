#pragma once
// The writer of a file-system track: the track-at-once writer, for one track that is
// the whole job, so its sector count is also the total bar's denominator.
#include <memory>

#include "engine/record/taowrite.h"

class TAOTrackWriter : public TAO_Write {
 public:
  TAOTrackWriter(qv::JobStatus& status, TPacketList& ring, std::unique_ptr<qv::WriterCommands> commands,
                 int32_t totalSectors, bool debugMode, bool useWrite12, bool testWrite, bool closeSession)
      : TAO_Write(status, ring, std::move(commands), totalSectors, 0, totalSectors, debugMode, useWrite12, testWrite,
                  closeSession) {}
};
