#include "platform/audio/waveformat.h"

#include <QtEndian>

namespace qv {

QString WaveFormat::Text() const {
  const QString channels = Channels == 1 ? QStringLiteral("Mono") : Channels == 2 ? QStringLiteral("Stereo")
                                                                                  : QStringLiteral("%1 Channels").arg(Channels);
  return QStringLiteral("%1 Hz, %2 Bit, %3").arg(SampleRate).arg(BitsPerSample).arg(channels);
}

bool WaveFormat::Valid() const {
  return SampleRate >= 8000 && SampleRate <= 192000 && (Channels == 1 || Channels == 2) &&
         (BitsPerSample == 8 || BitsPerSample == 16);
}

QByteArray WaveFormat::ToRecord() const {
  QByteArray r(18, '\0');
  char* p = r.data();
  qToLittleEndian<uint16_t>(1, p);  // PCM
  qToLittleEndian<uint16_t>(Channels, p + 2);
  qToLittleEndian<uint32_t>(SampleRate, p + 4);
  qToLittleEndian<uint32_t>(SampleRate * BlockAlign(), p + 8);
  qToLittleEndian<uint16_t>(BlockAlign(), p + 12);
  qToLittleEndian<uint16_t>(BitsPerSample, p + 14);
  qToLittleEndian<uint16_t>(0, p + 16);
  return r;
}

std::optional<WaveFormat> WaveFormat::FromRecord(const QByteArray& record) {
  if (record.size() < 16) return std::nullopt;
  const char* p = record.constData();
  if (qFromLittleEndian<uint16_t>(p) != 1) return std::nullopt;
  WaveFormat f;
  f.Channels = qFromLittleEndian<uint16_t>(p + 2);
  f.SampleRate = qFromLittleEndian<uint32_t>(p + 4);
  f.BitsPerSample = qFromLittleEndian<uint16_t>(p + 14);
  if (!f.Valid()) return std::nullopt;
  return f;
}

}  // namespace qv
