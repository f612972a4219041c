// The encoder's encoding of long files in parts on several threads, at the normalized
// copies' settings, judged against the same file encoded in one piece and against the
// source: mpg123 and mp3val find a clean stream, the gapless decode has the source's
// length, every window of the decode is as close to the source as the one-piece
// encode's, and the Info tag (read by mutagen) describes the joined stream.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include "app/encoder/lamecoder.h"
#include "app/encoder/lameinfotag.h"
#include "app/encoder/layer3join.h"
#include "app/normalizer/normalizequeue.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

// Short parts, so that a few seconds of audio make several.
constexpr double kPartSeconds = 4.0;
constexpr int64_t kPart = 176400;

const char* const kTagScript = R"PY(
import io, json, sys
import mutagen.mp3
from mutagen.mp3._util import XingHeader
data = open(sys.argv[1], 'rb').read()
h = XingHeader(io.BytesIO(data[data.find(b'Info', 0, 200):]))
l = h.lame_header
info = mutagen.mp3.MP3(sys.argv[1]).info
print(json.dumps({'frames': h.frames, 'bytes': h.bytes, 'toc': list(h.toc), 'delay': l.encoder_delay_start,
                  'padding': l.encoder_padding_end, 'music_length': l.music_length, 'music_crc': l.music_crc,
                  'header_crc': l.header_crc, 'length': info.length, 'bitrate': info.bitrate}))
)PY";

QString python() { return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : "python3"; }

QJsonObject TagOf(const QString& mp3) {
  const qv::test::ProgramRun run = qv::test::runProgram(python(), {"-c", kTagScript, mp3});
  EXPECT_TRUE(run.ok) << run.failure.toStdString() << run.err.toStdString();
  return QJsonDocument::fromJson(run.out).object();
}

// The normalized copies' settings, in parts of a few seconds.
void Configure(TLameCoder& coder, int threads) {
  qv::NormalizeQueue::ConfigureEncoder(coder);
  coder.SetSegmentThreads(threads);
  coder.SetMinSegmentSeconds(kPartSeconds);
}

QVector<int16_t> Samples(const QByteArray& pcm, int skip = 0) {
  QVector<int16_t> s((pcm.size() - skip) / 2);
  qFromLittleEndian<int16_t>(pcm.constData() + skip, s.size(), s.data());
  return s;
}

QByteArray Decode(const QString& mp3) {
  QByteArray out;
  EXPECT_TRUE(qv::test::RunTool("mpg123", {"-q", "-s", mp3}, &out));
  return out;
}

// Signal-to-noise ratio of `decoded` against `source` in one window of sample frames;
// +infinity where they are equal, NaN where the source is silent.
double Snr(const QVector<int16_t>& decoded, const QVector<int16_t>& source, qsizetype from, qsizetype count) {
  double signal = 0, noise = 0;
  for (qsizetype i = from; i < from + count; ++i) {
    signal += double(source[i]) * source[i];
    noise += double(decoded[i] - source[i]) * (decoded[i] - source[i]);
  }
  if (signal == 0) return NAN;
  return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

struct Case {
  const char* name;
  int64_t samples;
  QStringList synth;
  int segments;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const QStringList kMusic{"sine", "300", "pinknoise", "vol", "0.5"};
const Case kCases[] = {
    {"short", 7 * 44100, kMusic, 1},
    {"one sample short of two parts", 2 * kPart - 1, kMusic, 1},
    {"exactly two parts", 2 * kPart, kMusic, 2},
    {"three parts, odd length", 3 * kPart + 1151, kMusic, 3},
    {"four parts, odd length", 4 * kPart + 777, kMusic, 4},
    {"more than four parts' worth", 5 * kPart + 3, kMusic, 4},
    {"silence", 2 * kPart + 500, {"sine", "300", "vol", "0"}, 2},
    {"clipped", 2 * kPart + 1, {"square", "220", "whitenoise", "gain", "18"}, 2},
};

class LameSegmentsTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override { dir_ = qv::test::tempDir(); }
  QString dir_;
};

TEST_P(LameSegmentsTest, JoinedStreamMatchesTheOnePieceEncode) {
  const Case& c = GetParam();
  const QString wav = dir_ + "source.wav";
  ASSERT_TRUE(qv::test::RunTool("sox", QStringList{"-V1", "-D", "-r", "44100", "-c", "2", "-n", "-b", "16", wav, "synth",
                                                   QString::number(c.samples) + "s"} +
                                           c.synth));
  const QVector<int16_t> source = Samples(qv::test::ReadAll(wav), 44);
  ASSERT_EQ(source.size(), c.samples * 2);

  QString mp3[2];
  for (int threads : {1, 4}) {
    TLameCoder coder;
    Configure(coder, threads);
    const QString out = dir_ + QString("threads%1.mp3").arg(threads);
    coder.SetInputFiles({wav});
    coder.SetOutputFiles({out});
    coder.Process();
    EXPECT_EQ(coder.LastSegments(), threads == 1 ? 1 : c.segments);
    mp3[threads == 1 ? 0 : 1] = out;
  }
  const QString& serial = mp3[0];
  const QString& parallel = mp3[1];

  // A clean stream: mpg123 decodes every frame, mp3val finds nothing wrong but the
  // absence of ID3 tags, which the copies never had.
  QByteArray err;
  ASSERT_TRUE(qv::test::RunTool("mpg123", {"-t", parallel}, nullptr, &err));
  EXPECT_FALSE(err.contains("rror")) << err.toStdString();
  EXPECT_FALSE(err.contains("arning")) << err.toStdString();
  if (qv::test::HaveTool("mp3val")) {
    QByteArray report;
    qv::test::RunTool("mp3val", {parallel}, &report);
    for (const QByteArray& line : report.split('\n'))
      if (line.startsWith("WARNING") || line.startsWith("ERROR"))
        EXPECT_TRUE(line.contains("No supported tags")) << line.toStdString();
  }
  const qv::test::Mpg123Info probe = qv::test::ProbeMp3(parallel);
  EXPECT_EQ(probe.xingFrames, probe.decodedFrames);

  // Gapless decodes as long as the source.
  const QVector<int16_t> one = Samples(Decode(serial));
  const QVector<int16_t> joined = Samples(Decode(parallel));
  ASSERT_EQ(one.size(), source.size());
  ASSERT_EQ(joined.size(), source.size());

  // Window by window, the joined stream is as close to the source as the one-piece
  // encode: the parts' encoders differ from it only in how they spend the bit reservoir
  // near a joint, which moved a window's ratio by 0.25 dB at worst over these cases
  // (0.64 dB before the parts kept the padding rhythm). Each window here is coded at
  // about 28 dB; a joint between unlike windows, a lost reservoir byte or a frame off
  // the grid costs far more than the 3 dB allowed.
  constexpr qsizetype kWindow = 2 * 1152;
  double worst = INFINITY;
  for (qsizetype at = 0; at + kWindow <= source.size(); at += kWindow) {
    const double a = Snr(one, source, at, kWindow), b = Snr(joined, source, at, kWindow);
    if (std::isnan(a) || std::isnan(b)) {
      EXPECT_EQ(joined.mid(at, kWindow), one.mid(at, kWindow)) << "window " << at / kWindow;
      continue;
    }
    if (std::isinf(a)) continue;
    worst = std::min(worst, b - a);
    EXPECT_GE(b, a - 3.0) << "window " << at / kWindow;
  }
  RecordProperty("worst_window_db", std::isinf(worst) ? 0 : int(std::lround(worst * 100)));
  std::printf("%s: worst window %.2f dB against the one-piece encode, %s stream\n", c.name, worst,
              qv::test::ReadAll(serial) == qv::test::ReadAll(parallel) ? "the same" : "another");

  // The Info tag: the one-piece file's own (made by LAME) is the reference.
  const QJsonObject t1 = TagOf(serial), t2 = TagOf(parallel);
  const QByteArray bytes = qv::test::ReadAll(parallel);
  EXPECT_EQ(t2["bytes"].toInteger(), bytes.size());
  EXPECT_EQ(t2["music_length"].toInteger(), bytes.size());
  EXPECT_EQ(t2["frames"].toInteger(), probe.decodedFrames);
  EXPECT_EQ(t2["frames"].toInteger(), t1["frames"].toInteger());
  EXPECT_EQ(t2["delay"].toInteger(), t1["delay"].toInteger());
  EXPECT_EQ(t2["padding"].toInteger(), t1["padding"].toInteger());
  EXPECT_DOUBLE_EQ(t2["length"].toDouble(), double(c.samples) / 44100.0);
  // mutagen takes the bit rate from the byte count and the length.
  EXPECT_EQ(t2["bitrate"].toInteger(), t1["bitrate"].toInteger());
  EXPECT_NEAR(t2["bitrate"].toDouble(), 256000.0, 2.0);
  const QJsonArray toc1 = t1["toc"].toArray(), toc2 = t2["toc"].toArray();
  ASSERT_EQ(toc2.size(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(toc2[i].toInt(), toc1[i].toInt(), 1) << "seek entry " << i;
  // Both CRCs as LAME computes them: checked on LAME's own file first.
  for (const auto& [file, tag] : {std::pair{serial, t1}, std::pair{parallel, t2}}) {
    const QByteArray data = qv::test::ReadAll(file);
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    const std::optional<std::vector<qv::Layer3Frame>> frames = qv::ScanLayer3(p, size_t(data.size()));
    ASSERT_TRUE(frames && frames->size() > 1);
    const size_t audio = (*frames)[1].Offset;
    EXPECT_EQ(tag["music_crc"].toInt(), qv::LameTagCrc(p + audio, size_t(data.size()) - audio)) << file.toStdString();
    const qsizetype x = data.indexOf("Info");
    EXPECT_EQ(tag["header_crc"].toInt(), qv::LameTagCrc(p, size_t(x + 154))) << file.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LameSegmentsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           QString name = QString::fromLatin1(info.param.name);
                           name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                           return name.toStdString();
                         });

// Settings under which parts would not share one frame grid, or one bit rate, keep the
// encode in one piece; the others are joined, also without the Info tag or the CRC.
struct SettingsCase {
  const char* name;
  int inRate;
  std::function<void(TLameCoder&)> set;
  int segments;
};

TEST(LameSegmentsSettings, OnlyConstantRateAtTheInputsOwnRateIsSplit) {
  const SettingsCase cases[] = {
      {"variable bit rate", 44100, [](TLameCoder& c) { c.SetEnableVBR(true); }, 1},
      {"resampled to 32 kHz", 44100, [](TLameCoder& c) { c.SetSampleRate(32000); }, 1},
      {"MPEG-2 at 22.05 kHz", 22050,
       [](TLameCoder& c) {
         c.SetSampleRate(22050);
         c.SetBitrate(64);
       },
       1},
      {"48 kHz", 48000, [](TLameCoder& c) { c.SetSampleRate(48000); }, 2},
      {"no Info tag, no CRC, joint stereo", 44100,
       [](TLameCoder& c) {
         c.SetWriteVBRHeader(false);
         c.SetCRC(false);
         c.SetMode(TLameMode::JSTEREO);
       },
       2},
      {"mono at 128 kbit/s", 44100,
       [](TLameCoder& c) {
         c.SetMode(TLameMode::MONO);
         c.SetBitrate(128);
       },
       2},
  };
  const QString dir = qv::test::tempDir();
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString wav = dir + QString("in%1.wav").arg(c.inRate);
    const int64_t samples = int64_t(2.5 * kPartSeconds * c.inRate);
    if (!QFile::exists(wav))
      ASSERT_TRUE(qv::test::RunTool("sox", {"-V1", "-D", "-r", QString::number(c.inRate), "-c", "2", "-n", "-b", "16", wav,
                                            "synth", QString::number(samples) + "s", "sine", "300", "pinknoise", "vol",
                                            "0.5"}));
    TLameCoder coder;
    Configure(coder, 4);
    c.set(coder);
    const QString out = dir + "out.mp3";
    coder.SetInputFiles({wav});
    coder.SetOutputFiles({out});
    coder.Process();
    EXPECT_EQ(coder.LastSegments(), c.segments);
    QByteArray err;
    EXPECT_TRUE(qv::test::RunTool("mpg123", {"-t", out}, nullptr, &err));
    EXPECT_FALSE(err.contains("rror") || err.contains("arning")) << err.toStdString();
    // Every frame of the source's length is there (without the tag, with the encoder's
    // delay and padding around it).
    QByteArray pcm;
    ASSERT_TRUE(qv::test::RunTool("mpg123", {"-q", "-s", "--mono", out}, &pcm));
    EXPECT_GE(pcm.size() / 2, samples * coder.SampleRate() / c.inRate - 1);
  }
}

// Threads under way at this moment in this process.
int ThreadCount() { return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

TEST(LameSegmentsCancel, CancelStopsEveryPartAndLeavesNoStream) {
  const QString dir = qv::test::tempDir();
  const QString wav = dir + "long.wav";
  ASSERT_TRUE(qv::test::RunTool("sox", {"-V1", "-D", "-r", "44100", "-c", "2", "-n", "-b", "16", wav, "synth",
                                        QString::number(4 * kPart) + "s", "pinknoise"}));
  // A sanitizer's own helper thread starts with the first thread; it is no part's.
  std::thread([] {}).join();
  for (bool fromHandler : {true, false}) {
    SCOPED_TRACE(fromHandler ? "from the progress handler" : "from another thread");
    const int before = ThreadCount();
    TLameCoder coder;
    Configure(coder, 4);
    coder.SetInputFiles({wav});
    coder.SetOutputFiles({dir + "long.mp3"});
    std::promise<void> started;
    std::atomic<bool> signalled{false}, ended{false}, returned{false};
    coder.OnProgress = [&](TLameCoder* c, uint16_t) {
      if (fromHandler) c->Cancel();
      if (!signalled.exchange(true)) started.set_value();
    };
    coder.OnEndFile = [&](TLameCoder*, uint16_t, const QString&) { ended = true; };
    std::thread run([&] {
      coder.Process();
      returned = true;
    });
    const bool began = started.get_future().wait_for(60s) == std::future_status::ready;
    if (!fromHandler) coder.Cancel();
    run.join();  // the cancel ends Process within a chunk of each part
    ASSERT_TRUE(began);
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(ended.load());
    EXPECT_EQ(coder.LastSegments(), 1);
    // The one-piece encode leaves what it wrote so far; the parts are written only
    // once joined, so nothing is.
    EXPECT_EQ(QFileInfo(dir + "long.mp3").size(), 0);
    EXPECT_EQ(ThreadCount(), before);
  }
}

TEST(Layer3Join, RefusesWhatIsNotAStreamOrHasNoJoint) {
  const uint8_t junk[] = {0xFF, 0xFB, 0x00, 0x00, 0x12};
  EXPECT_FALSE(qv::ScanLayer3(junk, sizeof junk));
  const uint8_t empty[1] = {};
  EXPECT_TRUE(qv::ScanLayer3(empty, 0).value().empty());
  std::vector<uint8_t> out(junk, junk + sizeof junk), next = out;
  EXPECT_FALSE(qv::JoinLayer3(out, 0, next, 0, 0, 10));
  EXPECT_EQ(out.size(), sizeof junk);
}

TEST(LameInfoTag, CrcOfKnownData) {
  // CRC-16/ARC's check value.
  const char* nine = "123456789";
  EXPECT_EQ(qv::LameTagCrc(reinterpret_cast<const uint8_t*>(nine), 9), 0xBB3D);
}

}  // namespace
