#pragma once
// The jitter faults of the virtual recorder: a READ CD of audio returns the disc's samples
// from a number of samples (4 bytes each) away from where it was asked to, as a drive that
// loses its place does. Three kinds, which a folder may combine:
//
// - once: a read covering one of the listed LBAs is shifted; each LBA fires once (a read
//   takes the lowest pending LBA it covers), so a second read of it is right;
// - always: every read covering any LBA of a stretch is shifted, however often it is
//   read again, as a drive that cannot hold its place over a scratch;
// - random: each audio read is shifted with a given probability, by a drawn or a fixed
//   shift, from a seeded generator. The generator starts from its seed each time a
//   program opens the recorder, and draws once for every audio read (shifted or not), so
//   the same reads in the same order meet the same shifts in every run.
//
// Where more than one kind covers a read, once comes before always and always before
// random. One shift moves the whole read (drive_model.h holds the rules): across a
// track's start or end it shows the neighbouring track's samples, as a drive reads on;
// before the disc's first sector, past its last, and over sectors that hold no audio it
// shows digital silence. No read is spared for where it stands, and none is refused for
// its shift: a read whose own sectors cannot be read is refused as it would be unshifted.
// Only reads whose every sector is audio, without sub-channel, are shifted.
//
// recorder.ini:
//   [faults]
//   jitter=5000,12000            LBAs whose next audio read is shifted (once each)
//   jitter_samples=3             the shift of jitter and jitter_always in samples,
//                                negative for earlier, 1 to 2400 either way (default 3)
//   jitter_always=7000-7015      LBAs whose every audio read is shifted by jitter_samples
//   jitter_random=0.2            the share of audio reads shifted at random, 0 to 1
//                                (default 0: none)
//   jitter_random_samples=8      8: a shift drawn evenly from -8..-1 and 1..8;
//                                300-2400: one drawn from -2400..-300 and 300..2400;
//                                +8 or -8 (with its sign): always that shift
//                                (1 to 2400 either way; default 3)
//   jitter_seed=1                the generator's seed, 0 to 2^64-1 (default 1)
#include <QString>
#include <cstdint>

#include "platform/aspi/virtual/drive_model.h"
#include "platform/aspi/virtual/scsi_reply.h"
#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

// Reads the [faults] jitter keys of the folder's recorder.ini; on a bad value the fault
// is left as it was and error says which key.
bool loadJitterFault(const QString& folder, JitterFault& fault, QString* error);
// One line for the journal: which kinds are set ("" when none).
QString jitterSummary(const JitterFault& fault);

// READ CD with the jitter faults applied (see read_cd.h for the rest).
ScsiReply readCdJittered(const uint8_t* cdb, const VirtualDisc& disc, ReadErrorFault& readErrors,
                         uint32_t capacity, JitterFault& jitter);

}  // namespace qv::aspi
