// The main window's commands on the playlist: delete, clear, moves, drops, sorts, the
// CD-R mode and the totals display.
#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/widgets/windowplace.h"

// Builds one flag per playlist row, set for each row selected in the view; selected rows at or
// past Count are ignored, so the result's length always equals Count.
std::vector<bool> Tmaster::selectedRows() const {
  std::vector<bool> selected(size_t(playlist_->Count()), false);
  for (const QModelIndex& index : mainlist->selectionModel()->selectedRows())
    if (index.row() < playlist_->Count()) selected[size_t(index.row())] = true;
  return selected;
}

// Prefers the current row when it is selected; otherwise returns the lowest selected row, and -1
// when none is selected. Example: rows 2 and 5 selected, current on unselected row 7, gives 2.
int Tmaster::selectedRow() const {
  const QItemSelectionModel* selection = mainlist->selectionModel();
  const QModelIndex current = selection->currentIndex();
  if (current.isValid() && selection->isRowSelected(current.row())) return current.row();
  const QModelIndexList rows = selection->selectedRows();
  if (rows.isEmpty()) return -1;
  return std::min_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.row() < b.row(); })->row();
}

void Tmaster::RenumberCaptions() { playlist_->RenumberCaptions(); }

// Re-finds the playing item by its id after rows have moved; if the id is not found, FCurrentIndex
// keeps its old value.
void Tmaster::FindPlayingItem() {
  const int row = playlist_->FindItemById(FPlayingItemId);
  if (row >= 0) FCurrentIndex = row;
}

void Tmaster::applyTotals(const TTotalsDisplay& d) {
  Gauge1->setValue(d.Gauge1);
  Gauge2->setValue(d.Gauge2);
  label5->setText(d.Label5);
  Label3->setText(d.Label3);
  Label4->setText(d.Label4);
}

void Tmaster::RefreshTotals() { applyTotals(TotalsDisplay(FTotalTimeMs, playlist_->Count(), mode_)); }

// Stops the timer first, so each start gives one refresh.
void Tmaster::Timer7Timer() {
  Timer7->stop();
  RefreshTotals();
}

// Updates only the count and time labels; the gauges and label5 are left as they are.
void Tmaster::RefreshTotalLabels() {
  Label3->setText(TrackCountText(playlist_->Count()));
  Label4->setText(TotalTimeText(FTotalTimeMs));
}

void Tmaster::DeleteSelectedTracks() {
  if (FPlaying) {
    FImporting = false;
    FPlaying = false;
    stopOutput();
  }
  // Rows are flagged first and removed together by DeleteMarked, so no row index shifts while the
  // flags are being set.
  const std::vector<bool> selected = selectedRows();
  for (size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) playlist_->EditItem(int(i), [](TPlaylistItem& item) { item.DeleteMark = true; });
  // DeleteMarked returns the time of the removed items, which is taken off the total.
  const int64_t removed = playlist_->DeleteMarked();
  // The total counts only what was counted in; it never goes below zero.
  FTotalTimeMs = std::max<int64_t>(0, FTotalTimeMs - removed);
  // The playing item may be gone; then nothing is current.
  FCurrentIndex = FPlayingItemId.isEmpty() ? -1 : playlist_->FindItemById(FPlayingItemId);
  RenumberCaptions();
  RefreshTotals();
}

// FImporting is true only while output stops and the list clears, and is false again on return.
void Tmaster::ClearPlaylist() {
  FTotalTimeMs = 0;
  FPlaying = false;
  FImporting = true;
  stopOutput();
  playlist_->Clear();
  FCurrentIndex = -1;
  RefreshTotals();
  FImporting = false;
}

// step is a signed offset. Example: row 0 with step -1 gives -1, so nothing moves.
void Tmaster::MoveSelectedTrack(int step) {
  const int row = selectedRow();
  if (row < 0) return;
  const int to = row + step;
  if (to < 0 || to >= playlist_->Count()) return;
  playlist_->MoveItem(row, to);
  if (FPlaying) FindPlayingItem();
  RenumberCaptions();
}

// The dragged row is the view's current row; a drop onto itself or onto an invalid row does
// nothing.
void Tmaster::mainlistDragDrop(int targetRow) {
  const int dragged = mainlist->currentIndex().row();
  if (targetRow < 0 || dragged < 0 || targetRow == dragged) return;
  playlist_->MoveItem(dragged, targetRow);
  FindPlayingItem();
  RenumberCaptions();
}

void Tmaster::mainlistHeaderColumnClick() {
  FindPlayingItem();
  RenumberCaptions();
}

void Tmaster::setModeChecks(TCdrMode mode, bool checkBox) {
  mode_ = mode;
  N74MinutesCDR2->setChecked(mode == TCdrMode::Min74);
  N80MinutesCDR2->setChecked(mode == TCdrMode::Min80);
  (mode == TCdrMode::Min74 ? flat2 : flat1)->setChecked(false);
  // When checkBox is true this mode's flat button is checked (flat1 for Min74, flat2 for Min80);
  // the other mode's button is always unchecked.
  if (checkBox) (mode == TCdrMode::Min74 ? flat1 : flat2)->setChecked(true);
}

void Tmaster::SetCdrMode(TCdrMode mode, bool fromMenu) {
  // Only this mode's gauge and the remaining time change; the other gauge stays.
  (mode == TCdrMode::Min74 ? Gauge1 : Gauge2)->setValue(GaugeValue(FTotalTimeMs, mode));
  label5->setText(RemainingText(FTotalTimeMs, mode));
  playlist_->SetTitleCaption(TitleCaption(mode));
  setModeChecks(mode, fromMenu);
}

// Shows or hides the time window and keeps the menu check in step with it.
void Tmaster::DigitalOptionsGlobalLayoutTime1Click() {
  if (!globaltime->isVisible()) {
    qv::ShowActive(globaltime);
    DigitalOptionsGlobalLayoutTime1->setChecked(true);
  } else {
    DigitalOptionsGlobalLayoutTime1->setChecked(false);
    globaltime->hide();
  }
}

// Keeps the menu check matching the window when its visibility changes some other way.
void Tmaster::globaltimeVisibleChanged(bool visible) { DigitalOptionsGlobalLayoutTime1->setChecked(visible); }
