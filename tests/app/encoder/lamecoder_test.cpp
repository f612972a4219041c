/*
 * Tests TLameCoder on WAV files built in memory around PCM that sox synthesizes. Each run's MP3 is
 * checked through mpg123's probe or by comparing bytes. The tests cover the defaults, output names
 * derived from input names, settings seen in the frames and VBR header frames. They also cover
 * inputs with extra chunks and inputs with no header, the refusals of bad files and bad rates, and
 * the order of events. Cancelling is tested from a handler and from another thread. The
 * chunk-by-chunk stream calls are tested as well.
 */
#include "app/encoder/lamecoder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/media/fileerrors.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

// Writes the value least significant byte first, as RIFF fields are stored.
QByteArray Le32(uint32_t v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray Le16(uint16_t v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// A RIFF/WAVE file around raw PCM, with chunks of our choice before the data.
QByteArray WavBytes(const QByteArray& pcm, int rate, int channels, const QByteArray& before = {}, int bits = 16,
                    int64_t claimedData = -1) {
  // The fmt chunk is 16 bytes with format tag 1 (PCM). For 44100 Hz stereo 16-bit, the byte rate
  // is 44100 * 2 * 16 / 8 = 176,400 and the block size is 4.
  QByteArray fmt = "fmt " + Le32(16) + Le16(1) + Le16(uint16_t(channels)) + Le32(uint32_t(rate)) +
                   Le32(uint32_t(rate * channels * bits / 8)) + Le16(uint16_t(channels * bits / 8)) + Le16(uint16_t(bits));
  // A non-negative claimedData lets the data header lie about its size. The truncated case claims
  // 100,000 bytes over 4000.
  QByteArray data = "data" + Le32(uint32_t(claimedData < 0 ? pcm.size() : claimedData)) + pcm;
  QByteArray body = "WAVE" + fmt + before + data;
  // The RIFF size counts everything after itself, starting at "WAVE", so it is the file size minus
  // 8.
  return "RIFF" + Le32(uint32_t(body.size())) + body;
}

QByteArray RawPcm(const QString& dir, int rate, int channels, double seconds) {
  const QString path = dir + QString("raw-%1-%2-%3.raw").arg(rate).arg(channels).arg(seconds);
  // Two sine tones of 440 and 660 Hz, as signed 16-bit raw samples. An empty result means sox
  // could not run.
  if (!qv::test::RunTool("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b", "16", "-e", "signed",
                                 "-t", "raw", path, "synth", QString::number(seconds), "sine", "440", "sine", "660"}))
    return {};
  return qv::test::ReadAll(path);
}

class LameCoderTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = qv::test::tempDir(); }

  // Encodes one file and returns mpg123's view of the result.
  qv::test::Mpg123Info Encode(TLameCoder& coder, const QString& input, const QString& output) {
    coder.SetInputFiles({input});
    coder.SetOutputFiles({output});
    coder.Process();
    return qv::test::ProbeMp3(output);
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    qv::test::WriteAll(dir_ + name, bytes);
    return dir_ + name;
  }
  QString dir_;
};

TEST_F(LameCoderTest, DefaultsAndDerivedNames) {
  TLameCoder coder;
  // Defaults of a new coder, including VBR quality 4 and the header setting tied to VBR.
  EXPECT_EQ(coder.SampleRate(), 44100u);
  EXPECT_EQ(coder.Bitrate(), 128u);
  EXPECT_EQ(coder.MaxBitrate(), 320u);
  EXPECT_EQ(coder.Quality(), MPEG_QUALITY::NORMAL_QUALITY);
  EXPECT_TRUE(coder.CRC());
  EXPECT_EQ(coder.Mode(), TLameMode::STEREO);
  EXPECT_FALSE(coder.WriteVBRHeader());
  EXPECT_EQ(coder.VBRQuality(), 4);
  EXPECT_EQ(coder.DefaultExt, ".mp3");
  EXPECT_GE(coder.LameVersion().MajorVersion, 3);

  coder.SetEnableVBR(true);
  EXPECT_TRUE(coder.WriteVBRHeader());
  coder.SetEnableVBR(false);
  EXPECT_FALSE(coder.WriteVBRHeader());

  // Only the last extension is replaced, so dots in a folder name or an earlier ".tar" stay. A
  // name with no extension gets ".mp3" appended.
  coder.SetInputFiles({"/music/a.b/song.wav", "/music/a.b/noext", "/music/x.tar.wav"});
  EXPECT_EQ(coder.OutputFiles(), QStringList({"/music/a.b/song.mp3", "/music/a.b/noext.mp3", "/music/x.tar.mp3"}));

  TLameCoder other;
  other.SetBitrate(256);
  other.SetMode(TLameMode::MONO);
  other.SetQuality(MPEG_QUALITY::HIGH_QUALITY);
  other.DefaultExt = ".x";
  // Assign takes the other coder's settings but leaves DefaultExt at ".mp3".
  coder.Assign(other);
  EXPECT_EQ(coder.Bitrate(), 256u);
  EXPECT_EQ(coder.Mode(), TLameMode::MONO);
  EXPECT_EQ(coder.Quality(), MPEG_QUALITY::HIGH_QUALITY);
  EXPECT_EQ(coder.DefaultExt, ".mp3");
}

TEST_F(LameCoderTest, EmptyListRaisesOnlyTheProcessEvents) {
  TLameCoder coder;
  QStringList events;
  coder.OnBeginProcess = [&](TLameCoder*) { events << "begin"; };
  coder.OnEndProcess = [&](TLameCoder*) { events << "end"; };
  coder.OnBeginFile = [&](TLameCoder*, uint16_t, const QString&) { events << "file"; };
  coder.OnProgress = [&](TLameCoder*, uint16_t) { events << "progress"; };
  coder.Process();
  // With no input files, only the process events are raised, and no file or progress events.
  EXPECT_EQ(events, QStringList({"begin", "end"}));
}

TEST_F(LameCoderTest, SettingsShowInTheOutput) {
  const QByteArray stereo = RawPcm(dir_, 44100, 2, 1.5);
  const QByteArray mono22 = RawPcm(dir_, 22050, 1, 1.5);
  ASSERT_FALSE(stereo.isEmpty() || mono22.isEmpty());
  const QString wav = Write("in.wav", WavBytes(stereo, 44100, 2));
  const QString monoWav = Write("mono22.wav", WavBytes(mono22, 22050, 1));

  struct Case {
    const char* name;
    QString input;
    std::function<void(TLameCoder&)> set;
    QString version, mode;
    int rate, bitrate;
    bool crc, copyright, original;
  };
  const Case cases[] = {
      {"defaults", wav, [](TLameCoder&) {}, "1.0", "Stereo", 44100, 128, true, false, false},
      {"joint", wav,
       [](TLameCoder& c) {
         c.SetMode(TLameMode::JSTEREO);
         c.SetBitrate(192);
         c.SetCRC(false);
         c.SetCopyright(true);
         c.SetOriginal(true);
       },
       "1.0", "Joint-Stereo", 44100, 192, false, true, true},
      {"dual", wav, [](TLameCoder& c) { c.SetMode(TLameMode::DUALCHANNEL); }, "1.0", "Dual-Channel", 44100, 128, true, false,
       false},
      {"downmix", wav,
       [](TLameCoder& c) {
         c.SetMode(TLameMode::MONO);
         c.SetBitrate(64);
       },
       "1.0", "Single-Channel", 44100, 64, true, false, false},
      {"resample", wav,
       [](TLameCoder& c) {
         c.SetSampleRate(22050);
         c.SetBitrate(64);
         c.SetQuality(MPEG_QUALITY::HIGH_QUALITY);
       },
       "2.0", "Stereo", 22050, 64, true, false, false},
      // The file's own rate and channels, whatever the settings assume.
      {"mono 22 kHz file", monoWav, [](TLameCoder& c) { c.SetBitrate(96); }, "1.0", "Single-Channel", 44100, 96, true, false,
       false},
      {"low quality", wav, [](TLameCoder& c) { c.SetQuality(MPEG_QUALITY::LOW_QUALITY); }, "1.0", "Stereo", 44100, 128, true,
       false, false},
      {"voice", wav,
       [](TLameCoder& c) {
         c.SetQuality(MPEG_QUALITY::VOICE_QUALITY);
         c.SetSampleRate(16000);
         c.SetBitrate(32);
       },
       "2.0", "Stereo", 16000, 32, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLameCoder coder;
    // Original is switched off first, so only the case that sets it expects the flag.
    coder.SetOriginal(false);
    c.set(coder);
    const auto info = Encode(coder, c.input, dir_ + c.name + ".mp3");
    ASSERT_TRUE(info.ok) << info.raw.toStdString();
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.mode, c.mode);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.bitrate, c.bitrate);
    EXPECT_EQ(info.crc, c.crc);
    EXPECT_EQ(info.copyright, c.copyright);
    EXPECT_EQ(info.original, c.original);
    EXPECT_EQ(info.xingFrames, -1);  // no VBR header asked for
    // 1.5 s of input, plus the encoder's delay and padding.
    const double seconds = double(info.decodedFrames) * (c.rate >= 32000 ? 1152 : 576) / c.rate;
    EXPECT_NEAR(seconds, 1.5, 0.15);
  }
}

TEST_F(LameCoderTest, VbrHeaderCountsTheFrames) {
  const QString wav = Write("in.wav", WavBytes(RawPcm(dir_, 44100, 2, 2), 44100, 2));
  for (bool vbr : {true, false}) {
    SCOPED_TRACE(vbr ? "VBR" : "CBR with header");
    TLameCoder coder;
    coder.SetEnableVBR(vbr);
    coder.SetWriteVBRHeader(true);
    coder.SetBitrate(vbr ? 32 : 160);
    coder.SetVBRQuality(2);
    const auto info = Encode(coder, wav, dir_ + (vbr ? "vbr.mp3" : "info.mp3"));
    ASSERT_TRUE(info.ok) << info.raw.toStdString();
    // The probe reports -1 when the bitrate is variable.
    EXPECT_EQ(info.bitrate, vbr ? -1 : 160);
    // Two seconds at 44100 Hz in frames of 1152 samples is about 76.6 frames, so more than 70 must
    // be counted.
    EXPECT_GT(info.xingFrames, 70);
    EXPECT_EQ(info.xingFrames, info.decodedFrames);
  }
}

TEST_F(LameCoderTest, ExtraChunksAndHeaderlessInput) {
  const QByteArray pcm = RawPcm(dir_, 44100, 2, 1);
  const QByteArray monoPcm = RawPcm(dir_, 44100, 1, 1);
  ASSERT_FALSE(pcm.isEmpty() || monoPcm.isEmpty());
  // The LIST chunk has an odd size of 5, followed by a pad byte. The reader must skip it by the
  // padded length to find the data.
  const QByteArray list = "LIST" + Le32(5) + "INFOx" + QByteArray(1, '\0');  // odd size, padded
  const QString plain = Write("plain.wav", WavBytes(pcm, 44100, 2));
  // A second unknown chunk follows the data, and its bytes must not be encoded.
  const QString listed = Write("listed.wav", WavBytes(pcm, 44100, 2, list) + "junk" + Le32(4) + "tail");
  // A file with no RIFF header is encoded as 44100 Hz stereo 16-bit. The reference comparison
  // shows it matches the plain WAV.
  const QString raw = Write("stereo.pcm", pcm);
  const QString rawMono = Write("mono.pcm", monoPcm);
  const QString monoWav = Write("mono.wav", WavBytes(monoPcm, 44100, 1));

  TLameCoder coder;
  // No output names are set, so each MP3 takes its input's name with ".mp3".
  coder.SetInputFiles({plain, listed, raw});
  coder.Process();
  // The same samples make the same MP3, whatever surrounds them.
  const QByteArray reference = qv::test::ReadAll(dir_ + "plain.mp3");
  ASSERT_FALSE(reference.isEmpty());
  // The files are compared byte for byte. The extra chunks and the missing header change nothing
  // in the MP3.
  EXPECT_EQ(qv::test::ReadAll(dir_ + "listed.mp3"), reference);
  EXPECT_EQ(qv::test::ReadAll(dir_ + "stereo.mp3"), reference);

  coder.SetMode(TLameMode::MONO);
  // Both inputs derive the same name, mono.mp3, so the WAV's result overwrites the raw file's. The
  // probe below sees the second one.
  coder.SetInputFiles({rawMono, monoWav});
  coder.Process();
  EXPECT_EQ(qv::test::ReadAll(dir_ + "mono.mp3").size() > 0, true);
  const auto info = qv::test::ProbeMp3(dir_ + "mono.mp3");
  EXPECT_EQ(info.mode, "Single-Channel");
  // One second of mono input, with 1152 samples per frame at 44100 Hz.
  EXPECT_NEAR(double(info.decodedFrames) * 1152 / 44100, 1.0, 0.1);
}

TEST_F(LameCoderTest, RefusesBadInputWithoutTouchingOutput) {
  const QByteArray pcm(4000, '\1');
  // The cases are: only the 36 bytes of RIFF header and fmt chunk with no data chunk, a data size
  // larger than the file holds, 8-bit samples, "RIFX" in place of "RIFF", and a data chunk before
  // any fmt chunk.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"nodata", WavBytes(pcm, 44100, 2).left(36)},
      {"truncated", WavBytes(pcm, 44100, 2, {}, 16, 100000)},
      {"eightbit", WavBytes(pcm, 44100, 2, {}, 8)},
      {"norif", "RIFX" + WavBytes(pcm, 44100, 2).mid(4)},
      {"datafirst", "RIFF" + Le32(100) + "WAVE" + "data" + Le32(4) + "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLameCoder coder;
    const QString in = Write(QString(c.name) + ".wav", c.bytes);
    coder.SetInputFiles({in});
    bool ended = false;
    coder.OnEndProcess = [&](TLameCoder*) { ended = true; };
    // The throw comes before OnEndProcess, and no MP3 is left for the refused input.
    EXPECT_THROW(coder.Process(), ELameError);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(QFileInfo::exists(dir_ + c.name + ".mp3"));
  }

  TLameCoder coder;
  const QString in = Write("self.wav", WavBytes(pcm, 44100, 2));
  coder.InputFiles() << in;
  // The "./" spelling names the input file itself. The coder must refuse it and leave the input's
  // bytes as they were.
  coder.OutputFiles() << dir_ + "./self.wav";
  EXPECT_THROW(coder.Process(), ELameError);
  EXPECT_EQ(qv::test::ReadAll(in), WavBytes(pcm, 44100, 2));

  coder.OutputFiles().clear();
  // The input list still holds one file, but the output list is now empty.
  EXPECT_THROW(coder.Process(), ELameError);  // no output name for the input
  coder.SetInputFiles({dir_ + "missing.wav"});
  // A missing input throws the file-open error, not the encoder's own error type.
  EXPECT_THROW(coder.Process(), qv::EFOpenError);
}

TEST_F(LameCoderTest, RefusesRatesAndBitRatesMpegLacks) {
  // The cases expect refusals for 12345 Hz (not an MPEG rate), for 100 kbit/s, and for 320 kbit/s
  // at 22050 Hz. They also expect refusals for a VBR maximum of 128 below a minimum of 256, and
  // for VBR quality 12. 8 kbit/s at 8000 Hz and VBR quality 0 at 48000 Hz are accepted.
  const struct {
    uint32_t rate, bitrate, maxBitrate;
    bool vbr;
    int vbrQuality;
    bool ok;
  } cases[] = {
      {44100, 128, 320, false, 4, true},  {12345, 128, 320, false, 4, false}, {44100, 100, 320, false, 4, false},
      {22050, 320, 320, false, 4, false}, {22050, 160, 160, false, 4, true},  {8000, 8, 160, false, 4, true},
      {44100, 256, 128, true, 4, false},  {44100, 32, 320, true, 12, false},  {48000, 32, 320, true, 0, true},
  };
  const QString in = Write("in.wav", WavBytes(QByteArray(8000, '\0'), 44100, 2));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bitrate << " kbit/s");
    TLameCoder coder;
    coder.SetSampleRate(c.rate);
    coder.SetBitrate(c.bitrate);
    coder.SetMaxBitrate(c.maxBitrate);
    coder.SetEnableVBR(c.vbr);
    coder.SetVBRQuality(c.vbrQuality);
    // The stream is opened only to check the answer and is then closed. Process must then agree
    // with InitStream on each case.
    EXPECT_EQ(coder.InitStream() == BE_ERR_SUCCESSFUL, c.ok);
    coder.CloseStream();
    coder.SetInputFiles({in});
    if (c.ok) {
      EXPECT_NO_THROW(coder.Process());
    } else {
      EXPECT_THROW(coder.Process(), ELameError);
    }
  }
}

TEST_F(LameCoderTest, ProgressAndFileEvents) {
  const QString a = Write("a.wav", WavBytes(RawPcm(dir_, 44100, 2, 1), 44100, 2));
  // An empty data chunk: the file still has its begin and end events.
  const QString empty = Write("empty.wav", WavBytes({}, 44100, 2));
  TLameCoder coder;
  std::vector<int> progress;
  QStringList events;
  coder.OnBeginFile = [&](TLameCoder*, uint16_t n, const QString& f) { events << QString("begin %1 %2").arg(n).arg(QFileInfo(f).fileName()); };
  coder.OnEndFile = [&](TLameCoder*, uint16_t n, const QString& f) { events << QString("end %1 %2").arg(n).arg(QFileInfo(f).fileName()); };
  coder.OnProgress = [&](TLameCoder*, uint16_t p) { progress.push_back(p); };
  coder.SetInputFiles({a, empty, a});
  coder.Process();
  // OnBeginFile gets the input name and OnEndFile the output name, numbered from 0.
  EXPECT_EQ(events, QStringList({"begin 0 a.wav", "end 0 a.mp3", "begin 1 empty.wav", "end 1 empty.mp3", "begin 2 a.wav",
                                 "end 2 a.mp3"}));
  ASSERT_FALSE(progress.empty());
  // Progress starts again with each file, so it is only checked as rising up to the first 100.
  // Exactly two reports of 100 are expected over the three files.
  EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 2);
  EXPECT_EQ(progress.back(), 100);
  const auto firstEnd = std::find(progress.begin(), progress.end(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), firstEnd + 1));
  // An empty file gives only the flushed frames.
  EXPECT_LT(QFileInfo(dir_ + "empty.mp3").size(), 5000);
}

TEST_F(LameCoderTest, CancelFromAProgressHandler) {
  const QString a = Write("long.wav", WavBytes(RawPcm(dir_, 44100, 2, 3), 44100, 2));
  TLameCoder coder;
  int progressCalls = 0;
  bool ended = false;
  coder.OnProgress = [&](TLameCoder* c, uint16_t) {
    // Cancelling on the second report makes Process return without a throw. Neither end event is
    // raised.
    if (++progressCalls == 2) c->Cancel();
  };
  coder.OnEndFile = [&](TLameCoder*, uint16_t, const QString&) { ended = true; };
  coder.OnEndProcess = [&](TLameCoder*) { ended = true; };
  coder.SetInputFiles({a, a});
  coder.Process();
  EXPECT_EQ(progressCalls, 2);
  EXPECT_FALSE(ended);
  EXPECT_GT(QFileInfo(dir_ + "long.mp3").size(), 0);  // the partial file stays
}

TEST_F(LameCoderTest, CancelAndDestroyFromAnotherThread) {
  const QString a = Write("long.wav", WavBytes(RawPcm(dir_, 44100, 2, 20), 44100, 2));
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "cancel");
    // The coder is on the heap so the destroy run can delete it while Process still runs on the
    // async thread.
    auto* coder = new TLameCoder;
    std::promise<void> started;
    std::atomic<bool> signalled{false};
    std::atomic<bool> ended{false};
    coder->OnProgress = [&](TLameCoder*, uint16_t) {
      // exchange lets only the first report set the promise. A second set_value would throw.
      if (!signalled.exchange(true)) started.set_value();
    };
    coder->OnEndProcess = [&](TLameCoder*) { ended = true; };
    coder->SetInputFiles({a});
    auto run = std::async(std::launch::async, [coder] { coder->Process(); });
    ASSERT_EQ(started.get_future().wait_for(60s), std::future_status::ready);
    if (destroy) {
      delete coder;  // cancels and waits for the chunk under way
      coder = nullptr;
    } else {
      coder->Cancel();
    }
    ASSERT_EQ(run.wait_for(60s), std::future_status::ready);
    run.get();
    EXPECT_FALSE(ended.load());
    // In the destroy run coder is null here, and deleting null does nothing.
    delete coder;
  }
}

// The ripper's road: its own chunks through InitStream, EncodeChunk and DeinitStream.
TEST_F(LameCoderTest, ChunkByChunk) {
  const QByteArray pcm = RawPcm(dir_, 44100, 2, 1);
  TLameCoder coder;
  coder.SetEnableVBR(true);
  coder.SetBitrate(32);
  ASSERT_EQ(coder.InitStream(), BE_ERR_SUCCESSFUL);
  // 2304 samples are 1152 stereo frames, so one chunk is 4608 bytes of 16-bit samples.
  EXPECT_EQ(coder.SamplesPerCall(), 2304u);
  const int chunkBytes = int(coder.SamplesPerCall()) * 2;
  QByteArray mp3;
  std::vector<unsigned char> out(coder.OutputBytesPerCall());
  // The last chunk is shorter: it carries its own sample count.
  const int tail = 4 * 100;
  // One second of stereo PCM is 176,400 bytes. With 400 more bytes (100 stereo frames) the input
  // is 176,800, which leaves a last chunk of 176,800 - 38 * 4608 = 1696 bytes.
  const QByteArray input = pcm + pcm.left(tail);
  ASSERT_NE(input.size() % chunkBytes, 0);
  for (int pos = 0; pos < input.size(); pos += chunkBytes) {
    const int bytes = std::min<int>(chunkBytes, int(input.size()) - pos);
    uint32_t n = 0;
    // The count is in 16-bit sample values over both channels, so it is half the byte count.
    ASSERT_EQ(coder.EncodeChunk(uint32_t(bytes / 2), input.constData() + pos, out.data(), n), BE_ERR_SUCCESSFUL);
    mp3.append(reinterpret_cast<const char*>(out.data()), n);
  }
  uint32_t refused = 0;
  // A count above SamplesPerCall and a count of 3 are both expected to be refused.
  EXPECT_NE(coder.EncodeChunk(coder.SamplesPerCall() + 2, input.constData(), out.data(), refused), BE_ERR_SUCCESSFUL);
  EXPECT_NE(coder.EncodeChunk(3, input.constData(), out.data(), refused), BE_ERR_SUCCESSFUL);
  uint32_t n = 0;
  ASSERT_EQ(coder.DeinitStream(out.data(), n), BE_ERR_SUCCESSFUL);
  mp3.append(reinterpret_cast<const char*>(out.data()), n);
  const QByteArray header = coder.VBRHeaderFrame();
  ASSERT_FALSE(header.isEmpty());
  // The VBR header frame is filled in only after the last chunk, once the frame count is known. It
  // replaces the placeholder at the start of the stream.
  mp3.replace(0, header.size(), header);
  coder.CloseStream();
  const QString path = Write("chunks.mp3", mp3);
  const auto info = qv::test::ProbeMp3(path);
  EXPECT_EQ(info.bitrate, -1);
  EXPECT_EQ(info.xingFrames, info.decodedFrames);
  // With the LAME tag a gapless decoder gives back exactly the samples fed in.
  const qv::test::ProgramRun decode = qv::test::runProgram("mpg123", {"-q", "-s", path}, 30000);
  ASSERT_TRUE(decode.ok) << decode.failure.toStdString();
  // The decoded output must have exactly the 176,800 bytes that were fed in.
  EXPECT_EQ(decode.out.size(), input.size());
}

}  // namespace
