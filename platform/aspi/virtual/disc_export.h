#pragma once
// The export of a virtual recorder's disc for independent judges: "disc.bin" (2352-byte
// sectors, data unscrambled, each track from its INDEX 00), "disc.cue" (TRACK types
// AUDIO / MODE1/2352 / MODE2/2352 with INDEX 00/01 as recorded), "toc.txt" and, for a
// disc written as raw frames, "subq.bin" (16 Q bytes per frame from the lead-in start).
//
// The run-out blocks after a track written at once are in disc.bin as the track's
// empty sectors (silence, or data sectors of zeros), so that within a session a sector's
// place in disc.bin is its LBA + 150 less the session's start. The gaps between sessions
// (lead-out, lead-in) are left out: each session's tracks follow the previous session's
// directly, with "REM SESSION nn" before them when there are several (the CDRWIN
// convention; tools that do not know it read one session with all the tracks).
// toc.txt keeps the true addresses.
//
// Each file is replaced whole (written aside, then renamed), but not synced to the
// device: the export can always be made again from the disc.
//
// Where disc.bin would be byte for byte the recorder's own file of recorded sectors
// (`ownData`: a session or raw disc at once whose every sector the host sent), it is
// that file rather than a copy of it, as a real drive keeps no second image either: a
// copy-on-write clone where the file system has them, else a second name (a hard link)
// made read-only. The recorder calls unshareExport before it writes to its file again,
// so that an export never changes under a judge once it was made. A loaded image is
// never shared: only `ownData` is.
#include <QString>

#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

QString tocText(const VirtualDisc& disc);
bool exportDisc(const VirtualDisc& disc, const QString& folder, QString* error, const QString& ownData = QString());
// Gives `path` a file of its own (a copy under its name) if an export shares it, and
// makes it writable again; true when there is nothing to do.
bool unshareExport(const QString& path, QString* error);

}  // namespace qv::aspi
