/*
 * Builds the test CD images. makeAudioDisc makes three noise tracks with sox, pads each to whole
 * 2352-byte sectors, and writes one BIN and a CUE sheet with titles, performers and ISRC lines
 * into the temporary folder, only when the BIN is not there yet. makeOneTrackDisc wraps given PCM
 * the same way. Both fill binData, starts and leadOut, then call loadDisc. loadDisc writes a
 * recorder.ini naming the cue sheet and makes a new VirtualRecorder the only device on the bus.
 */
#include "tests/ripper/audio_disc.h"

#include <QDir>
#include <QFile>

#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace qv::test {

namespace {
// Shared by the gtest and the Qt Test programs: a failed step is reported and the
// test fails later on what is missing.
void check(bool ok, const char* what) {
  if (!ok) qWarning("audio disc fixture: %s failed", what);
}
}  // namespace

const char* const kTrackTitles[3] = {"First Light", "Second Wind", "Third Time"};
const char* const kTrackIsrcs[3] = {"GBAYE0000001", "USRC17607839", ""};

QByteArray programOutput(const QString& program, const QStringList& args, int timeoutMs) {
  const ProgramRun run = runProgram(program, args, timeoutMs);
  if (!run.ok) return {};
  // The output is swapped for an empty but non-null array, so callers can tell a success with no
  // output from a failure by isNull.
  return run.out.isNull() ? QByteArray("") : run.out;  // success is never a null array
}

QByteArray AudioDisc::track(int n) const {
  // A track ends where the next one starts, or at leadOut for the last track. Track 2 of the
  // three-track disc spans sectors 225 to 375, so it is 150 × 2352 bytes starting at byte 225 ×
  // 2352.
  const int32_t from = starts[size_t(n - 1)];
  const int32_t to = size_t(n) < starts.size() ? starts[size_t(n)] : leadOut;
  return binData.mid(qsizetype(from) * 2352, qsizetype(to - from) * 2352);
}

AudioDisc makeAudioDisc(const QString& recorderIni) {
  AudioDisc d;
  const QString dir = tempDir() + "audiodisc/";
  QDir().mkpath(dir);
  d.bin = dir + "disc.bin";
  d.cue = dir + "disc.cue";
  // Later calls in the same run reuse the cached image and only rebuild the recorder.
  if (!QFile::exists(d.bin)) {
    QByteArray all;
    for (int i = 0; i < 3; ++i) {
      const QString raw = dir + QString("t%1.raw").arg(i + 1);
      // CD audio has 75 sectors per second, so 225 sectors ask sox for 3.000000 s.
      const QString seconds = QString::number(kTrackSectors[i] / 75.0, 'f', 6);
      // The result is not checked here. If sox fails, the open below reports it and the resize
      // fills the track with zeros.
      programOutput("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw",
                         raw, "synth", seconds, "pinknoise", "vol", "0.5"});
      QFile f(raw);
      check(f.open(QIODevice::ReadOnly), "f.open(QIODevice::ReadOnly)");
      QByteArray pcm = f.readAll();
      // Trims or zero-pads sox's output so each track is exactly kTrackSectors[i] whole sectors.
      pcm.resize(qsizetype(kTrackSectors[i]) * 2352, '\0');
      all += pcm;
    }
    QFile out(d.bin);
    check(out.open(QIODevice::WriteOnly), "out.open(QIODevice::WriteOnly)");
    out.write(all);
    QString cue = "CATALOG 4006381333931\nTITLE \"Fixture Album\"\nPERFORMER \"The Testers\"\nFILE \"disc.bin\" BINARY\n";
    int32_t at = 0;
    for (int i = 0; i < 3; ++i) {
      cue += QString("  TRACK %1 AUDIO\n    TITLE \"%2\"\n    PERFORMER \"The Testers\"\n")
                 .arg(i + 1, 2, 10, QChar('0'))
                 .arg(kTrackTitles[i]);
      // Track 3's ISRC is empty, so its entry gets no ISRC line.
      if (*kTrackIsrcs[i]) cue += QString("    ISRC %1\n").arg(kTrackIsrcs[i]);
      // INDEX is minutes:seconds:frames, with 4500 frames a minute and 75 a second. Track 3 starts
      // at sector 375 and is written as 00:05:00.
      cue += QString("    INDEX 01 %1:%2:%3\n")
                 .arg(at / 4500, 2, 10, QChar('0'))
                 .arg(at / 75 % 60, 2, 10, QChar('0'))
                 .arg(at % 75, 2, 10, QChar('0'));
      at += kTrackSectors[i];
    }
    QFile c(d.cue);
    check(c.open(QIODevice::WriteOnly), "c.open(QIODevice::WriteOnly)");
    c.write(cue.toUtf8());
  }
  QFile in(d.bin);
  check(in.open(QIODevice::ReadOnly), "in.open(QIODevice::ReadOnly)");
  // binData is read back from the file, so a cached image and a fresh one fill the struct the same
  // way.
  d.binData = in.readAll();
  int32_t at = 0;
  for (int i = 0; i < 3; ++i) {
    d.starts.push_back(at);
    at += kTrackSectors[i];
  }
  d.leadOut = at;
  loadDisc(d, recorderIni);
  return d;
}

AudioDisc makeOneTrackDisc(const QString& name, const QByteArray& pcm, const QString& recorderIni) {
  AudioDisc d;
  const QString dir = tempDir() + name + "/";
  QDir().mkpath(dir);
  d.bin = dir + "disc.bin";
  d.cue = dir + "disc.cue";
  d.binData = pcm;
  // Rounds up to whole sectors with zeros: 5000 bytes become 3 × 2352 = 7056.
  d.binData.resize((pcm.size() + 2351) / 2352 * 2352, '\0');
  QFile out(d.bin);
  check(out.open(QIODevice::WriteOnly), "out.open(QIODevice::WriteOnly)");
  out.write(d.binData);
  out.close();
  QFile c(d.cue);
  check(c.open(QIODevice::WriteOnly), "c.open(QIODevice::WriteOnly)");
  c.write("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  c.close();
  d.starts = {0};
  d.leadOut = int32_t(d.binData.size() / 2352);
  loadDisc(d, recorderIni);
  return d;
}

void loadDisc(AudioDisc& d, const QString& recorderIni) {
  // Each call gets a new folder, so recorders made in one run never share a recorder.ini.
  static int serial = 0;
  d.folder = tempDir() + QString("recorder%1").arg(++serial);
  QDir().mkpath(d.folder);
  QFile ini(d.folder + "/recorder.ini");
  check(ini.open(QIODevice::WriteOnly), "ini.open(QIODevice::WriteOnly)");
  // recorderIni is appended after the [disc] keys, so its lines fall into that section unless they
  // open one of their own.
  ini.write(QString("[disc]\nmedium=image\nimage=%1\n%2").arg(d.cue, recorderIni).toUtf8());
  ini.close();
  QString error;
  d.recorder = qv::aspi::VirtualRecorder::open(d.folder, &error);
  check(bool(d.recorder), qPrintable(error));
  // Replaces the bus's device list with this recorder alone.
  if (d.recorder) qv::aspi::AspiBus::setDevices({d.recorder});
}

}  // namespace qv::test
