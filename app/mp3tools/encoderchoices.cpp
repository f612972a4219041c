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
const QStringList kBitrateItems{"320", "256", "224", "192", "160", "128", "112", "96", "80", "64", "56", "48", "40", "32"};
}  // namespace

uint32_t TopBitrate(uint32_t sampleRate) { return sampleRate >= 32000 ? 320 : 160; }

QStringList BitrateItems(uint32_t sampleRate) {
  QStringList items;
  for (const QString& item : kBitrateItems)
    if (item.toUInt() <= TopBitrate(sampleRate)) items << item;
  return items;
}

QString EncoderRefusal(const TLameCoder& coder, uint32_t inRate, int inChannels) {
  TLameCoder probe;
  probe.Assign(coder);
  const int rc = probe.InitStream(inRate, inChannels);
  probe.CloseStream();
  if (rc == BE_ERR_SUCCESSFUL) return {};
  const uint32_t rate = coder.SampleRate();
  const uint32_t top = TopBitrate(rate);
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
  return QStringLiteral("The encoder refuses these settings (beInitStream failed %1).\n"
                        "Change the bit rate, the mode or the sample rate.")
      .arg(rc);
}

bool ApplyBitrateText(TLameCoder& coder, const QString& text) {
  if (!kBitrateItems.contains(text)) return false;
  coder.SetBitrate(text.toUInt());
  return true;
}

bool ApplyModeText(TLameCoder& coder, const QString& text) {
  static const QStringList items{"Stereo", "JStereo", "DualChannel", "Mono"};  // in the encoder's mode order
  const qsizetype index = items.indexOf(text);
  if (index < 0) return false;
  coder.SetMode(TLameMode(index));
  return true;
}

bool ApplySampleRateText(TLameCoder& coder, const QString& text) {
  static const QStringList items{"44100", "32000", "22050"};
  if (!items.contains(text)) return false;
  coder.SetSampleRate(text.toUInt());
  coder.SetMaxBitrate(TopBitrate(coder.SampleRate()));
  return true;
}

void SetDesignSettings(TLameCoder& coder) {
  coder.SetBitrate(320);
  coder.SetQuality(MPEG_QUALITY::HIGH_QUALITY);
  coder.SetSampleRate(44100);
  coder.SetMode(TLameMode::STEREO);
  ApplyEncoderChecks(coder, DesignChecks());
  coder.DefaultExt = QStringLiteral(".mp3");
}

}  // namespace qv
