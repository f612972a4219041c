#include "engine/record/cuesheet.h"

#include <algorithm>

#include "engine/model/calculations.h"

namespace qv {

std::optional<uint8_t> TrackDataForm(const QString& mode, int32_t bytesPerSector, QString* error) {
  if (mode == QLatin1String("Mode1")) {
    if (bytesPerSector == 2048) return 0x10;
    if (bytesPerSector == 2352) return 0x11;
    if (error) *error = QStringLiteral("Illegal BPS detected for Mode 1 track");
    return std::nullopt;
  }
  if (mode == QLatin1String("Mode2")) {
    if (bytesPerSector == 2336) return 0x20;
    if (bytesPerSector == 2352) return 0x21;
    if (error) *error = QStringLiteral("Illegal BPS detected for Mode 2 track");
    return std::nullopt;
  }
  // Audio is 2352 bytes a sector, whatever method writes it.
  if (mode == QLatin1String("Audio") && bytesPerSector != 2352) {
    if (error) *error = QStringLiteral("Illegal BPS detected for Audio track");
    return std::nullopt;
  }
  return 0x00;
}

uint8_t LeadInDataForm(const QString& mode) {
  if (mode == QLatin1String("Mode1")) return 0x14;
  if (mode == QLatin1String("Mode2")) return 0x24;
  return 0x01;
}

namespace {

void appendEntry(std::vector<uint8_t>& out, uint8_t ctlAdr, uint8_t tno, uint8_t index, uint8_t dataForm,
                 int32_t lba, bool zeroTime) {
  uint8_t m = 0, s = 0, f = 0;
  if (!zeroTime) LBAToMSF(lba, m, s, f);
  const uint8_t entry[kCueSheetEntrySize] = {ctlAdr, tno, index, dataForm, 0x00, m, s, f};
  out.insert(out.end(), entry, entry + kCueSheetEntrySize);
}

}  // namespace

bool LayoutFitsADisc(const std::vector<const TTrackImageData*>& layout, QString* error) {
  if (layout.empty()) {
    if (error) *error = QStringLiteral("The layout holds no tracks.");
    return false;
  }
  if (int(layout.size()) > kMaxDiscTracks) {
    if (error)
      *error = QStringLiteral("A CD holds at most 99 tracks; this layout has %1. Remove tracks before burning.")
                   .arg(layout.size());
    return false;
  }
  return true;
}

std::optional<TCueSheet> BuildCueSheet(const std::vector<const TTrackImageData*>& layout, QString* error) {
  if (!LayoutFitsADisc(layout, error)) return std::nullopt;
  TCueSheet sheet;
  // Lead-in, then per track a pregap entry and its indexes, then the lead-out.
  size_t entries = 2;
  for (const TTrackImageData* t : layout) entries += 1 + size_t(std::max(t->IndexCount, 1));
  sheet.Bytes.reserve(entries * kCueSheetEntrySize);

  int32_t lba = -150;
  for (size_t i = 0; i < layout.size(); ++i) {
    const TTrackImageData& t = *layout[i];
    const auto form = TrackDataForm(t.Mode, t.BytesPerSector, error);
    if (!form) return std::nullopt;
    const uint8_t ctl = ModeToCtlAdr(t.Mode);
    const uint8_t tno = uint8_t(i + 1);
    if (i == 0) appendEntry(sheet.Bytes, ctl, 0x00, 0x00, LeadInDataForm(t.Mode), 0, true);

    const int32_t trackStart = lba;
    if (t.Pregap > 0 || t.HasIndex00) {
      appendEntry(sheet.Bytes, ctl, tno, 0x00, *form, lba, false);
      lba += t.EffectivePregap();
    }
    const int count = std::clamp(t.IndexCount, 0, kMaxTrackIndexes);
    const int first = (count > 0 && t.Indexes[0].Number == 0) ? 1 : 0;
    for (int k = first; k < count; ++k) {
      appendEntry(sheet.Bytes, ctl, tno, uint8_t(t.Indexes[size_t(k)].Number), *form, lba, false);
      lba += t.Indexes[size_t(k)].Length;
    }
    if (first >= count) {
      // A track without an index of its own still needs its INDEX 01.
      appendEntry(sheet.Bytes, ctl, tno, 0x01, *form, lba, false);
    }
    // The track's place on the disc is its pregap, its sectors and its postgap, whatever
    // its index lengths add up to: the producer writes exactly that many sectors.
    lba = trackStart + t.Pregap + t.Sectors + t.Postgap;

    if (i + 1 == layout.size()) {
      appendEntry(sheet.Bytes, ctl, 0xAA, 0x01, LeadInDataForm(t.Mode), lba, false);
      sheet.LeadOutLBA = lba;
    }
  }
  // SEND CUE SHEET carries the sheet's length in 16 bits.
  if (sheet.Bytes.size() > 0xFFFF) {
    if (error) *error = QStringLiteral("The layout holds too many indexes for one cue sheet.");
    return std::nullopt;
  }
  return sheet;
}

}  // namespace qv
