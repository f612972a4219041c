#include "app/mainwindow/themetrack.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "app/encoder/lamecoder.h"
#include "app/mainwindow/storedfiles.h"
#include "platform/paths/savefile.h"

namespace {

constexpr int kRate = 44100;
// Four chords, four notes each, a quarter of 0.375 s: six seconds.
constexpr double kNote = 0.375;
constexpr int kChords = 4;
constexpr int kNotesPerChord = 4;
// Whole encoder calls of 1152 samples, so no padding of ours lengthens the piece.
constexpr int64_t kSamples = (int64_t(kChords * kNotesPerChord * kNote * kRate) + kRate / 2 + 1151) / 1152 * 1152;

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

}  // namespace

int64_t ThemeTrackSamples() { return kSamples; }

QByteArray SynthesizeThemePcm() {
  // A - E - F#m - D, arpeggiated over a held bass: a bell-like voice of three partials.
  static const int chords[kChords][kNotesPerChord] = {{57, 61, 64, 69}, {52, 59, 64, 68}, {54, 61, 66, 69}, {50, 57, 62, 66}};
  std::vector<double> left(size_t(kSamples), 0.0), right(size_t(kSamples), 0.0);
  const double twoPi = 2.0 * std::numbers::pi;
  auto addVoice = [&](int64_t start, int64_t length, double hz, double gain, double pan, double decay) {
    for (int64_t i = 0; i < length && start + i < kSamples; ++i) {
      const double t = double(i) / kRate;
      const double attack = std::min(1.0, t / 0.01);
      const double env = attack * std::exp(-t * decay);
      const double v = env * gain *
                       (std::sin(twoPi * hz * t) + 0.35 * std::sin(twoPi * 2.0 * hz * t) + 0.12 * std::sin(twoPi * 3.0 * hz * t));
      left[size_t(start + i)] += v * (1.0 - pan);
      right[size_t(start + i)] += v * pan;
    }
  };
  const int64_t note = int64_t(kNote * kRate);
  for (int c = 0; c < kChords; ++c) {
    const int64_t chordStart = int64_t(c) * kNotesPerChord * note;
    addVoice(chordStart, kNotesPerChord * note + note, midiHz(chords[c][0] - 12), 0.22, 0.5, 1.2);
    for (int n = 0; n < kNotesPerChord; ++n)
      addVoice(chordStart + n * note, 3 * note, midiHz(chords[c][n] + 12), 0.16, 0.25 + 0.5 * n / (kNotesPerChord - 1), 3.0);
  }
  QByteArray pcm(qsizetype(kSamples * 4), Qt::Uninitialized);
  auto* out = reinterpret_cast<int16_t*>(pcm.data());
  for (int64_t i = 0; i < kSamples; ++i) {
    // Fade the last half second out.
    const double fade = std::min(1.0, double(kSamples - i) / (kRate / 2));
    out[2 * i] = int16_t(std::lround(std::clamp(left[size_t(i)] * fade, -1.0, 1.0) * 32000.0));
    out[2 * i + 1] = int16_t(std::lround(std::clamp(right[size_t(i)] * fade, -1.0, 1.0) * 32000.0));
  }
  return pcm;
}

void WriteStoredFile(const QString& fileName, const QByteArray& bytes) {
  QString error;
  if (!qv::SaveWholeFile(fileName, bytes, &error))
    throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, error).toStdString());
}

void WriteThemeTrack(const QString& fileName) {
  const QByteArray pcm = SynthesizeThemePcm();
  TLameCoder coder;
  coder.SetSampleRate(kRate);
  coder.SetBitrate(128);
  coder.SetMode(TLameMode::JSTEREO);
  coder.SetCRC(false);
  // The encoder's delay and padding go into the header frame, so players know the exact length.
  coder.SetWriteVBRHeader(true);
  if (coder.InitStream() != BE_ERR_SUCCESSFUL) throw std::runtime_error("The MP3 encoder did not start");
  const qsizetype chunkBytes = qsizetype(coder.SamplesPerCall()) * 2;
  QByteArray out(qsizetype(coder.OutputBytesPerCall()), Qt::Uninitialized);
  QByteArray mp3;
  for (qsizetype at = 0; at < pcm.size(); at += chunkBytes) {
    // The last chunk is encoded as it is: no silence is added to the piece.
    const qsizetype n = std::min(chunkBytes, pcm.size() - at);
    uint32_t produced = 0;
    if (coder.EncodeChunk(uint32_t(n / 2), pcm.constData() + at, out.data(), produced) != BE_ERR_SUCCESSFUL)
      throw std::runtime_error("The MP3 encoder failed");
    mp3.append(out.constData(), produced);
  }
  uint32_t flushed = 0;
  if (coder.DeinitStream(out.data(), flushed) != BE_ERR_SUCCESSFUL) throw std::runtime_error("The MP3 encoder failed");
  mp3.append(out.constData(), flushed);
  const QByteArray header = coder.VBRHeaderFrame();
  if (!header.isEmpty() && header.size() <= mp3.size()) std::memcpy(mp3.data(), header.constData(), size_t(header.size()));
  coder.CloseStream();
  WriteStoredFile(fileName, mp3);
}

QByteArray FirstRunMarkerText() { return QByteArray(kFirstRunText); }
QByteArray DefaultEqualizerIni() { return QByteArray(kEqdataIni); }
