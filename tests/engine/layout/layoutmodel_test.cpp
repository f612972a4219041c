// The layout rules: minimum pregap at every mode change, disc type, totals and the texts
// the list and its status displays show.
#include <gtest/gtest.h>

#include "engine/model/layoutmodel.h"

namespace {

std::unique_ptr<TTrackImageData> track(const QString& mode, int sectors, int pregap = 0, int index00 = 0, int postgap = 0) {
  auto t = std::make_unique<TTrackImageData>();
  t->Mode = mode;
  t->BytesPerSector = mode == "Audio" ? 2352 : mode == "Mode1" ? 2048 : 2336;
  t->FileName = "/music/rips/" + mode + ".bin";
  t->Sectors = sectors;
  t->Bytes = int64_t(sectors) * t->BytesPerSector;
  t->Pregap = pregap;
  t->Postgap = postgap;
  t->IndexCount = index00 ? 2 : 1;
  if (index00) {
    t->HasIndex00 = true;
    t->Indexes[0] = {0, 0, index00, 0};
    t->Indexes[1] = {1, index00, sectors - index00, 0};
  } else {
    t->Indexes[0] = {1, 0, sectors, 0};
  }
  return t;
}

std::vector<int> pregaps(const qv::LayoutModel& m) {
  std::vector<int> p;
  for (int i = 0; i < m.Count(); ++i) p.push_back(m.Track(i)->Pregap);
  return p;
}

TEST(LayoutModel, EmptyList) {
  qv::LayoutModel m;
  m.UpdateLayout();
  EXPECT_EQ(m.DiscType, "CD-DA or CD-ROM");
  EXPECT_EQ(m.DiscTypeText(), "DiscType: CD-DA or CD-ROM");
  EXPECT_EQ(m.SectorStatusText(), "Sectors:  0 (Selected)  0 (Total)");
  EXPECT_EQ(m.TimeStatusText(), "Time:  00:00:00 (Selected)  00:00:00 (Total)");
  EXPECT_EQ(qv::LayoutModel::ColumnCaptions(),
            QStringList({"Track #", "Mode / Sector Size", "Pregap Time", "Track Time", "Postgap Time", "Total Time",
                         "Source Filename"}));
}

// Each case: the modes in order; the pregaps after UpdateLayout.
struct PregapCase {
  const char* name;
  std::vector<QString> modes;
  std::vector<int> expected;
};

class Pregaps : public ::testing::TestWithParam<PregapCase> {};

TEST_P(Pregaps, MinimumAtEveryModeChange) {
  qv::LayoutModel m;
  for (const QString& mode : GetParam().modes) m.AddTrack(track(mode, 1000));
  EXPECT_EQ(pregaps(m), GetParam().expected);
  for (int i = 0; i < m.Count(); ++i) EXPECT_EQ(m.Track(i)->NewMode, GetParam().expected[size_t(i)] == 150) << i;
}

void PrintTo(const PregapCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, Pregaps,
                         ::testing::Values(PregapCase{"three_audio", {"Audio", "Audio", "Audio"}, {150, 0, 0}},
                                           PregapCase{"audio_then_data", {"Audio", "Mode1", "Mode1"}, {150, 150, 0}},
                                           PregapCase{"alternating", {"Mode1", "Audio", "Mode1", "Audio"}, {150, 150, 150, 150}},
                                           // The comparison is exact, case included.
                                           PregapCase{"case_differs", {"Mode2", "mode2"}, {150, 150}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutModel, Index00CountsTowardsTheMinimum) {
  qv::LayoutModel m;
  m.AddTrack(track("Audio", 1000, 0, 150));
  EXPECT_EQ(m.Track(0)->Pregap, 0);
  m.Clear();
  m.AddTrack(track("Audio", 1000, 0, 100));
  EXPECT_EQ(m.Track(0)->Pregap, 50);
  EXPECT_EQ(m.CellText(0, qv::LayoutModel::ColPregap), "00:02:00");
  // A pregap already longer stays as it is.
  m.AddTrack(track("Mode1", 500, 300));
  EXPECT_EQ(m.Track(1)->Pregap, 300);
}

// The INDEX 00 part lies inside Sectors: the "Total Time" cell and the totals count it once.
TEST(LayoutModel, Index00CountedOnceInTotals) {
  qv::LayoutModel m;
  m.AddTrack(track("Audio", 1000, 0, 100, 75));  // Pregap becomes 50
  m.AddTrack(track("Audio", 750, 0, 75));
  EXPECT_EQ(m.CellText(0, qv::LayoutModel::ColTotal), "00:15:00");  // 50 + 1000 + 75 = 1125
  EXPECT_EQ(m.CellText(0, qv::LayoutModel::ColTrackTime), "00:13:25");
  EXPECT_EQ(m.CellText(0, qv::LayoutModel::ColPostgap), "00:01:00");
  EXPECT_EQ(m.CellText(1, qv::LayoutModel::ColPregap), "00:01:00");
  EXPECT_EQ(m.CellText(1, qv::LayoutModel::ColTotal), "00:10:00");
  EXPECT_EQ(m.TotalSectors, 1125 + 750);
  EXPECT_EQ(m.TrackSectors, 900 + 675);
  EXPECT_EQ(m.SectorStatusText(), "Sectors:  0 (Selected)  1875 (Total)");
  m.SetSelected(1, true);
  EXPECT_EQ(m.SelectedTotal, 750);
  // What the track tools read of the selected track: its file's INDEX 00 part too.
  EXPECT_EQ(m.SelectedSectors, 750);
  EXPECT_EQ(m.SectorStatusText(), "Sectors:  750 (Selected)  1875 (Total)");
  EXPECT_EQ(m.TimeStatusText(), "Time:  00:10:00 (Selected)  00:25:00 (Total)");
}

TEST(LayoutModel, CellTexts) {
  qv::LayoutModel m;
  m.AddTrack(track("Audio", 4500));
  EXPECT_EQ(m.RowTexts(0), QStringList({"1", "Audio / 2352", "00:02:00", "01:00:00", "00:00:00", "01:02:00", "Audio.bin"}));
}

TEST(LayoutModel, CaptionsAreNotRenumbered) {
  qv::LayoutModel m;
  for (int i = 0; i < 3; ++i) m.AddTrack(track("Audio", 100));
  m.DeleteItem(1);
  m.UpdateLayout();
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.CellText(0, 0), "1");
  EXPECT_EQ(m.CellText(1, 0), "3");
  m.AddTrack(track("Audio", 100));
  EXPECT_EQ(m.CellText(2, 0), "3");  // the count right after it was added
}

// A raised pregap is never lowered, also when a move takes the mode change away.
TEST(LayoutModel, RaisedPregapStays) {
  qv::LayoutModel m;
  m.AddTrack(track("Audio", 100));
  m.AddTrack(track("Mode1", 100));
  m.AddTrack(track("Mode1", 100));
  EXPECT_EQ(pregaps(m), (std::vector<int>{150, 150, 0}));
  // Move the second track behind the third, as the layout component does.
  auto moved = m.TakeTrack(1);
  EXPECT_EQ(m.Track(1), nullptr);
  m.UpdateTotals();  // a row without record is skipped
  EXPECT_EQ(m.TotalSectors, 150 + 100 + 100);
  m.DeleteItem(1);
  m.InsertItem(2, std::move(moved), "2");
  m.UpdateLayout();
  EXPECT_EQ(pregaps(m), (std::vector<int>{150, 150, 150}));
  EXPECT_FALSE(m.Track(2)->NewMode);
}

TEST(LayoutModel, DiscType) {
  qv::LayoutModel m;
  m.AddTrack(track("Audio", 100));
  m.AddTrack(track("Mode1", 100));
  EXPECT_EQ(m.DiscType, "CD-DA or CD-ROM");
  m.AddTrack(track("mode2", 100));
  EXPECT_EQ(m.DiscType, "CD-DA or CD-ROM");
  m.AddTrack(track("Mode2", 100));
  EXPECT_EQ(m.DiscType, "CD-ROM XA");
  EXPECT_EQ(m.DiscTypeText(), "DiscType: CD-ROM XA");
}

}  // namespace
