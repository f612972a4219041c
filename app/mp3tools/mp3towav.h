#pragma once
// An MP3 file decoded into a WAV file of its own format: 16-bit at the file's sample rate
// and channel count, as any other decoder's WAV output of it holds.
#include <QString>

#include "platform/audio/mmtrigger.h"

namespace qv {

// Runs as a trigger's work. The WAV appears only when the whole file is decoded; a
// cancelled or failed conversion leaves the target as it was. Throws on failure.
void DecodeMp3ToWav(const QString& mp3, const QString& wav, TMMTrigger::Control& control);

// Any audio file the converters offer into a WAV file: a PCM WAV source is written anew
// in its own format (8 or 16 bits), anything else is decoded as MPEG audio (MP2, MP3 and
// Antex files). The same promises as DecodeMp3ToWav.
void ConvertToWav(const QString& audio, const QString& wav, TMMTrigger::Control& control);

}  // namespace qv
