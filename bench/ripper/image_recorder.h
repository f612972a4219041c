#pragma once
// A virtual recorder holding a BIN/CUE image, put on the bus as its only device: the
// drive the ripping benchmarks read from.
#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>

#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"

namespace qv::bench {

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
