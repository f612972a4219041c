#pragma once
// The TOC grabber's reading: READ TOC replies turned into one TTrackData per track, each
// data track's mode taken from its first sector. Runs off the GUI thread (TEST UNIT
// READY may retry for minutes); the result is handed over whole, so a cancelled grab
// leaves the caller's list as it was.
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/scsi/drivedata.h"
#include "engine/tools/cdexplorertypes.h"

struct TTocGrab {
  QString DiscType;
  int32_t LeadOutLBA = 0;
  int SessionCount = 0;
  std::vector<TTrackData> Tracks;
  // Set when the reply names an address no CD has: the whole TOC is refused (no tracks).
  QString Refusal;
};

// Reads the raw 2352 bytes of one sector into a zero-filled 2448-byte buffer; true on failure.
using TRawSectorReader = std::function<bool(int32_t lba, uint8_t* sector)>;

// A track is data exactly when CONTROL bit 2 is set; pre-emphasis and copy-permitted
// audio stays audio. Data tracks are named by their first sector's header.
QString ReadTrackMode(uint8_t adrCtl, int32_t startLBA, const TRawSectorReader& readSector);

// Format 2 (full TOC) reply: entries are taken by their POINT within each session, never
// beyond the reply's own length or the buffer.
void ParseFullTOC(const uint8_t* reply, size_t bufferLength, const TRawSectorReader& readSector, TTocGrab& grab);
// Format 0 reply: one record per track entry up to the lead-out (AAh), whose address
// goes into the last record's Length and LeadOutLBA.
void ParseTOC(uint8_t session, const uint8_t* reply, size_t bufferLength, bool msf,
              const TRawSectorReader& readSector, TTocGrab& grab);
// "Disc Type: CD-ROM XA" when a track is Mode 2, else "Disc Type: CD-DA or CD-ROM".
void SetDiscTypeFromTracks(TTocGrab& grab);

enum class TTocMethod { Full, Toc };
enum class TGrabFailure { None, NotReady, ReadTOC, BadTOC, Cancelled };

inline const QString kNotReadyText =
    QStringLiteral("Test Unit Ready failed - Please make sure a CD is in your drive");
inline const QString kReadTOCFailedText =
    QStringLiteral("Your reading device returned an error.  This may indicate you media is blank.");

// The whole grab against a drive. On ReadTOC the rows parsed before the failure stay; on
// BadTOC there are none and grab.Refusal says why; on NotReady grab.Refusal holds the
// system's reason when the drive never answered (another program holds it), else it is
// empty.
TGrabFailure GrabTOC(const TDriveData& drive, TTocMethod method, bool msf, bool legacy,
                     const std::atomic<bool>* cancelled, TTocGrab& grab);
