#pragma once
// MP3s and WAVs for the MP3 tool tests, made by sox and lame, and the judges: sox's own
// reading of a WAV and mpg123's decode of the same MP3.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/audio/mmtrigger.h"

namespace qv::test {

// A tone of `seconds` encoded with the given lame options; empty when a tool failed.
QString MakeToneMp3(const QString& name, int rate, int channels, double seconds, const QStringList& lameOptions);

// The sample data of an audio file as sox reads it: 16-bit little-endian, its own
// rate and channels.
QByteArray SoxSamples(const QString& path);
// "soxi -r", "-c", "-b", "-s" of a file.
struct SoxInfo {
  int rate = 0, channels = 0, bits = 0;
  long long samples = -1;
};
SoxInfo Soxi(const QString& path);
// The RMS amplitude sox's "stat" measures.
double SoxRms(const QString& path);

// Runs the work on a trigger and waits for its end (at most timeoutMs, which only a hang
// reaches); with cancelAtOnce the trigger is cancelled right after its start.
struct TriggerRun {
  bool ended = false;
  // None when the work never ended, so that a hang matches no ending a test expects.
  std::optional<TMMTrigger::Ending> ending;
  QString error;
  int64_t count = 0;
};
TriggerRun RunOnTrigger(const TMMTrigger::Work& work, bool cancelAtOnce = false, int timeoutMs = 60000);

}  // namespace qv::test
