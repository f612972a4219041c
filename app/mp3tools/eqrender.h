#pragma once
// A WAV file rendered through the 16-band equalizer into another WAV file of the same
// format, as the re-encoder's render does before it encodes.
#include <QString>

#include "platform/audio/mmequalizer.h"
#include "platform/audio/mmtrigger.h"

namespace qv {

// Runs as a trigger's work. The source must hold 16-bit PCM of one or two channels;
// the output keeps its rate and channels, lines up with it sample for sample (the
// filter's delay is taken out) and appears only when complete. Throws on failure.
void RenderThroughEqualizer(const QString& source, const QString& dest, const TMMEqualizer::Settings& settings,
                            TMMTrigger::Control& control);

}  // namespace qv
