#pragma once
// The re-encoder's boxes as encoder settings. Every box sets its setting to what it
// shows, so the encoder does what the window shows: an unchecked "Enable VBR" gives a
// constant bit rate, a sample rate chosen in its box is the MP3's rate.
#include <QString>
#include <optional>

class TLameCoder;

namespace qv {

struct TEncoderChecks {
  bool Copyright = false;
  bool CRC = true;
  bool EnableVBR = true;
  bool WriteVBRHeader = true;
};

// The boxes' state as the window opens: the encoder's design settings.
TEncoderChecks DesignChecks();
// Sets each setting to its box; "Write VBR Headers" after "Enable VBR", which sets both.
void ApplyEncoderChecks(TLameCoder& coder, const TEncoderChecks& checks);

// The boxes' texts; false (and nothing changes) for a text the box does not list.
bool ApplyBitrateText(TLameCoder& coder, const QString& text);
bool ApplyModeText(TLameCoder& coder, const QString& text);
bool ApplySampleRateText(TLameCoder& coder, const QString& text);

// The encoder of the window as it is designed: 320 kbit/s, high quality, VBR with its
// header, CRC, 44,100 Hz stereo.
void SetDesignSettings(TLameCoder& coder);

}  // namespace qv
