#pragma once
// Loading a BIN/CUE image made elsewhere into a virtual recorder, read-only: the sheet
// becomes tracks and extents that point into its data files.
//
// Accepted: FILE "..." BINARY; TRACK nn AUDIO, MODE1/2352, MODE2/2352, MODE1/2048;
// INDEX 00 and 01 (further indexes are read and ignored); PREGAP (sectors the drive
// generates, not in the file); TITLE and PERFORMER (CD-Text of the disc before the
// first TRACK, of the track after it), ISRC and CATALOG (a malformed code is left out);
// REM, SONGWRITER, FLAGS, CDTEXTFILE ignored. Anything else is an error with its line
// number.
#include <QString>

#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

// A complete single-session disc. leadInStart: the disc's lead-in (for the full TOC).
bool loadCueImage(const QString& cuePath, int32_t leadInStart, VirtualDisc& disc, QString* error);

}  // namespace qv::aspi
