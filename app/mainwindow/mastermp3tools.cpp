// The commands that open the MP3 tool windows, and what they do to the player.
#include "app/mainwindow/mastermp3tools.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSlider>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterplayer.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/media/fileerrors.h"
#include "app/media/playlistitem.h"
#include "app/mp3toolswin/id32.h"
#include "app/mp3toolswin/id3master.h"
#include "app/mp3toolswin/mp32wav.h"
#include "app/mp3toolswin/mpegscaner.h"
#include "app/mp3toolswin/offline.h"
#include "app/mp3toolswin/toolwindowfiles.h"

namespace {

void StopPlaying(Tmaster& m) {
  if (!m.FPlaying) return;
  m.FPlaying = false;
  if (m.StopPlayback) m.StopPlayback();
}

}  // namespace

QString SelectedTrackPath(const Tmaster& m) {
  if (!m.mainlist || !m.mainlist->selectionModel()) return {};
  const QItemSelectionModel* selection = m.mainlist->selectionModel();
  int row = -1;
  const QModelIndex current = selection->currentIndex();
  if (current.isValid() && selection->isRowSelected(current.row())) {
    row = current.row();
  } else {
    for (const QModelIndex& index : selection->selectedRows())
      if (row < 0 || index.row() < row) row = index.row();
  }
  if (row < 0 || row >= m.Playlist()->Count()) return {};
  return m.Playlist()->Item(row).Column(kColPath);
}

bool OpenMp3ToWavWindow(Tmaster& m) {
  const QString path = SelectedTrackPath(m);
  if (path.isEmpty()) return false;
  StopPlaying(m);
  Tmp3wav window(path, &m);
  QPointer<Tmaster> owner(&m);
  window.OnClosing = [owner] {
    if (!owner) return;
    owner->FPlaying = false;
    owner->FImporting = false;
    if (owner->StopPlayback) owner->StopPlayback();
    if (owner->CloseOutput) owner->CloseOutput();
    // The player no longer holds a track: its position goes back to the start.
    if (owner->PlayerControls) owner->PlayerControls->MMSliderx1->setValue(0);
  };
  window.exec();
  return true;
}

bool OpenMp3ScanWindow(Tmaster& m, bool modal, TMP3S** opened) {
  const QString path = SelectedTrackPath(m);
  if (path.isEmpty()) return false;
  if (modal) {
    TMP3S window(path, &m);
    if (opened) *opened = &window;
    window.exec();
    if (opened) *opened = nullptr;
    return true;
  }
  auto* window = new TMP3S(path, &m);
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (opened) *opened = window;
  window->show();
  return true;
}

bool OpenDigitalCompiler(Tmaster& m) {
  const QString path = SelectedTrackPath(m);
  if (path.isEmpty()) return false;
  m.FPlaying = false;
  if (m.StopPlayback) m.StopPlayback();
  if (m.CloseOutput) m.CloseOutput();
  TMpegEdit window(path, m.FPlayingPath, &m);
  window.exec();
  return true;
}

Tid3x* OpenId3Editor(Tmaster& m) {
  const QString path = SelectedTrackPath(m);
  if (path.isEmpty()) return nullptr;
  // What stands at the path is no file (a pipe, a device, a folder): refused before the
  // editor opens, so no empty editor stands behind the refusal.
  if (const QString kind = qv::FileKindProblem(path); !kind.isEmpty()) {
    qv::ShowToolError(qv::CannotOpenText(path, kind));
    return nullptr;
  }
  // One stop request per open editor: the playlist advances again only when the last
  // of them has closed.
  ++m.FStopRequested;
  auto* window = new Tid3x(path, &m);
  // Each opening makes a window of its own; closing it frees it.
  window->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<Tmaster> owner(&m);
  window->OnClosed = [owner] {
    if (owner && owner->FStopRequested > 0) --owner->FStopRequested;
  };
  window->show();
  return window;
}

void ID3V21Click(Tmaster& m) {
  TID3V2X window(m.FPlayingPath, &m);
  window.exec();
}
