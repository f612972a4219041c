// MPEG audio frame headers, the Xing VBR header, ID3v2 skipping and the ID3v1 tag: the
// audio information of the playlist and the MPEG list of the imports.
#include <QBuffer>

#include "app/media/audioinfo.h"
#include "app/media/id3tags.h"
#include "app/media/mpegframehdr.h"
#include "app/media/mpgtools.h"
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
  audio.SetFileName(qv::fuzz::writeInput(data, size, QStringLiteral("input.mp3")));
  audio.ReadData();
  return 0;
}
