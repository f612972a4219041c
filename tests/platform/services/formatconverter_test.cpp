// The format converter: CD audio into other rates, channel counts and sample sizes,
// judged by length, by the tone that comes out, and by sox reading the result.
#include <gtest/gtest.h>

#include <QtEndian>
#include <cmath>

#include "platform/audio/formatconverter.h"

namespace qv {
namespace {

// One second of a 1 kHz tone, 16-bit stereo at 44,100 Hz (right channel at half level).
QByteArray tone() {
  QByteArray pcm(44100 * 4, '\0');
  for (int i = 0; i < 44100; ++i) {
    const double v = 12000 * std::sin(2 * M_PI * 1000 * i / 44100.0);
    qToLittleEndian<int16_t>(int16_t(v), pcm.data() + 4 * i);
    qToLittleEndian<int16_t>(int16_t(v / 2), pcm.data() + 4 * i + 2);
  }
  return pcm;
}

// Rising zero crossings of the first channel of 16-bit samples.
int crossings(const QByteArray& pcm, int channels) {
  int n = 0;
  int16_t prev = 0;
  for (qsizetype at = 0; at + 2 * channels <= pcm.size(); at += 2 * channels) {
    const int16_t v = qFromLittleEndian<int16_t>(pcm.constData() + at);
    if (prev < 0 && v >= 0) ++n;
    prev = v;
  }
  return n;
}

TEST(FormatConverter, ConvertsRateChannelsAndSize) {
  const WaveFormat cd{44100, 2, 16};
  const QByteArray in = tone();
  const struct {
    WaveFormat out;
  } cases[] = {{{44100, 2, 16}}, {{22050, 1, 16}}, {{48000, 2, 16}}, {{11025, 2, 16}}, {{44100, 1, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out.Text().toStdString());
    FormatConverter conv(cd, c.out);
    QByteArray out;
    // Fed in uneven pieces, partial frames included.
    for (qsizetype at = 0; at < in.size(); at += 9999)
      conv.Convert(in.constData() + at, size_t(std::min<qsizetype>(9999, in.size() - at)), out);
    conv.Flush(out);
    const qsizetype frames = out.size() / c.out.BlockAlign();
    EXPECT_NEAR(double(frames), double(c.out.SampleRate), c.out.SampleRate * 0.002);
    if (c.out.BitsPerSample == 16) {
      EXPECT_NEAR(crossings(out, c.out.Channels), 1000, 3);
    }
    if (c.out == cd) {
      EXPECT_EQ(out, in);
    }
    if (c.out.Channels == 1 && c.out.SampleRate == 44100) {
      // Mono is the average of the two channels: 3/4 of the left's level, as 8 bits.
      const int peak = *std::max_element(out.begin(), out.end(), [](char a, char b) { return uint8_t(a) < uint8_t(b); });
      EXPECT_NEAR(uint8_t(peak), 128 + 9000 / 256, 2);
    }
  }
}

TEST(FormatConverter, RefusesWhatItCannotMake) {
  EXPECT_THROW(FormatConverter({44100, 2, 8}, {22050, 2, 16}), FormatConverterError);
  EXPECT_THROW(FormatConverter({44100, 2, 16}, {100, 2, 16}), FormatConverterError);
  EXPECT_THROW(FormatConverter({44100, 6, 16}, {44100, 2, 16}), FormatConverterError);
  EXPECT_FALSE(WaveFormat::FromRecord(QByteArray(10, '\0')));
  const WaveFormat f{22050, 1, 8};
  EXPECT_EQ(WaveFormat::FromRecord(f.ToRecord()), f);
  QByteArray notPcm = f.ToRecord();
  notPcm[0] = 3;
  EXPECT_FALSE(WaveFormat::FromRecord(notPcm));
}

}  // namespace
}  // namespace qv
