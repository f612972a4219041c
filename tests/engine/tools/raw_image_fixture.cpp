/*
 * Builds small raw-sector disc images for tests and the helpers that inspect them and record a
 * tool's callbacks. makeRawImage fills every 2352-byte sector from a fixed-seed generator and
 * writes the BIN. It then writes a cue sheet that puts each track at its running start address.
 * Finally it loads that cue with the engine's own cue reader, so Tracks hold exactly what the
 * engine would see. TrackBytes slices Bytes at those loaded offsets, and everySector keeps one
 * byte range from each sector.
 */
#include "tests/engine/tools/raw_image_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <random>

#include "engine/sector/sectorencoder.h"
#include "engine/sources/cue.h"

namespace qv::test {

namespace {

// Turns a frame count into the cue sheet's MM:SS:FF form at 75 frames a second and 4500 a minute;
// for example 320 frames gives 00:04:20 (320/4500 = 0, 320/75 % 60 = 4, 320 % 75 = 20).
QString msf(int frames) {
  return QStringLiteral("%1:%2:%3")
      .arg(frames / 4500, 2, 10, QLatin1Char('0'))
      .arg(frames / 75 % 60, 2, 10, QLatin1Char('0'))
      .arg(frames % 75, 2, 10, QLatin1Char('0'));
}

}  // namespace

QByteArray RawImage::TrackBytes(size_t i) const {
  const TTrackImageData& t = Tracks.at(i).Track;
  // The sector count is widened to 64 bits before the multiply by 2352; QByteArray::mid stops at
  // the end of Bytes if the track runs past it.
  return Bytes.mid(t.FileOffset, int64_t(t.Sectors) * 2352);
}

RawImage makeRawImage(const QString& dir, const QString& name, const std::vector<RawTrackSpec>& tracks) {
  RawImage image;
  image.Bin = dir + name + ".bin";
  image.Cue = dir + name + ".cue";
  // A fixed seed makes every run write identical bytes, so a failing comparison reproduces.
  std::mt19937 rng(2352);
  QString cue = QStringLiteral("FILE \"%1.bin\" BINARY\n").arg(name);
  // lba counts sectors from the start of the BIN; with no pregaps, each track's INDEX 01 is the
  // total of all earlier tracks' sectors.
  int lba = 0;
  uint8_t sector[2352];
  uint8_t user[2336];
  for (size_t i = 0; i < tracks.size(); ++i) {
    const RawTrackSpec& spec = tracks[i];
    const char* type = spec.Kind == RawKind::Audio ? "AUDIO" : spec.Kind == RawKind::Mode1 ? "MODE1/2352" : "MODE2/2352";
    cue += QStringLiteral("  TRACK %1 %2\n    INDEX 01 %3\n").arg(i + 1, 2, 10, QLatin1Char('0')).arg(type, msf(lba));
    for (int s = 0; s < spec.Sectors; ++s, ++lba) {
      for (auto& b : user) b = static_cast<uint8_t>(rng());
      const uint8_t form1[4] = {0x00, 0x00, 0x08, 0x00};
      const uint8_t form2[4] = {0x00, 0x00, 0x20, 0x00};
      switch (spec.Kind) {
        // Headers carry the absolute address, which is the BIN position plus the 150-sector
        // (two-second) offset of LBA 0, so sector 0 is stamped 00:02:00.
        case RawKind::Mode1: BuildMode1Sector(sector, user, lba + 150); break;
        case RawKind::Mode2Form1: BuildMode2Form1Sector(sector, form1, user, lba + 150); break;
        case RawKind::Mode2Form2: BuildMode2Form2Sector(sector, form2, user, lba + 150); break;
        case RawKind::Audio:
          // Audio sectors get no sync, header or parity: all 2352 bytes are random.
          for (auto& b : sector) b = static_cast<uint8_t>(rng());
          break;
      }
      image.Bytes.append(reinterpret_cast<const char*>(sector), 2352);
    }
  }
  QFile bin(image.Bin);
  EXPECT_TRUE(bin.open(QIODevice::WriteOnly) && bin.write(image.Bytes) == image.Bytes.size());
  bin.close();
  QFile sheet(image.Cue);
  EXPECT_TRUE(sheet.open(QIODevice::WriteOnly) && sheet.write(cue.toUtf8()) > 0);
  sheet.close();

  TCueSegments segments;
  // The fixture counts a false return as a successful load.
  EXPECT_FALSE(CueSheetReader().LoadCueSheet(image.Cue, segments));
  int number = 0;
  for (const auto& segment : segments)
    for (const auto& track : segment) image.Tracks.push_back({*track, ++number});
  EXPECT_EQ(image.Tracks.size(), tracks.size());
  return image;
}

QByteArray readAll(const QString& fileName) {
  QFile f(fileName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray everySector(const QByteArray& raw, int from, int size) {
  QByteArray out;
  for (int64_t at = 0; at + 2352 <= raw.size(); at += 2352) out += raw.mid(at + from, size);
  return out;
}

TToolRun ToolLog::Run() {
  TToolRun run;
  run.Log = [this](const QString& line) { Lines << line; };
  run.Progress = [this](int64_t, int64_t total) { LastTotal = total; };
  run.Cancelled = [this] { return Cancelled.load(); };
  return run;
}

}  // namespace qv::test
