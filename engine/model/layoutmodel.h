#pragma once
// The non-visual side of a layout list: the ordered track records with their selection,
// the layout-wide rules (minimum pregap at every mode change, disc type), the totals the
// burn and the tools use, and the texts the list and its status displays show.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/trackimagedata.h"

namespace qv {

class LayoutModel {
 public:
  enum Column { ColTrack, ColMode, ColPregap, ColTrackTime, ColPostgap, ColTotal, ColSource, ColumnCount };
  static QStringList ColumnCaptions();

  int Count() const { return int(items_.size()); }
  PTrackImageData Track(int i) const { return items_[size_t(i)].record.get(); }
  bool Selected(int i) const { return items_[size_t(i)].selected; }
  void SetSelected(int i, bool selected);
  // The text of one cell; the "Track #" caption is the one given when the track was added.
  QString CellText(int i, int column) const;
  QStringList RowTexts(int i) const;

  // Appends the track (taking ownership), then UpdateLayout. Returns its row.
  int AddTrack(std::unique_ptr<TTrackImageData> track);
  int AddTrack(PTrackImageData track) { return AddTrack(std::unique_ptr<TTrackImageData>(track)); }
  // Removes a row; the record goes with it.
  void DeleteItem(int i);
  // Detaches the record from its row, leaving the row without one (skipped by the totals).
  std::unique_ptr<TTrackImageData> TakeTrack(int i);
  // Puts a row at position i with the given record and caption (moves keep the caption).
  void InsertItem(int i, std::unique_ptr<TTrackImageData> track, const QString& caption);
  void Clear();

  void UpdateLayout();
  void EnforceMinimumPregaps();
  QString GetDiscType() const;
  void UpdateTotals();

  QString DiscType = QStringLiteral("CD-DA or CD-ROM");
  // 64-bit: a layout of many long tracks and gaps must add up, not wrap.
  // The sectors the files hold for the selected tracks (INDEX 00 parts included).
  int64_t SelectedSectors = 0;
  int64_t TrackSectors = 0;
  int64_t SelectedTotal = 0;
  int64_t TotalSectors = 0;

  QString DiscTypeText() const { return QStringLiteral("DiscType: ") + DiscType; }
  QString SectorStatusText() const;
  QString TimeStatusText() const;

 private:
  struct Item {
    std::unique_ptr<TTrackImageData> record;
    QString caption;
    bool selected = false;
  };
  std::vector<Item> items_;
};

}  // namespace qv
