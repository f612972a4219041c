#pragma once
// A virtual recorder holding an audio CD made in the test: three tracks of pink noise
// (sox) in one BIN/CUE image, with CD-Text titles, performers, a catalogue number and
// ISRC codes, put on the ASPI bus alone.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "platform/aspi/virtual/virtual_recorder.h"

namespace qv::test {

struct AudioDisc {
  QString folder;  // the recorder's
  QString cue, bin;
  QByteArray binData;
  std::vector<int32_t> starts;  // LBA of each track
  int32_t leadOut = 0;
  std::shared_ptr<qv::aspi::VirtualRecorder> recorder;

  // The bytes of track n (1-based) as the image holds them.
  QByteArray track(int n) const;
};

// Sector counts of the three tracks.
inline constexpr int kTrackSectors[3] = {225, 150, 300};
extern const char* const kTrackTitles[3];
extern const char* const kTrackIsrcs[3];  // track 3 has none

// recorderIni: extra recorder.ini text (faults).
AudioDisc makeAudioDisc(const QString& recorderIni = QString());

// A disc of one audio track holding pcm (CD audio, padded to whole sectors).
AudioDisc makeOneTrackDisc(const QString& name, const QByteArray& pcm, const QString& recorderIni = QString());
// Puts the disc's image into a new virtual recorder, alone on the ASPI bus.
void loadDisc(AudioDisc& disc, const QString& recorderIni);

// Runs a program; its standard output (not null), or a null array when it failed.
QByteArray programOutput(const QString& program, const QStringList& args, int timeoutMs = 60000);

}  // namespace qv::test
