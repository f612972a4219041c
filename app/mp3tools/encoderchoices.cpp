/*
 * Turns the re-encoder window's box texts into encoder settings and keeps the boxes to
 * combinations the encoder takes. The Apply*Text functions check a text against the lists the
 * boxes offer before they set the coder. TEncoderBoxes keeps what the boxes show, checks each
 * change through those same functions on a throwaway coder, and ApplyTo replays that state onto a
 * real coder. TopBitrate links the boxes: it caps the bit rate list and pulls the bit rate down
 * when the sample rate changes. EncoderRefusal tries the settings before any work and turns a
 * failure into a message that names a box.
 */
#include "app/mp3tools/encoderchoices.h"

#include <QStringList>

#include "app/encoder/lamecoder.h"

namespace qv {

TEncoderChecks DesignChecks() { return TEncoderChecks{}; }

void ApplyEncoderChecks(TLameCoder& coder, const TEncoderChecks& checks) {
  coder.SetCopyright(checks.Copyright);
  coder.SetCRC(checks.CRC);
  coder.SetEnableVBR(checks.EnableVBR);
  coder.SetWriteVBRHeader(checks.WriteVBRHeader);
}

namespace {
// Highest first, as the box lists them; the same list is the set of bit rate texts accepted at any
// sample rate.
const QStringList kBitrateItems{"320", "256", "224", "192", "160", "128", "112", "96", "80", "64", "56", "48", "40", "32"};
}  // namespace

// Example: 44100 and 32000 give 320; 22050 gives 160.
uint32_t TopBitrate(uint32_t sampleRate) { return sampleRate >= 32000 ? 320 : 160; }

// Keeps the list's order; at 22050 Hz the 10 items from "160" down to "32" remain of the 14.
QStringList BitrateItems(uint32_t sampleRate) {
  QStringList items;
  for (const QString& item : kBitrateItems)
    if (item.toUInt() <= TopBitrate(sampleRate)) items << item;
  return items;
}

QString EncoderRefusal(const TLameCoder& coder, uint32_t inRate, int inChannels) {
  // The trial stream is opened and closed on a separate coder, so the caller's coder is left
  // without an open stream.
  TLameCoder probe;
  probe.Assign(coder);
  const int rc = probe.InitStream(inRate, inChannels);
  probe.CloseStream();
  if (rc == BE_ERR_SUCCESSFUL) return {};
  const uint32_t rate = coder.SampleRate();
  const uint32_t top = TopBitrate(rate);
  // The constant bit rate is checked before the VBR ceiling; 320 kbit/s at 22050 Hz gives the
  // first message with a top of 160.
  if (coder.Bitrate() > top)
    return QStringLiteral("The bit rate %1 kbit/s cannot be used at a sample rate of %2 Hz.\n"
                          "Choose a bit rate of %3 or less in the Bitrate box, or another sample rate.")
        .arg(coder.Bitrate())
        .arg(rate)
        .arg(top);
  if (coder.EnableVBR() && coder.MaxBitrate() > top)
    return QStringLiteral("Variable bit rate up to %1 kbit/s cannot be used at a sample rate of %2 Hz.\n"
                          "Uncheck \"Enable VBR\", or choose another sample rate.")
        .arg(coder.MaxBitrate())
        .arg(rate);
  // Any other refusal carries the encoder's return code.
  return QStringLiteral("The encoder refuses these settings (beInitStream failed %1).\n"
                        "Change the bit rate, the mode or the sample rate.")
      .arg(rc);
}

bool ApplyBitrateText(TLameCoder& coder, const QString& text) {
  // Any listed rate passes whatever the coder's sample rate; a pair that no longer fits is left
  // for EncoderRefusal to name.
  if (!kBitrateItems.contains(text)) return false;
  coder.SetBitrate(text.toUInt());
  return true;
}

bool ApplyModeText(TLameCoder& coder, const QString& text) {
  static const QStringList items{"Stereo", "JStereo", "DualChannel", "Mono"};  // in the encoder's mode order
  const qsizetype index = items.indexOf(text);
  if (index < 0) return false;
  // The text's position in the list is the mode value: "JStereo" becomes TLameMode(1).
  coder.SetMode(TLameMode(index));
  return true;
}

bool ApplySampleRateText(TLameCoder& coder, const QString& text) {
  static const QStringList items{"44100", "32000", "22050"};
  if (!items.contains(text)) return false;
  coder.SetSampleRate(text.toUInt());
  // The VBR ceiling follows the rate: "22050" sets it to 160.
  coder.SetMaxBitrate(TopBitrate(coder.SampleRate()));
  return true;
}

// Matches SetDesignSettings: 320 kbit/s, 44100 Hz stereo, design checks.
TEncoderBoxes::TEncoderBoxes() : bitrate_(320), mode_(QStringLiteral("Stereo")), sampleRate_(44100), checks_(DesignChecks()) {}

QStringList TEncoderBoxes::BitrateItems() const { return qv::BitrateItems(sampleRate_); }

unsigned TEncoderBoxes::SetBitrate(const QString& text) {
  // Only what the box offers at the rate shown: every one of those the encoder takes.
  if (!BitrateItems().contains(text)) return None;
  // Only the number is kept; Bitrate() turns it back into the same text.
  bitrate_ = text.toUInt();
  return None;
}

unsigned TEncoderBoxes::SetMode(const QString& text) {
  // The coder only checks the text; the mode is kept as the text itself.
  TLameCoder probe;
  if (!ApplyModeText(probe, text)) return None;
  mode_ = text;
  return None;
}

unsigned TEncoderBoxes::SetSampleRate(const QString& text) {
  TLameCoder probe;
  if (!ApplySampleRateText(probe, text)) return None;
  sampleRate_ = probe.SampleRate();
  // A bit rate above the rate's top moves down to the nearest one the rate takes, the top
  // itself; VBR then spans from it to the same top.
  const uint32_t top = TopBitrate(sampleRate_);
  // Example: 256 at 22050 Hz becomes 160 and reports BitrateMoved; at 44100 Hz nothing moves.
  if (bitrate_ <= top) return None;
  bitrate_ = top;
  return BitrateMoved;
}

unsigned TEncoderBoxes::SetChecks(const TEncoderChecks& checks) {
  // VBR runs from the chosen bit rate up to the rate's top, which the bit rate never
  // passes: no check box can make a refused combination.
  checks_ = checks;
  return None;
}

void TEncoderBoxes::ApplyTo(TLameCoder& coder) const {
  // The stored bit rate is always a listed one, so each call here is accepted; the sample rate
  // also sets the VBR ceiling to its top.
  ApplyBitrateText(coder, Bitrate());
  ApplyModeText(coder, mode_);
  ApplySampleRateText(coder, SampleRate());
  ApplyEncoderChecks(coder, checks_);
}

void SetDesignSettings(TLameCoder& coder) {
  // Quality and the default extension are set here only; no box carries them.
  coder.SetBitrate(320);
  coder.SetQuality(MPEG_QUALITY::HIGH_QUALITY);
  coder.SetSampleRate(44100);
  coder.SetMode(TLameMode::STEREO);
  ApplyEncoderChecks(coder, DesignChecks());
  coder.DefaultExt = QStringLiteral(".mp3");
}

}  // namespace qv
