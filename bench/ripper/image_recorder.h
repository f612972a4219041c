#pragma once
// A virtual recorder holding a BIN/CUE image, put on the bus as its only device: the
// drive the ripping benchmarks read from.
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"

namespace qv::bench {

// Writes <folder>/disc.bin holding `pcm` (whole sectors of CD audio) and disc.cue with an
// audio track at each of `starts`; the cue's path, or empty (after saying why).
inline QString writeAudioImage(const QString& folder, const QByteArray& pcm, const std::vector<int32_t>& starts) {
  QDir().mkpath(folder);
  QFile bin(folder + "/disc.bin"), cue(folder + "/disc.cue");
  QByteArray sheet = "FILE \"disc.bin\" BINARY\n";
  for (size_t t = 0; t < starts.size(); ++t)
    sheet += QString::asprintf("  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n", int(t + 1), starts[t] / 4500,
                               starts[t] / 75 % 60, starts[t] % 75)
                 .toLatin1();
  if (!bin.open(QIODevice::WriteOnly) || bin.write(pcm) != pcm.size() || !bin.flush() ||
      !cue.open(QIODevice::WriteOnly) || cue.write(sheet) != sheet.size() || !cue.flush()) {
    std::fprintf(stderr, "cannot write the image in %s\n", qPrintable(folder));
    return QString();
  }
  return cue.fileName();
}

// The recorder in `folder` with `cue` loaded; null (after saying why) when it cannot open.
inline std::shared_ptr<qv::aspi::VirtualRecorder> openImageRecorder(const QString& folder, const QString& cue) {
  QDir().mkpath(folder);
  QFile ini(folder + "/recorder.ini");
  if (!ini.open(QIODevice::WriteOnly) || ini.write(("[disc]\nmedium=image\nimage=" + cue + "\n").toUtf8()) < 0 ||
      !ini.flush()) {
    std::fprintf(stderr, "recorder: cannot write %s\n", qPrintable(ini.fileName()));
    return nullptr;
  }
  ini.close();
  QString error;
  auto recorder = qv::aspi::VirtualRecorder::open(folder, &error);
  if (!recorder) {
    std::fprintf(stderr, "recorder: %s\n", qPrintable(error));
    return nullptr;
  }
  qv::aspi::AspiBus::setDevices({recorder});
  return recorder;
}

}  // namespace qv::bench
