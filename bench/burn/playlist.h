#pragma once
// The 74-minute playlist both burn benchmarks use, and the little they share around it:
// 18 MP3 files made once (sox + lame) into a cache folder, a way to run the independent
// tools, and the clock and memory readings.
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "engine/scsi/discovery.h"
#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"

namespace qv::bench {

// Windows run offscreen unless the caller chose a platform.
inline void offscreenByDefault() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// 18 tracks of 4:06.6 make 74 minutes.
inline constexpr int kTracks = 18;
inline constexpr double kTrackSeconds = 74.0 * 60.0 / kTracks;

inline bool execute(const QString& program, const QStringList& args, const QString& outputFile = QString()) {
  QProcess p;
  if (!outputFile.isEmpty()) p.setStandardOutputFile(outputFile);
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QStringList makePlaylist(const QString& cache) {
  QDir().mkpath(cache);
  QStringList files;
  for (int i = 0; i < kTracks; ++i) {
    const QString mp3 = cache + QString::asprintf("/track%02d.mp3", i + 1);
    files << mp3;
    if (QFileInfo::exists(mp3)) continue;
    std::fprintf(stderr, "making %s\n", qPrintable(mp3));
    const QString wav = cache + "/tmp.wav";
    // Music-like content keeps the decoder honest: two tones and some noise.
    if (!execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", QString::number(kTrackSeconds),
                         "sine", QString::number(220 + 20 * i), "pinknoise", "vol", "0.4"}) ||
        !execute("lame", {"--quiet", "-b", "192", wav, mp3 + ".part"}) || !QFile::rename(mp3 + ".part", mp3)) {
      std::fprintf(stderr, "cannot make %s\n", qPrintable(mp3));
      return {};
    }
    QFile::remove(wav);
  }
  return files;
}

inline double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// User and system CPU seconds of this process (RUSAGE_SELF, every thread) or of its
// waited-for children (RUSAGE_CHILDREN): on a loaded machine they compare what the
// clock cannot.
inline double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline long peakKb(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

// The seconds mpg123 takes to decode `files` (what a burn of them is measured against);
// negative when it fails.
inline double decodeSeconds(const QStringList& files) {
  QElapsedTimer timer;
  timer.start();
  if (!execute("mpg123", QStringList{"-q", "-s"} + files, QProcess::nullDevice())) {
    std::fprintf(stderr, "mpg123 failed\n");
    return -1;
  }
  return seconds(timer);
}

// The playlist's cache folder and the work folder from the command line.
inline QString argFolder(int argc, char** argv, int index, const QString& fallback) {
  return argc > index ? QString::fromLocal8Bit(argv[index]) : fallback;
}

// A fresh virtual recorder in `folder`, found as the program finds its recorders; null
// (with the reason on standard error) when it cannot be made.
inline std::shared_ptr<aspi::VirtualRecorder> openRecorder(const QString& folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QString error;
  auto recorder = aspi::VirtualRecorder::open(folder, &error);
  if (!recorder) {
    std::fprintf(stderr, "recorder: %s\n", qPrintable(error));
    return nullptr;
  }
  aspi::AspiBus::setDevices({recorder});
  InitializeASPI();
  return RecorderList.Count() == 1 ? recorder : nullptr;
}

}  // namespace qv::bench
