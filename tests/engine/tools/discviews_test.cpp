// What the device information, CD explorer and sector browser windows show, worked out
// without a window: the device rows, the explorer's track sizes and selection totals,
// the sector dump, and the browsers' reads from an image file and from the virtual
// recorder through the real ASPI layer.
#include <gtest/gtest.h>

#include <QFile>

#include "engine/tools/deviceinformation.h"
#include "engine/tools/explorertracks.h"
#include "engine/tools/sectordump.h"
#include "engine/tools/sectorreads.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/tools/raw_image_fixture.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

QString value(const std::vector<TInfoRow>& rows, const QString& caption) {
  for (const auto& row : rows)
    if (row.first == caption) return row.second;
  ADD_FAILURE() << "no row " << caption.toStdString();
  return {};
}

TEST(DeviceInformation, RecordingMethodsAndCapabilityTexts) {
  TDriveData reader;
  reader.Vendor = "VENDOR";
  EXPECT_EQ(RecordingMethodsText(reader), "Not supported");
  TDriveData recorder;
  recorder.IsRecorder = recorder.SAO = recorder.RAW = recorder.TAO = true;
  EXPECT_EQ(RecordingMethodsText(recorder), "SAO DAO TAO ");
  recorder.RAW = false;
  EXPECT_EQ(RecordingMethodsText(recorder), "SAO TAO ");
  EXPECT_EQ(value(InquiryRows(reader), "CD Capabilities Page"), "Not Available");
  recorder.CapabilitiesRead = true;
  EXPECT_EQ(value(InquiryRows(recorder), "CD Capabilities Page"), "Available; See below");

  recorder.PageLength = 0x14;
  recorder.LoadingMechanism = "011";  // a code the page does not define
  recorder.DigitalAudioLength = "11";
  recorder.BufferSize = 2048;
  recorder.MaxReadSpeedX = 40;
  recorder.MaxWriteSpeedX = 16;
  recorder.C2Pointers = true;
  const auto rows = CapabilityRows(recorder);
  ASSERT_EQ(rows.size(), 39u);
  EXPECT_EQ(rows.front(), TInfoRow("Page Length", "14h"));
  EXPECT_EQ(rows.back(), TInfoRow("Maximum Write Speed", "16x"));
  EXPECT_EQ(value(rows, "Loading Mechanism"), "Unknown (011)");
  EXPECT_EQ(value(rows, "BCK Length"), "24 (I2S)");
  EXPECT_EQ(value(rows, "Buffer Size"), "2048k");
  EXPECT_EQ(value(rows, "Maximum Read Speed"), "40x");
  EXPECT_EQ(value(rows, "C2 Pointers"), "Yes");
  EXPECT_EQ(value(rows, "UPC"), "No");
  EXPECT_EQ(value(rows, "Separate  Volume Levels per Channel"), "No");
  recorder.PageLength = 0x12;
  EXPECT_EQ(CapabilityRows(recorder).back().second, "Not supported");
  const std::pair<const char*, const char*> mechanisms[] = {
      {"000", "Caddy"}, {"001", "Tray"}, {"010", "Pop-up"}, {"100", "Changer/Invidual Discs"}, {"101", "Changer/Cartridge"}};
  for (const auto& [code, text] : mechanisms) EXPECT_EQ(LoadingMechanismText(code), text);
}

TTrackData row(uint8_t session, int32_t start, int32_t length, const char* mode = "Audio") {
  TTrackData t;
  t.Session = session;
  t.StartLBA = start;
  t.Length = length;
  t.Mode = mode;
  return t;
}

TEST(ExplorerTracks, SizesEndAtTheNextTrackOrTheSessionsLeadOut) {
  // "TOC": only the last row knows the lead-out.
  std::vector<TTrackData> single = {row(1, 0, 0), row(1, 20000, 0), row(1, 40000, 60000)};
  UpdateExplorerTrackSizes(single);
  for (const TTrackData& t : single) {
    EXPECT_EQ(t.Length, 20000);
    EXPECT_EQ(t.Bytes, 47040000u);
  }
  // Full TOC of two sessions: session 1's last track ends at its own lead-out, not at
  // session 2's first track; data tracks are sized by their mode.
  std::vector<TTrackData> two = {row(1, 0, 30000), row(1, 10000, 30000), row(2, 41400, 50000, "Mode1"),
                                 row(2, 45000, 50000, "Error")};
  UpdateExplorerTrackSizes(two);
  EXPECT_EQ(two[0].Length, 10000);
  EXPECT_EQ(two[1].Length, 20000);
  EXPECT_EQ(two[2].Length, 3600);
  EXPECT_EQ(two[2].Bytes, 3600u * 2048);
  EXPECT_EQ(two[3].Length, 5000);
  EXPECT_EQ(two[3].Bytes, 5000u * 2352);
  // Where data and audio meet, the later track's 150-sector pregap is not the earlier
  // track's: data then audio, audio then data; tracks of one kind meet without a cut.
  std::vector<TTrackData> mixed = {row(1, 0, 0, "Mode1"), row(1, 10150, 0), row(1, 20000, 0), row(1, 30150, 40000, "Mode2")};
  mixed[0].AdrCtl = mixed[3].AdrCtl = 0x14;
  mixed[1].AdrCtl = mixed[2].AdrCtl = 0x10;
  UpdateExplorerTrackSizes(mixed);
  EXPECT_EQ(mixed[0].Length, 10000);
  EXPECT_EQ(mixed[0].Bytes, 10000u * 2048);
  EXPECT_EQ(mixed[1].Length, 9850);
  EXPECT_EQ(mixed[2].Length, 10000);
  EXPECT_EQ(mixed[3].Length, 9850);
  // A lead-out before the start (a damaged TOC) gives no sectors, never a negative size.
  std::vector<TTrackData> bad = {row(1, 500, 100)};
  UpdateExplorerTrackSizes(bad);
  EXPECT_EQ(bad[0].Length, 0);
}

TEST(ExplorerTracks, SelectionStatus) {
  std::vector<TTrackData> tracks = {row(1, 0, 0), row(1, 20000, 0), row(1, 40000, 60000)};
  UpdateExplorerTrackSizes(tracks);
  const TSelectionStatus s = SelectionStatus(tracks, {true, false, true});
  EXPECT_EQ(s.SelectedSectors, 40000);
  EXPECT_EQ(s.CountText, "2/3 Track(s) Selected");
  EXPECT_EQ(s.SectorsText, "40000 sectors");
  EXPECT_EQ(s.BytesText, "94 MB");
  EXPECT_EQ(SelectionStatus({}, {}).CountText, "");
}

TEST(SectorDump, LinesOfTwelveBytes) {
  uint8_t bytes[2352] = {0x00, 0xFF, 0x41, 0x1F, 0x20, 0x7E};
  const QString dump = DumpBytes(bytes, 14);
  EXPECT_EQ(dump, QString("0000:  00 FF 41 1F 20 7E 00 00 00 00 00 00  ; .") + QChar(0xFF) +
                      "A. ~......\n0012:  00 00  ; ..\n");
  EXPECT_EQ(DumpBytes(bytes, 2352).count('\n'), 196);
  EXPECT_EQ(DumpBytes(bytes, 2048).count('\n'), 171);
  EXPECT_TRUE(DumpBytes(bytes, 2048).endsWith("2040:  00 00 00 00 00 00 00 00  ; ........\n"));
}

TEST(SectorReads, ImageSectorsInRangeAndWithinTheBuffer) {
  const QString dir = tempDir();
  QByteArray file(100, 'x');
  for (int s = 0; s < 3; ++s) file += QByteArray(2048, char('a' + s));
  QFile f(dir + "t.iso");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
  f.close();
  const TImageTrack track{dir + "t.iso", 100, 3, 2048};
  EXPECT_FALSE(ImageSectorInRange(track, -1));
  EXPECT_TRUE(ImageSectorInRange(track, 2));
  EXPECT_FALSE(ImageSectorInRange(track, 3));  // one past the last sector
  TSectorBuffer buffer;
  buffer.fill(0xEE);
  ASSERT_TRUE(ReadImageSector(track, 2, buffer, nullptr));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), 2048), QByteArray(2048, 'c'));
  EXPECT_EQ(buffer[2048], 0);

  // A cue sheet may name any sector size: the read stops at the buffer's end.
  const TImageTrack wide{dir + "t.iso", 0, 1, 5000};
  EXPECT_EQ(ImageSectorShownBytes(wide), 2448);
  ASSERT_TRUE(ReadImageSector(wide, 0, buffer, nullptr));
  EXPECT_EQ(buffer[99], 'x');
  EXPECT_EQ(buffer[2447], 'b');

  QString error;
  EXPECT_FALSE(ReadImageSector({dir + "gone.iso", 0, 1, 2048}, 0, buffer, &error));
  EXPECT_TRUE(error.contains("gone.iso"));
}

TEST(SectorReads, DiscSectorsAreReadWholeOnEveryTrackType) {
  const QString dir = tempDir();
  const RawImage image = makeRawImage(dir, "disc", {{RawKind::Mode1, 300}, {RawKind::Audio, 300}, {RawKind::Mode2Form2, 300}});
  auto recorder = makeRecorder(dir + "reader", "[disc]\nlead_in=99:40:00\n");
  ASSERT_TRUE(recorder);
  QString why;
  ASSERT_TRUE(recorder->loadImage(image.Cue, &why)) << why.toStdString();
  discover({recorder});
  ASSERT_EQ(RecorderList.Count(), 1);
  const TDriveData drive = *RecorderList.Objects(0);
  for (int32_t lba : {0, 299, 300, 450, 899}) {
    SCOPED_TRACE(lba);
    TSectorBuffer buffer;
    TSCSIStatus status;
    ASSERT_FALSE(ReadDiscSector(drive, lba, false, buffer, status));
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(buffer.data()), 2352) == image.Bytes.mid(lba * 2352, 2352));
    EXPECT_EQ(buffer[2352], 0);
  }
  TSectorBuffer withQ;
  TSCSIStatus status;
  ASSERT_FALSE(ReadDiscSector(drive, 450, true, withQ, status));
  EXPECT_EQ(withQ[2352] & 0x0F, 1);   // ADR 1: position
  EXPECT_EQ(withQ[2352 + 1], 0x02);   // track 2, BCD
  recorder->injectReadError(10);
  EXPECT_TRUE(ReadDiscSector(drive, 10, false, withQ, status));
  aspi::AspiBus::setDevices({});
}

}  // namespace
}  // namespace qv::test
