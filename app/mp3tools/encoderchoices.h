#pragma once
// The re-encoder's boxes as encoder settings. Every box sets its setting to what it
// shows, so the encoder does what the window shows: an unchecked "Enable VBR" gives a
// constant bit rate, a sample rate chosen in its box is the MP3's rate.
#include <QString>
#include <QStringList>
#include <cstdint>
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

// The boxes' texts; false (and nothing changes) for a text the box does not list. A
// sample rate also sets the highest VBR bit rate, which no box shows, to the top of the
// rate; the bit rate chosen stays as it is (EncoderRefusal names it when it no longer fits).
bool ApplyBitrateText(TLameCoder& coder, const QString& text);
bool ApplyModeText(TLameCoder& coder, const QString& text);
bool ApplySampleRateText(TLameCoder& coder, const QString& text);

// The bit rates the box offers at a sample rate: MPEG-1 rates (32,000 Hz and up) take
// every listed rate up to 320 kbit/s; the MPEG-2 rate 22,050 Hz only up to 160.
uint32_t TopBitrate(uint32_t sampleRate);
QStringList BitrateItems(uint32_t sampleRate);

// Empty when the encoder opens a stream with these settings for input of `inRate` Hz and
// `inChannels` channels; else a refusal that names the box to change. Asked before any
// work, so a choice the encoder refuses costs no render and no question for a name.
QString EncoderRefusal(const TLameCoder& coder, uint32_t inRate, int inChannels);

// What the re-encoder window's boxes show, kept to combinations the encoder takes: when
// one box changes, the others move to the nearest value that fits with it, whatever order
// the user sets them in. The window only shows what this holds.
class TEncoderBoxes {
 public:
  // Which boxes a change moved besides the one changed.
  enum Moved : unsigned { None = 0, BitrateMoved = 1 };

  // The encoder's design settings.
  TEncoderBoxes();

  QString Bitrate() const { return QString::number(bitrate_); }
  QString Mode() const { return mode_; }
  QString SampleRate() const { return QString::number(sampleRate_); }
  const TEncoderChecks& Checks() const { return checks_; }
  // The bit rates the box offers at the sample rate shown.
  QStringList BitrateItems() const;

  // A text the box does not offer changes nothing (and moves nothing).
  unsigned SetBitrate(const QString& text);
  unsigned SetMode(const QString& text);
  unsigned SetSampleRate(const QString& text);
  unsigned SetChecks(const TEncoderChecks& checks);

  // Sets the encoder to what the boxes show.
  void ApplyTo(TLameCoder& coder) const;

 private:
  uint32_t bitrate_;
  QString mode_;
  uint32_t sampleRate_;
  TEncoderChecks checks_;
};

// The encoder of the window as it is designed: 320 kbit/s, high quality, VBR with its
// header, CRC, 44,100 Hz stereo.
void SetDesignSettings(TLameCoder& coder);

}  // namespace qv
