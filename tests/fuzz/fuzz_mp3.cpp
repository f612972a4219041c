// MPEG audio frame headers, the Xing VBR header, ID3v2 skipping and the ID3v1 tag: the
// audio information of the playlist and the MPEG list of the imports, the frame scan that
// reads the same open file after the list, and the measure of a track's decoded size.
#include <QBuffer>

#include "app/media/audioinfo.h"
#include "app/media/id3tags.h"
#include "app/media/mpegframehdr.h"
#include "app/media/mpgtools.h"
#include "platform/audio/mpegfile.h"
#include "platform/audio/mpegfilereader.h"
#include "platform/mp3decode/mp3decoder.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMpegFrameHdr header;
  header.FindSync(data, int64_t(size));
  header.Decode(data, int64_t(size));

  TID3v1Tag tag;
  tag.Load(data, int64_t(size));

  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TAudioInfo info;
  info.LoadFromStream(buffer, int64_t(size));

  TMPEGAudio audio;
  audio.AutoRead = false;
  audio.ReadErrorRoutine = [](TMPEGAudio&) { return TMPEGAudio::kCancel; };
  const QString file = qv::fuzz::writeInput(data, size, QStringLiteral("input.mp3"));
  audio.SetFileName(file);
  audio.ReadData();

  qv::MpegFileReader opened(file);
  TMPEGAudioList list;
  list.ReadErrorRoutine = [](TMPEGAudio&) { return TMPEGAudio::kCancel; };
  list.AddFile(opened);
  TMPEGFile frames;
  frames.SetFile(opened);
  try {
    (void)qv::Mp3Decoder::measure(file);
  } catch (const qv::Mp3DecodeError&) {
  }
  return 0;
}
