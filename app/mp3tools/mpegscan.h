#pragma once
// The measures of the scan window: the decoded size a frame scan predicts, a decode that
// pulls the whole file through without output and counts its bytes, and the time text
// in which the decode's duration is shown.
#include <QString>
#include <cstdint>

#include "platform/audio/mmtrigger.h"

class TMPEGFile;

namespace qv {

// Bytes of 16-bit PCM the frames decode to: channels x frames x 2304 for MPEG-1
// (1152 samples a frame), x 1152 for MPEG-2 and 2.5 (576 samples).
int64_t ScannedBytes(int version, int channels, int64_t frames);
int64_t ScannedBytes(const TMPEGFile& file);
// The share of the scanned bytes the window shows as "Digital Clean:".
inline int64_t DigitalClean(int64_t bytes) { return bytes / 9; }

// Runs as a trigger's work: decodes the file in its own format, adds every decoded
// byte to the trigger's count and sets the progress by frames. Throws on failure.
void DecodeWithoutOutput(const QString& mp3, TMMTrigger::Control& control);

// "m:ss.mmm" below one hour, "h:mm:ss.mmm" from one hour on.
QString MMTimeText(int64_t ms);

}  // namespace qv
