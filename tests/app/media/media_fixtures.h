#pragma once
// Audio made for a test in its temporary folder by sox and lame, and what mpg123,
// an independent decoder, reports about an MP3 file.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv::test {

// Runs a program to its end (at most timeoutMs); false when it fails to start,
// times out or exits non-zero.
bool RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr,
             int timeoutMs = 60000);
bool HaveTool(const QString& program);

// A sine tone WAV of 16-bit samples.
QString MakeWav(const QString& path, int rate, int channels, double seconds);
// lame with the given options over a WAV; empty when lame failed.
QString MakeMp3(const QString& path, const QString& wav, const QStringList& lameOptions);

QByteArray ReadAll(const QString& path);
// The largest magnitude among 16-bit little-endian samples.
int PeakOf(const QByteArray& pcm16);
void WriteAll(const QString& path, const QByteArray& bytes);

// mpg123's account of the first audio frame (-t -vvv), with the VBR header's frame
// count and the number of frames it actually decoded.
struct Mpg123Info {
  bool ok = false;
  QString version;  // "1.0", "2.0", "2.5"
  QString layer;    // "I", "II", "III"
  int rate = 0;
  QString mode;     // "Stereo", "Joint-Stereo", "Dual-Channel", "Single-Channel"
  int channels = 0;
  int bitrate = 0;  // kbit/s; -1 for VBR
  bool freeFormat = false;
  bool crc = false, copyright = false, original = false;
  int xingFrames = -1;
  int decodedFrames = -1;
  QString raw;
};
Mpg123Info ProbeMp3(const QString& path);

}  // namespace qv::test
