#pragma once
// The list of one burn layout: one row per track, whole-row multiple selection, and the
// disc type and totals shown in the labels the layout component assigns. The records and
// rules live in qv::LayoutModel; this widget shows them.
#include <QTreeWidget>
#include <memory>

#include "engine/model/layoutmodel.h"

class QLabel;

class TLayoutListView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TLayoutListView(QWidget* owner = nullptr);

  // Display targets, assigned by the layout component; any may be null.
  QLabel* DiscTypeLabel = nullptr;
  QLabel* SectorStatusPanel = nullptr;
  QLabel* TimeStatusPanel = nullptr;

  // Appends a row that owns the record, then UpdateLayout.
  void AddTrack(std::unique_ptr<TTrackImageData> track);
  void AddTrack(PTrackImageData track) { AddTrack(std::unique_ptr<TTrackImageData>(track)); }
  void DeleteItem(int row);
  void Clear();
  void UpdateLayout();
  void EnforceMinimumPregaps();
  QString GetDiscType() const { return model_.GetDiscType(); }
  void UpdateTotals();

  const qv::LayoutModel& Model() const { return model_; }
  qv::LayoutModel& Model() { return model_; }
  QString DiscType() const { return model_.DiscType; }
  // A layout of at most 99 tracks, none longer than a CD, stays far inside 32 bits.
  int32_t SelectedSectors() const { return model_.SelectedSectors; }
  int32_t TrackSectors() const { return model_.TrackSectors; }
  int32_t SelectedTotal() const { return model_.SelectedTotal; }
  int32_t TotalSectors() const { return model_.TotalSectors; }

 private:
  void refreshRows();
  void showTotals();
  void selectionToModel();
  qv::LayoutModel model_;
};
