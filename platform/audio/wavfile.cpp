#include "platform/audio/wavfile.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "platform/paths/regularfile.h"

namespace qv {

namespace {
constexpr uint16_t kExtensible = 0xFFFE;
}

bool HasWaveHeader(const char* first12) {
  return std::memcmp(first12, "RIFF", 4) == 0 && std::memcmp(first12 + 8, "WAVE", 4) == 0;
}

std::optional<WavDataChunk> FindWavData(const QString& fileName, QString* why) {
  auto fail = [why](const QString& reason) -> std::optional<WavDataChunk> {
    if (why) *why = reason;
    return std::nullopt;
  };
  QFile file;
  QString problem;
  if (!OpenRegularFile(file, fileName, &problem)) return fail(QStringLiteral("it ") + problem);
  const int64_t fileSize = file.size();
  char riff[12];
  if (file.read(riff, 12) != 12 || !HasWaveHeader(riff)) return fail("no RIFF/WAVE header");
  WavDataChunk result;
  bool haveFormat = false;
  int64_t pos = 12;
  while (pos + 8 <= fileSize) {
    char head[8];
    if (!file.seek(pos) || file.read(head, 8) != 8) return fail("unreadable chunk");
    // A chunk id is four printable ASCII characters. Anything else means the walk has
    // left the chunk structure (a damaged id or size), and stepping on through audio,
    // eight bytes a time through silence, could take minutes on a long recording.
    if (!std::all_of(head, head + 4, [](char c) { return c >= 0x20 && c <= 0x7E; })) return fail("damaged chunk header");
    const int64_t size = qFromLittleEndian<uint32_t>(head + 4);
    const int64_t body = pos + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      char fmt[40] = {};
      if (size < 16 || body + size > fileSize) return fail("bad fmt chunk");
      if (file.read(fmt, std::min<int64_t>(size, sizeof fmt)) < 16) return fail("bad fmt chunk");
      result.FormatTag = qFromLittleEndian<uint16_t>(fmt);
      if (result.FormatTag == kExtensible && size >= 40) result.FormatTag = qFromLittleEndian<uint16_t>(fmt + 24);
      result.Channels = qFromLittleEndian<uint16_t>(fmt + 2);
      result.SampleRate = qFromLittleEndian<uint32_t>(fmt + 4);
      result.BlockAlign = qFromLittleEndian<uint16_t>(fmt + 12);
      result.BitsPerSample = qFromLittleEndian<uint16_t>(fmt + 14);
      haveFormat = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFormat) return fail("data before the fmt chunk");
      result.DataOffset = body;
      result.DeclaredDataSize = size;
      result.DataSize = std::min(size, fileSize - body);
      return result;
    }
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return fail(haveFormat ? "no data chunk" : "no fmt chunk");
}

}  // namespace qv
