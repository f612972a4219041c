// Cue sheets. The image lookup is stubbed: every FILE name maps to one of a few image
// files prepared once (a BIN, a short BIN, an empty one, a WAVE file) or to none, and the
// file chooser picks one or cancels, so the reader never reaches the host's files.
#include <QFile>
#include <QHash>

#include "engine/sources/cue.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

QStringList images() {
  static const QStringList paths = [] {
    const QString dir = qv::fuzz::workDir();
    auto write = [&](const QString& name, const QByteArray& bytes) {
      QFile f(dir + name);
      if (f.open(QIODevice::WriteOnly)) f.write(bytes);
      return dir + name;
    };
    QByteArray wav("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\0\0\0\0", 44);
    const int32_t dataBytes = 2352 * 700 + 1000;
    std::memcpy(wav.data() + 40, &dataBytes, 4);
    wav += QByteArray(dataBytes, '\0');
    wav += QByteArray("LIST\x04\0\0\0INFO", 12);
    return QStringList{write("disc.bin", QByteArray(2352 * 1200 + 1200, '\0')), write("short.bin", QByteArray(2352 * 10, '\0')),
                       write("empty.bin", {}), write("track.wav", wav)};
  }();
  return paths;
}

QString lookup(const QString& name, const QString&) {
  const QStringList& paths = images();
  const size_t pick = qHash(name) % size_t(paths.size() + 1);
  return pick < size_t(paths.size()) ? paths[qsizetype(pick)] : QString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qv::fuzz::quietDialogs(), images(), true);
  (void)ready;
  int asked = 0;
  auto chooser = [&](const QString&, const QString&, const QString&) { return ++asked == 1 ? images()[0] : QString(); };
  qv::CueSheetReader reader(chooser, lookup);
  qv::TCueSegments segments;
  const QByteArray sheet(reinterpret_cast<const char*>(data), qsizetype(size));
  if (!reader.LoadCueSheetData(qv::fuzz::workDir() + QStringLiteral("input.cue"), sheet, segments)) {
    // Whatever loads can be burned: every track lies inside its file, holds its indexes
    // and meets the recorders' minimum length.
    bool any = false;
    for (const auto& segment : segments)
      for (const auto& t : segment) {
        any = true;
        if (t->IndexCount < 1 || t->Sectors <= 0 || t->FileOffset < 0 || t->Bytes <= 0 ||
            t->Bytes > int64_t(t->Sectors) * t->BytesPerSector || t->TrackProperSectors() < 300)
          __builtin_trap();
        int32_t lengths = 0;
        for (int i = 0; i < t->IndexCount; ++i) {
          if (t->Indexes[size_t(i)].Length <= 0) __builtin_trap();
          lengths += t->Indexes[size_t(i)].Length;
        }
        if (lengths != t->Sectors || t->FileOffset + t->Bytes > QFile(t->FileName).size()) __builtin_trap();
        // A track continued from the FILE before: its lead lies inside that file, within
        // its INDEX 00 part.
        if (t->LeadSectors < 0 || (t->LeadSectors > 0 && (!t->HasIndex00 || t->Indexes[0].Length < t->LeadSectors ||
                                                          t->LeadBytes <= 0 ||
                                                          t->LeadBytes > int64_t(t->LeadSectors) * t->BytesPerSector ||
                                                          t->LeadFileOffset + t->LeadBytes > QFile(t->LeadFileName).size())))
          __builtin_trap();
      }
    if (!any) __builtin_trap();  // a sheet without tracks is refused
  }
  return 0;
}
