// The rip component against a virtual recorder holding an audio CD: WAV rips give the
// disc's samples back, MP3 rips decode to the track's length, jitter is corrected and
// logged, unreadable sectors end the rip with an error in bounded time, and every
// way out closes the rip.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <random>

#include "app/encoder/lamecoder.h"
#include "platform/cd/cd_reader.h"
#include "ripper/cdrip.h"
#include "ripper/wavecopy.h"
#include "tests/ripper/audio_disc.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class RipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "ripper_rip_test";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
    dir_ = tempDir() + QString("rip%1/").arg(++serial_);
    QDir().mkpath(dir_);
  }
  QString dir_;
  static inline int serial_ = 0;
};

TEST_F(RipTest, TrackListEqualsCdInfo) {
  AudioDisc disc = makeAudioDisc();
  TCDRIP rip;
  const QString info = QString::fromUtf8(
      programOutput("cd-info", {"--no-header", "--no-device-info", "--no-cddb", "--no-vcd", "--no-ioctl", "--cue-file", disc.cue}));
  ASSERT_FALSE(info.isEmpty());
  // "  1: 00:02:00  000000 audio ..." and "170: ... leadout"
  static const QRegularExpression line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (\w+))", QRegularExpression::MultilineOption);
  std::vector<int32_t> starts;
  int32_t leadOut = -1;
  for (auto it = line.globalMatch(info); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(3) == "leadout") leadOut = m.captured(2).toInt();
    else starts.push_back(m.captured(2).toInt());
  }
  ASSERT_EQ(rip.Tracks().size(), starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(rip.Tracks()[i].Number, int(i + 1));
    EXPECT_EQ(rip.Tracks()[i].StartSector, starts[i]);
    EXPECT_EQ(rip.Tracks()[i].EndSector, (i + 1 < starts.size() ? starts[i + 1] : leadOut) - 1);
  }
  EXPECT_EQ(rip.TrackNames(), QStringList({"Track01", "Track02", "Track03"}));
  EXPECT_TRUE(rip.AllAudio());
  EXPECT_EQ(PadTrackNumber(7), "07");
  EXPECT_EQ(PadTrackNumber(100), "100");
}

TEST_F(RipTest, WavRipEqualsTheDiscSamples) {
  AudioDisc disc = makeAudioDisc();
  TCDRIP rip;
  rip.WriteWAV = true;
  int began = 0, ended = 0, lastPercent = -1;
  rip.OnBeginTrack = [&](TCDRIP*, uint16_t n) { began = n; };
  rip.OnEndTrack = [&](TCDRIP*, uint16_t n) { ended = n; };
  rip.OnProgress = [&](TCDRIP*, uint16_t p) { lastPercent = p; };
  rip.RipTrack(2, dir_ + "two.wav");
  EXPECT_EQ(began, 2);
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(lastPercent, 100);
  const QByteArray wav = readFile(dir_ + "two.wav");
  ASSERT_EQ(wav.size(), 44 + kTrackSectors[1] * 2352);
  writeFile(dir_ + "expected.raw", disc.track(2));
  writeFile(dir_ + "ripped.raw", wav.mid(44));
  EXPECT_FALSE(programOutput("cmp", {dir_ + "expected.raw", dir_ + "ripped.raw"}).isNull());
  EXPECT_EQ(wav.mid(44), disc.track(2));
  // sox reads the header as 44,100 Hz stereo with the track's length.
  const QString soxi = QString::fromUtf8(programOutput("soxi", {"-s", dir_ + "two.wav"})).trimmed();
  EXPECT_EQ(soxi.toInt(), kTrackSectors[1] * 588);
  EXPECT_FALSE(QFile::exists(dir_ + "two.jitt"));
  EXPECT_FALSE(rip.Ripping());

  // Without the header: raw samples.
  rip.WriteWAV = false;
  rip.RipTrack(3, dir_ + "three.pcm");
  EXPECT_EQ(readFile(dir_ + "three.pcm"), disc.track(3));
}

// Decoded samples of an MP3 (gapless where the LAME tag says so).
qsizetype decodedFrames(const QString& mp3) { return programOutput("mpg123", {"-q", "-s", mp3}).size() / 4; }

TEST_F(RipTest, Mp3RipDecodesToTheTrackLength) {
  AudioDisc disc = makeAudioDisc();
  TLameCoder coder;
  TCDRIP rip;
  rip.Encode = true;
  rip.SetCoder(&coder);
  coder.SetBitrate(128);
  const qsizetype frames = qsizetype(kTrackSectors[0]) * 588;

  struct Case {
    const char* name;
    bool vbr;
    const char* expectedFile;
  } cases[] = {{"cbr.wav", false, "cbr.mp3"}, {"vbr.MP3", true, "vbr.MP3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coder.SetEnableVBR(c.vbr);
    coder.SetMaxBitrate(320);
    EXPECT_EQ(rip.OutputName(dir_ + c.name), dir_ + c.expectedFile);
    rip.RipTrack(1, dir_ + c.name);
    const QString mp3 = dir_ + c.expectedFile;
    ASSERT_TRUE(QFile::exists(mp3));
    const qsizetype decoded = decodedFrames(mp3);
    if (c.vbr) {
      // The VBR header's LAME tag carries delay and padding: exactly the track.
      EXPECT_EQ(decoded, frames);
    } else {
      // Without it the decoder keeps LAME's delay (576 + 529) and the last frame's padding.
      EXPECT_GE(decoded, frames);
      EXPECT_LE(decoded, frames + 576 + 529 + 1152);
    }
  }
  EXPECT_FALSE(QFile::exists(dir_ + "cbr.wav"));
  EXPECT_FALSE(QFile::exists(dir_ + "cbr.wav.mp3"));

  // The chosen rate and mode are the output's; the input stays CD audio.
  coder.SetEnableVBR(false);
  coder.SetSampleRate(22050);
  coder.SetMode(TLameMode::MONO);
  coder.SetBitrate(64);
  rip.RipTrack(1, dir_ + "mono22.mp3");
  const qsizetype decoded = decodedFrames(dir_ + "mono22.mp3");
  // Half the rate, one channel: a quarter of the bytes of the stereo decode above.
  EXPECT_GE(decoded * 4, frames - 2 * 1152);
  EXPECT_LE(decoded * 4, frames + 4 * 2 * 1152);

  // An encoder that refuses its settings is an error, not a rip.
  coder.SetSampleRate(12345);
  EXPECT_THROW(rip.RipTrack(1, dir_ + "refused.mp3"), ECDRIPError);
  EXPECT_FALSE(rip.Ripping());
}

TEST_F(RipTest, JitterIsCorrectedAndLogged) {
  // Past the first read: a slip there is mended by reading the disc's start again.
  AudioDisc disc = makeAudioDisc("[faults]\njitter=100\njitter_samples=3\n");
  TCDRIP rip;
  rip.WriteWAV = true;
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    // The reader reads on past a short track, so track 3's fault is made just before its rip.
    if (n == 3) disc.recorder->injectJitter(disc.starts[2] + 100, -5);
    const QString name = dir_ + QString("t%1.wav").arg(n);
    rip.RipTrack(n, name);
    EXPECT_EQ(readFile(name).mid(44), disc.track(n));
    const QString log = QString::fromLatin1(readFile(dir_ + QString("t%1.jitt").arg(n)));
    static const QRegularExpression oneLine("^\\d+ \\d+\\n$");
    EXPECT_TRUE(oneLine.match(log).hasMatch()) << log.toStdString();
    EXPECT_EQ(rip.JitterLog().size(), 1);
    EXPECT_EQ(rip.JitterErrors(), 1);
  }
  EXPECT_TRUE(disc.recorder->journalLines().join('\n').contains("jitter at 100"));
  // The log starts empty at each rip: a clean rip leaves none.
  rip.RipTrack(2, dir_ + "t2.wav");
  EXPECT_TRUE(rip.JitterLog().isEmpty());
  EXPECT_FALSE(QFile::exists(dir_ + "t2.jitt"));
}

// The names a rip writes: an audio extension is replaced, other dots stay.
TEST_F(RipTest, NamesReplaceOnlyAnAudioExtension) {
  TCDRIP rip;
  rip.Encode = true;
  const struct {
    const char *requested, *output, *log;
  } names[] = {
      {"/m/Song.wav", "/m/Song.mp3", "/m/Song.jitt"},
      {"/m/Song.mp3", "/m/Song.mp3", "/m/Song.jitt"},
      {"/m/Song", "/m/Song.mp3", "/m/Song.jitt"},
      {"/m/Mr. Jones", "/m/Mr. Jones.mp3", "/m/Mr. Jones.jitt"},
      {"/m/Vol. 2.wav", "/m/Vol. 2.mp3", "/m/Vol. 2.jitt"},
      {"/m.d/Track", "/m.d/Track.mp3", "/m.d/Track.jitt"},
      {"/m/(A.B.)C.D", "/m/(A.B.)C.D.mp3", "/m/(A.B.)C.D.jitt"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(rip.OutputName(n.requested), n.output) << n.requested;
    EXPECT_EQ(rip.JitterLogName(n.requested), n.log) << n.requested;
  }
  rip.Encode = false;
  EXPECT_EQ(rip.OutputName("/m/t1.wav"), "/m/t1.wav");
  EXPECT_EQ(rip.JitterLogName("/m/t1.wav"), "/m/t1.jitt");
  EXPECT_EQ(rip.JitterLogName("/m/Mr. Jones"), "/m/Mr. Jones.jitt");
}

// CD audio of pink noise with stretches of digital silence, in sectors: noise 0-74,
// silence 75-149 (longer than any overlap), noise 150-224, silence 225-228, noise
// 229-299.
QByteArray silenceDiscPcm(const QString& dir) {
  const QString raw = dir + "noise.raw";
  programOutput("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw",
                        raw, "synth", "4", "pinknoise", "vol", "0.5"});
  QByteArray pcm = readFile(raw);
  pcm.resize(300 * 2352, '\0');
  for (auto [from, to] : {std::pair{75, 150}, std::pair{225, 229}})
    std::fill(pcm.begin() + from * 2352, pcm.begin() + to * 2352, '\0');
  return pcm;
}

// Reads that start a few samples off at the edges of silence: the ripped samples are
// the disc's, both ways, and each fault is logged.
TEST_F(RipTest, JitterAtTheEdgesOfSilenceGivesTheDiscsSamples) {
  const QByteArray pcm = silenceDiscPcm(dir_);
  ASSERT_EQ(pcm.size(), 300 * 2352);
  for (int shift : {3, -3}) {
    for (const char* places : {"148,150", "224,226", "228,230", "149", "76,100,120", "120-160"}) {
      SCOPED_TRACE(std::string(places) + " by " + std::to_string(shift));
      AudioDisc disc = makeOneTrackDisc(
          "silence", pcm, QString("[faults]\njitter=%1\njitter_samples=%2\n").arg(places).arg(shift));
      TCDRIP rip;
      const QString name = dir_ + "silence.pcm";
      rip.RipTrack(1, name);
      const QByteArray ripped = readFile(name);
      ASSERT_EQ(ripped.size(), pcm.size());
      // Compared at each boundary, then whole.
      for (int edge : {75, 150, 225, 229})
        EXPECT_EQ(ripped.mid((edge - 2) * 2352, 4 * 2352), pcm.mid((edge - 2) * 2352, 4 * 2352)) << "edge " << edge;
      EXPECT_TRUE(ripped == pcm);
      if (!QString(places).contains('-')) EXPECT_LE(rip.JitterLog().size(), 2 * int(QString(places).split(',').size()));
      EXPECT_EQ(rip.JitterErrors(), rip.JitterLog().size());
    }
  }
}

// Two tracks of 100 sectors: silence 0-39, pink noise 40-69 and silence 70-99, then
// noise from its first sector to its last.
AudioDisc edgesDisc(const QString& dir, const QString& recorderIni) {
  static QByteArray pcm;
  if (pcm.isEmpty()) {
    const QByteArray source = silenceDiscPcm(dir);  // noise in sectors 0-74 and 150-224
    pcm = source.left(100 * 2352) + source.mid(150 * 2352, 75 * 2352) + source.left(25 * 2352);
    std::fill(pcm.begin(), pcm.begin() + 40 * 2352, '\0');
    std::fill(pcm.begin() + 70 * 2352, pcm.begin() + 100 * 2352, '\0');
  }
  AudioDisc d;
  d.bin = dir + "edges.bin";
  d.cue = dir + "edges.cue";
  d.binData = pcm;
  d.starts = {0, 100};
  d.leadOut = 200;
  writeFile(d.bin, pcm);
  writeFile(d.cue, "FILE \"edges.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 AUDIO\n    INDEX 01 00:01:25\n");
  loadDisc(d, recorderIni);
  return d;
}

// How a path through the ripper ended: the samples it wrote, or its error.
struct Outcome {
  QByteArray samples;
  QString error;
};

Outcome ripToPcm(const QString& name, int track) {
  TCDRIP rip;
  try {
    rip.RipTrack(track, name);
  } catch (const ECDRIPError& e) {
    return {readFile(name), e.message()};
  }
  return {readFile(name), {}};
}

Outcome copyToWav(const AudioDisc& disc, const QString& name, int track) {
  const std::vector<qv::cd::CdDevice> devices = qv::cd::listCdDevices();
  if (devices.empty()) return {{}, "no drive"};
  TWaveCopy copy;
  copy.SetDrive(qv::cd::CdDrive(devices[0].adapter, devices[0].target));
  const int32_t first = disc.starts[size_t(track - 1)];
  const int32_t end = size_t(track) < disc.starts.size() ? disc.starts[size_t(track)] : disc.leadOut;
  copy.SetCopyRange(first, end - first);
  copy.FileName = name;
  QEventLoop loop;
  copy.OnStop = [&] { loop.quit(); };
  copy.Start();
  if (copy.Started()) loop.exec();
  const QByteArray wav = readFile(name);
  return {wav.mid(44), copy.LastError()};
}

// Runs of one to three reads shifted alike (each listed sector shifts the next read that
// covers it) on either side of every kind of edge: the rip, or the WAV copy, ends with
// the disc's samples, or with an error that names a sector and no file; never with other
// samples.
struct Edge {
  const char* what;
  int track;
  int32_t at;  // the first sector after the edge
  bool before, after;
};
const std::vector<Edge> kMidTrackEdges = {{"silence to sound", 1, 40, true, true},
                                          {"sound to silence", 1, 70, true, true}};
const std::vector<Edge> kTrackEdges = {
    {"silent track start", 1, 0, false, true},    {"silent track end", 1, 100, true, false},
    {"sounding track start", 2, 100, false, true}, {"sounding track end", 2, 200, true, false},
};

void jitterTable(const QString& dir, bool wav, const std::vector<Edge>& edges) {
  static const QRegularExpression namesASector("at sector (\\d+)");
  int failures = 0, cases = 0;
  for (const Edge& e : edges)
    for (int side = 0; side < 2; ++side) {
      if (!(side == 0 ? e.before : e.after)) continue;
      for (int run = 1; run <= 3; ++run)
        for (int shift : {1, -1, 3, -3, 40}) {
          const int32_t from = side == 0 ? e.at - run : e.at;
          const QString ini =
              QString("[faults]\njitter=%1-%2\njitter_samples=%3\n").arg(from).arg(from + run - 1).arg(shift);
          {
            const std::string what = std::string(e.what) + (side == 0 ? ", before" : ", after") + ", run " +
                                     std::to_string(run) + ", shift " + std::to_string(shift) +
                                     (wav ? ", WAV copy" : ", rip");
            SCOPED_TRACE(what);
            AudioDisc disc = edgesDisc(dir, ini);
            const QString name = dir + (wav ? "table.wav" : "table.pcm");
            QFile::remove(name);
            const Outcome o = wav ? copyToWav(disc, name, e.track) : ripToPcm(name, e.track);
            ++cases;
            if (o.error.isEmpty()) {
              EXPECT_TRUE(o.samples == disc.track(e.track));
            } else {
              ++failures;
              const auto m = namesASector.match(o.error);
              EXPECT_TRUE(m.hasMatch()) << o.error.toStdString();
              EXPECT_FALSE(QFile::exists(name));
              std::printf("%s: %s\n", what.c_str(), qPrintable(o.error));
            }
          }
        }
    }
  std::printf("%d of %d cases ended in a failure\n", failures, cases);
}

// Each a test of its own: a table of many rips.
TEST_F(RipTest, JitterTableMidTrackRip) { jitterTable(dir_, false, kMidTrackEdges); }
TEST_F(RipTest, JitterTableMidTrackWavCopy) { jitterTable(dir_, true, kMidTrackEdges); }
TEST_F(RipTest, JitterTableTrackStartAndEndRip) { jitterTable(dir_, false, kTrackEdges); }
TEST_F(RipTest, JitterTableTrackStartAndEndWavCopy) { jitterTable(dir_, true, kTrackEdges); }

// A disc of five tracks of noise and digital silence, laid out so that faults users met
// fall on the same kinds of edge (sectors):
//   1: 0-299      silence 0-74, noise from 75
//   2: 300-4599   noise from its first frame to 4585, silence 4586-4599
//   3: 4600-5929  noise to 5899, silence 5900-5929
//   4: 5930-6599  noise from its first frame
//   5: 6600-7400  noise 6600-6683, five seconds of silence 6684-7058, noise from 7059
AudioDisc userCasesDisc(const QString& dir, const QString& recorderIni) {
  static QByteArray pcm;
  if (pcm.isEmpty()) {
    pcm.resize(7401 * 2352);
    std::mt19937 rng(11);
    for (char& c : pcm) c = char(rng());
    for (auto [from, to] : {std::pair{0, 75}, {4586, 4600}, {5900, 5930}, {6684, 7059}})
      std::fill(pcm.begin() + from * 2352, pcm.begin() + to * 2352, '\0');
  }
  AudioDisc d;
  d.bin = dir + "cases.bin";
  d.cue = dir + "cases.cue";
  d.binData = pcm;
  d.starts = {0, 300, 4600, 5930, 6600};
  d.leadOut = 7401;
  if (!QFile::exists(d.bin)) writeFile(d.bin, pcm);
  QString cue = "FILE \"cases.bin\" BINARY\n";
  for (size_t i = 0; i < d.starts.size(); ++i)
    cue += QString("  TRACK %1 AUDIO\n    INDEX 01 %2:%3:%4\n")
               .arg(i + 1, 2, 10, QChar('0'))
               .arg(d.starts[i] / 4500, 2, 10, QChar('0'))
               .arg(d.starts[i] / 75 % 60, 2, 10, QChar('0'))
               .arg(d.starts[i] % 75, 2, 10, QChar('0'));
  writeFile(d.cue, cue.toUtf8());
  loadDisc(d, recorderIni);
  return d;
}

// Faults users met, each through the rip and the WAV copy on a fresh recorder: the result is
// the track's samples exactly (they once came out a few samples off, or failed).
TEST_F(RipTest, FaultsUsersMetGiveTheTrackExactly) {
  const struct {
    const char* what;
    const char* jitter;
    int shift;
    int track;
  } cases[] = {
      {"a second of silence, then sound", "75-82", -3, 1},
      {"sound from the first frame, ending in silence", "4584-4588", 3, 2},
      {"sound, five seconds of silence, sound", "7057-7061", -1, 5},
      {"ending in silence before a track that sounds at once", "5926-5933", 1, 3},
  };
  for (const auto& c : cases)
    for (bool wav : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (wav ? ", WAV copy" : ", rip"));
      AudioDisc disc = userCasesDisc(dir_, QString("[faults]\njitter=%1\njitter_samples=%2\n").arg(c.jitter).arg(c.shift));
      const QString name = dir_ + (wav ? "case.wav" : "case.pcm");
      QFile::remove(name);
      const Outcome o = wav ? copyToWav(disc, name, c.track) : ripToPcm(name, c.track);
      EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
      EXPECT_EQ(o.samples.size(), disc.track(c.track).size());
      EXPECT_TRUE(o.samples == disc.track(c.track));
    }
}

// A track that sounds from its first frame at the disc's start, read shifted over its first
// sectors (once each, either way): ripped and copied exactly.
TEST_F(RipTest, JitterAtTheDiscsFirstSoundingSectors) {
  QByteArray pcm(300 * 2352, '\0');
  std::mt19937 rng(5);
  for (char& c : pcm) c = char(rng());
  for (int shift : {3, -3})
    for (bool wav : {false, true}) {
      SCOPED_TRACE(std::to_string(shift) + (wav ? ", WAV copy" : ", rip"));
      AudioDisc disc = makeOneTrackDisc("firstsound", pcm, QString("[faults]\njitter=0-3\njitter_samples=%1\n").arg(shift));
      const QString name = dir_ + (wav ? "first.wav" : "first.pcm");
      QFile::remove(name);
      const Outcome o = wav ? copyToWav(disc, name, 1) : ripToPcm(name, 1);
      EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
      EXPECT_TRUE(o.samples == pcm);
    }
}

// A rip that fails leaves the file it would replace as it was, and no partial file.
TEST_F(RipTest, AFailedRipLeavesTheOldFile) {
  const QString dir = dir_ + "failed/";
  QDir().mkpath(dir);
  const QByteArray old = "the old MP3, replacement confirmed";
  TLameCoder coder;
  enum Fault { Refused, Unreadable, Full };
  const struct {
    const char* what;
    Fault fault;
    const char* message;
  } cases[] = {
      {"encoder refuses", Refused, "The encoder refused its settings: the sample rate 12345 Hz is not one of MP3 (8000, "},
      {"read error", Unreadable, "Read error at sector 185"},
      {"full disk", Full, "Cannot write \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AudioDisc disc = makeAudioDisc();
    if (c.fault == Unreadable)
      for (int32_t lba = 185; lba < 195; ++lba) disc.recorder->injectReadError(lba);
    writeFile(dir + "song.mp3", old);
    TCDRIP rip;
    rip.Encode = true;
    rip.SetCoder(&coder);
    coder.SetSampleRate(c.fault == Refused ? 12345 : 44100);
    QString message;
    {
      std::optional<FileSizeLimit> full;
      if (c.fault == Full) full.emplace(20000);
      try {
        rip.RipTrack(1, dir + "song.wav");
      } catch (const ECDRIPError& e) {
        message = e.message();
      }
    }
    EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
    if (c.fault == Full) {
      EXPECT_TRUE(message.contains(dir + "song.mp3")) << message.toStdString();
      EXPECT_TRUE(message.contains("File too large")) << message.toStdString();
    }
    EXPECT_EQ(readFile(dir + "song.mp3"), old);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"song.mp3"});
    EXPECT_FALSE(rip.Ripping());
  }
}

TEST_F(RipTest, UnreadableAreaEndsTheRipWithAnError) {
  AudioDisc disc = makeAudioDisc();
  for (int32_t lba = disc.starts[1] + 60; lba < disc.starts[1] + 80; ++lba) disc.recorder->injectReadError(lba);
  TLameCoder coder;
  TCDRIP rip;
  for (bool encode : {false, true}) {
    SCOPED_TRACE(encode);
    rip.Encode = encode;
    rip.SetCoder(encode ? &coder : nullptr);
    bool ended = false;
    rip.OnEndTrack = [&](TCDRIP*, uint16_t) { ended = true; };
    try {
      rip.RipTrack(2, dir_ + "bad.wav");
      ADD_FAILURE() << "the rip did not fail";
    } catch (const ECDRIPError& e) {
      // The first sector that cannot be read, not the block it lies in.
      EXPECT_EQ(e.message(), QString("Read error at sector %1").arg(disc.starts[1] + 60)) << e.message().toStdString();
    }
    EXPECT_FALSE(ended);
    EXPECT_FALSE(rip.Ripping());
  }
  // The drive is free again: the next track rips.
  rip.OnEndTrack = nullptr;
  rip.Encode = false;
  rip.RipTrack(3, dir_ + "good.pcm");
  EXPECT_EQ(readFile(dir_ + "good.pcm"), disc.track(3));
}

TEST_F(RipTest, RefusedStartsAndSecondRipsAreErrors) {
  AudioDisc disc = makeAudioDisc();
  TCDRIP rip;
  EXPECT_THROW(rip.RipTrack(0, dir_ + "x.pcm"), ECDRIPError);
  EXPECT_THROW(rip.RipTrack(4, dir_ + "x.pcm"), ECDRIPError);
  rip.Encode = true;  // no coder
  EXPECT_THROW(rip.RipTrack(1, dir_ + "x.mp3"), ECDRIPError);
  rip.Encode = false;
  EXPECT_THROW(rip.RipTrack(1, dir_ + "no/such/folder/x.pcm"), ECDRIPError);
  EXPECT_FALSE(rip.Ripping());

  bool refused = false;
  rip.OnProgress = [&](TCDRIP* r, uint16_t) {
    if (refused) return;
    try {
      r->RipTrack(2, dir_ + "second.pcm");
    } catch (const ECDRIPError&) {
      refused = true;
    }
  };
  rip.RipTrack(1, dir_ + "first.pcm");
  EXPECT_TRUE(refused);
  EXPECT_FALSE(QFile::exists(dir_ + "second.pcm"));
  EXPECT_EQ(readFile(dir_ + "first.pcm"), disc.track(1));

  // The disc went away: the table of contents is read again and there is nothing to rip.
  disc.recorder->removeDisc();
  EXPECT_FALSE(rip.ReadToc());
  EXPECT_THROW(rip.RipTrack(1, dir_ + "gone.pcm"), ECDRIPError);
}

TEST_F(RipTest, CancelFlushesTheEncoderAndClosesTheRip) {
  AudioDisc disc = makeAudioDisc();
  TLameCoder coder;
  TCDRIP rip;
  rip.Encode = true;
  rip.SetCoder(&coder);
  bool ended = false;
  int chunks = 0;
  rip.OnEndTrack = [&](TCDRIP*, uint16_t) { ended = true; };
  // Once some of the track is through (the first samples wait until readings agree).
  rip.OnProgress = [&](TCDRIP* r, uint16_t percent) {
    if (percent >= 20 && ++chunks == 3) r->Cancel();
  };
  rip.RipTrack(3, dir_ + "cut.mp3");
  EXPECT_FALSE(ended);
  EXPECT_FALSE(rip.Ripping());
  const qsizetype decoded = decodedFrames(dir_ + "cut.mp3");
  EXPECT_GT(decoded, 0);
  EXPECT_LT(decoded, qsizetype(kTrackSectors[2]) * 588);
}

}  // namespace
}  // namespace qv::test
