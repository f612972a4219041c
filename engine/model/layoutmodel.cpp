/*
 * Keeps the layout's rows, each owning an optional track record, a caption and a selection flag,
 * and derives layout-wide values from them. AddTrack runs UpdateLayout, which raises pregaps at
 * mode changes, sets DiscType and recounts the totals. SetSelected, DeleteItem and Clear only
 * recount the totals, and TakeTrack and InsertItem recount nothing, so after a move made with them
 * the pregaps, disc type and totals stay as they were until UpdateLayout or UpdateTotals runs.
 * Every derived value skips rows without a record.
 */
#include "engine/model/layoutmodel.h"

#include <QFileInfo>

#include "engine/model/calculations.h"

namespace qv {

namespace {
// A track that starts a new mode needs two seconds of pregap on the disc.
constexpr int32_t kMinimumModePregap = 150;
}  // namespace

QStringList LayoutModel::ColumnCaptions() {
  return {QStringLiteral("Track #"),      QStringLiteral("Mode / Sector Size"), QStringLiteral("Pregap Time"),
          QStringLiteral("Track Time"),   QStringLiteral("Postgap Time"),       QStringLiteral("Total Time"),
          QStringLiteral("Source Filename")};
}

void LayoutModel::SetSelected(int i, bool selected) {
  // There is no bounds check, so i must be an existing row.
  items_[size_t(i)].selected = selected;
  UpdateTotals();
}

QString LayoutModel::CellText(int i, int column) const {
  const Item& item = items_[size_t(i)];
  // The caption is shown even for a row whose record was taken.
  if (column == ColTrack) return item.caption;
  const TTrackImageData* t = item.record.get();
  if (!t) return {};
  switch (column) {
    case ColMode: return t->Mode + QStringLiteral(" / ") + QString::number(t->BytesPerSector);
    // The pregap column adds the INDEX 00 part, which the track-time column also counts inside
    // Sectors, so the two columns overlap by that length.
    case ColPregap: return FramesToTimeText(t->EffectivePregap());
    case ColTrackTime: return FramesToTimeText(t->Sectors);
    case ColPostgap: return FramesToTimeText(t->Postgap);
    case ColTotal: return FramesToTimeText(t->TotalSectors());
    case ColSource: return QFileInfo(t->FileName).fileName();
    default: return {};
  }
}

QStringList LayoutModel::RowTexts(int i) const {
  QStringList texts;
  for (int c = 0; c < ColumnCount; ++c) texts << CellText(i, c);
  return texts;
}

int LayoutModel::AddTrack(std::unique_ptr<TTrackImageData> track) {
  Item item;
  item.record = std::move(track);
  // The caption is set once from the row count, so the third row added reads "3"; later deletes do
  // not renumber.
  item.caption = QString::number(items_.size() + 1);
  items_.push_back(std::move(item));
  UpdateLayout();
  // The new row is always the last.
  return Count() - 1;
}

void LayoutModel::DeleteItem(int i) {
  // Only the totals are recounted: the neighbours' mode changes and DiscType are not re-examined.
  items_.erase(items_.begin() + i);
  UpdateTotals();
}

std::unique_ptr<TTrackImageData> LayoutModel::TakeTrack(int i) { return std::move(items_[size_t(i)].record); }

void LayoutModel::InsertItem(int i, std::unique_ptr<TTrackImageData> track, const QString& caption) {
  Item item;
  item.record = std::move(track);
  item.caption = caption;
  // Neither totals nor layout are updated here.
  items_.insert(items_.begin() + i, std::move(item));
}

void LayoutModel::Clear() {
  items_.clear();
  UpdateTotals();
}

void LayoutModel::UpdateLayout() {
  EnforceMinimumPregaps();
  DiscType = GetDiscType();
  UpdateTotals();
}

void LayoutModel::EnforceMinimumPregaps() {
  const TTrackImageData* previous = nullptr;
  for (Item& item : items_) {
    TTrackImageData* t = item.record.get();
    if (!t) continue;
    // The first track with a record always counts as a new mode. For example, a new-mode track
    // with a 75-sector INDEX 00 and no pregap gets Pregap 75, so 150 sectors come before the track
    // proper.
    t->NewMode = !previous || t->Mode != previous->Mode;
    // A raised pregap stays raised when a later move takes the mode change away.
    if (t->NewMode && t->EffectivePregap() < kMinimumModePregap) t->Pregap = kMinimumModePregap - t->Index00Length();
    // previous is the last row that has a record, so a row without one never breaks the
    // comparison.
    previous = t;
  }
}

QString LayoutModel::GetDiscType() const {
  // A single Mode2 track makes the whole layout XA.
  for (const Item& item : items_)
    if (item.record && item.record->Mode == QLatin1String("Mode2")) return QStringLiteral("CD-ROM XA");
  return QStringLiteral("CD-DA or CD-ROM");
}

void LayoutModel::UpdateTotals() {
  // All four totals are reset and recounted from scratch on each call.
  SelectedSectors = TrackSectors = SelectedTotal = TotalSectors = 0;
  for (const Item& item : items_) {
    const TTrackImageData* t = item.record.get();
    if (!t) continue;
    // TrackSectors leaves out the INDEX 00 parts; TotalSectors counts pregap, all of Sectors and
    // postgap.
    TrackSectors += t->TrackProperSectors();
    TotalSectors += t->TotalSectors();
    if (item.selected) {
      // The track tools read and count every sector the file holds for a track, its
      // INDEX 00 part included; their total bar must reach the same sum.
      SelectedSectors += t->Sectors;
      SelectedTotal += t->TotalSectors();
    }
  }
}

QString LayoutModel::SectorStatusText() const {
  // The status line shows SelectedTotal, gaps included, not SelectedSectors.
  return QStringLiteral("Sectors:  %1 (Selected)  %2 (Total)").arg(SelectedTotal).arg(TotalSectors);
}

QString LayoutModel::TimeStatusText() const {
  // Sector counts pass straight in as frames, since one sector is one frame.
  return QStringLiteral("Time:  %1 (Selected)  %2 (Total)").arg(FramesToTimeText(SelectedTotal), FramesToTimeText(TotalSectors));
}

}  // namespace qv
