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

bool ApplyBitrateText(TLameCoder& coder, const QString& text) {
  static const QStringList items{"320", "256", "224", "192", "160", "128", "112", "96", "80", "64", "56", "48", "40", "32"};
  if (!items.contains(text)) return false;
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
