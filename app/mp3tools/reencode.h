#pragma once
// The re-encoder's last step: the equalized WAV encoded into the MP3 the user named.
// The MP3 is written beside its target under a ".part" name and takes the target's name
// only when complete, so a cancelled or failed encode leaves the old file as it was.
#include <QString>

#include "platform/audio/mmtrigger.h"

class TLameCoder;

namespace qv {

// Runs as a trigger's work with a coder only this work uses. Throws on failure.
void EncodeToMp3(TLameCoder& coder, const QString& wav, const QString& target, TMMTrigger::Control& control);

}  // namespace qv
