#include "tests/app/media/media_fixtures.h"

#include "tests/support/program_run.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qv::test {

bool RunTool(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err, int timeoutMs) {
  const ProgramRun run = runProgram(program, args, timeoutMs);
  if (out) *out = run.out;
  if (err) *err = run.err;
  return run.ok;
}

bool HaveTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

QString MakeWav(const QString& path, int rate, int channels, double seconds) {
  const bool ok = RunTool("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b", "16", path, "synth",
                                  QString::number(seconds), "sine", "440"});
  return ok ? path : QString();
}

QString MakeMp3(const QString& path, const QString& wav, const QStringList& lameOptions) {
  QStringList args{"--quiet"};
  args << lameOptions << wav << path;
  return RunTool("lame", args) ? path : QString();
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int PeakOf(const QByteArray& pcm16) {
  int peak = 0;
  for (qsizetype i = 0; i + 1 < pcm16.size(); i += 2)
    peak = std::max(peak, std::abs(int(qFromLittleEndian<int16_t>(pcm16.constData() + i))));
  return peak;
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

Mpg123Info ProbeMp3(const QString& path) {
  Mpg123Info info;
  QByteArray err;
  RunTool("mpg123", {"-t", "-vvv", path}, nullptr, &err);
  info.raw = QString::fromLatin1(err).replace('\r', '\n');
  // Without the stream length from a VBR header, the progress lines count the
  // frames really decoded.
  QByteArray counted;
  RunTool("mpg123", {"-t", "-vvv", "--ignore-streamlength", path}, nullptr, &counted);
  const QString countedText = QString::fromLatin1(counted).replace('\r', '\n');
  QRegularExpressionMatch m =
      QRegularExpression(R"(MPEG (\S+), Layer: (\S+), Freq: (\d+), mode: ([\w-]+),)").match(info.raw);
  if (!m.hasMatch()) return info;
  info.ok = true;
  info.version = m.captured(1);
  info.layer = m.captured(2);
  info.rate = m.captured(3).toInt();
  info.mode = m.captured(4);
  m = QRegularExpression(R"(Channels: (\d), copyright: (\w+), original: (\w+), CRC: (\w+))").match(info.raw);
  if (m.hasMatch()) {
    info.channels = m.captured(1).toInt();
    info.copyright = m.captured(2) == "Yes";
    info.original = m.captured(3) == "Yes";
    info.crc = m.captured(4) == "Yes";
  }
  m = QRegularExpression(R"(Bitrate: (VBR|(\d+) kbit/s( \(free format\))?))").match(info.raw);
  if (m.hasMatch()) {
    info.bitrate = m.captured(1) == "VBR" ? -1 : m.captured(2).toInt();
    info.freeFormat = !m.captured(3).isEmpty();
  }
  m = QRegularExpression(R"(Xing: (\d+) frames)").match(info.raw);
  if (m.hasMatch()) info.xingFrames = m.captured(1).toInt();
  auto it = QRegularExpression(R"(^> (\d+)\+(\d+) )", QRegularExpression::MultilineOption).globalMatch(countedText);
  while (it.hasNext()) {
    const auto line = it.next();
    info.decodedFrames = line.captured(1).toInt() + line.captured(2).toInt();
  }
  return info;
}

}  // namespace qv::test
