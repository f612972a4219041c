#pragma once
// The track copy: reads a disc track with READ CD block by block and saves it as an
// image file (".iso" cooked or raw, ".wav", ".pcm" or ".mp3", optionally with sub-channel
// data after every sector). A failed block is read again sector by sector. Runs on a
// worker thread; reports through TToolRun.
#include <QString>
#include <vector>

#include "engine/scsi/drivedata.h"
#include "engine/tools/cdexplorertypes.h"
#include "engine/tools/toolrun.h"

enum class TRipAudioFormat { Wav = 0, Pcm = 1, Mp3 = 2 };
enum class TRipDataFormat { Cooked = 0, Raw = 1 };
// 0 "No Sub-channel returned", 1 "Q Sub-channel", 2 "Raw P-W Sub-channel".
enum class TRipSubchannel { None = 0, Q = 1, RawPW = 2 };

struct TRipOptions {
  TRipAudioFormat AudioFormat = TRipAudioFormat::Wav;
  TRipSubchannel AudioSubchannel = TRipSubchannel::None;
  TRipDataFormat Mode1Format = TRipDataFormat::Cooked;
  TRipSubchannel Mode1Subchannel = TRipSubchannel::None;
  TRipDataFormat Mode2Format = TRipDataFormat::Raw;
  TRipSubchannel Mode2Subchannel = TRipSubchannel::None;
  bool IgnoreBadSectors = true;
  QString FileName;  // the name chosen in the save dialog
};

// What a track is read and saved as.
struct TRipFormat {
  int BytesPerSector = 2352;  // sub-channel bytes included
  bool RawRead = false;
  uint8_t SubchannelSelection = 0;  // READ CD byte 10
  QString Extension;
};
TRipFormat RipFormat(const QString& mode, const TRipOptions& options);

// "<folder>/<chosen name up to its first '.'> T<nn> <mode> <bytes per sector><ext>".
QString RipFileName(const TTrackData& track, int trackNumber, const TRipOptions& options);

// Done also when unreadable sectors were filled ("Ignore Bad Sectors"); filledSectors
// then counts them, and the chain does not call the copy a success.
TToolOutcome RipTrack(const TDriveData& drive, const TTrackData& track, int trackNumber, const TRipOptions& options,
                      const TToolRun& run, int64_t& totalSectorsRead, int64_t* filledSectors = nullptr);

struct TRipTrack {
  TTrackData Track;
  int TrackNumber = 0;
};
// Every selected track in turn, then "Copy failed", "Copy cancelled", "Copy successful",
// or, when sectors were filled in place of unreadable ones, a line that says how many
// (the outcome is then Aborted: a copy that logged read errors is no success).
TToolOutcome RipTracks(const TDriveData& drive, const std::vector<TRipTrack>& tracks, const TRipOptions& options,
                       const TToolRun& run);
