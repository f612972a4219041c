// The main window's imports: the paths the MP3 explorer hands over, a whole folder,
// and the M3U and PLS playlists of other players. Every road measures its files through
// the MPEG list and the MPEG file scan, skips what they refuse and names the skipped
// files once at the end, so one bad file never costs the rest of a list.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/media/importlists.h"
#include "app/media/mpgtools.h"
#include "app/widgets/hkprogressbar.h"
#include "platform/audio/mpegfile.h"
#include "platform/audio/mpegfilereader.h"
#include "platform/dialogs/dialogs.h"
#include "platform/paths/regularfile.h"
#include "platform/registry/registry.h"
#include "platform/text/caption.h"

namespace {

const QString kInvalidHeader = QStringLiteral("Invalid Audio Format Header-Unable to process request");
const QString kUnsupportedM3U =
    QStringLiteral("Kestrava does not support this M3U file-please update this file with a newer version of WinAmp");
constexpr int kSkippedShown = 20;

}  // namespace

// Holds the list's repaint lock, the hourglass and `Busy` for one import and gives them
// back however the import ends.
class ImportScope {
 public:
  explicit ImportScope(Tmaster* window) : window_(window) {
    window_->mainlist->setUpdatesEnabled(false);
    window_->setBusy(true);
  }
  ~ImportScope() {
    window_->mainlist->setUpdatesEnabled(true);
    window_->setBusy(false);
    window_->importEnded();
  }
  ImportScope(const ImportScope&) = delete;
  ImportScope& operator=(const ImportScope&) = delete;

 private:
  Tmaster* window_;
};

void Tmaster::importEnded() {
  Player().KnobMode = qv::KnobModes::Selected;
  if (SetKnobScaleMax) SetKnobScaleMax(playlist_->Count() - 1);
}

void Tmaster::importFiles(const QStringList& paths, QStringList& skipped, const std::function<void(int, int)>& progress) {
  MPEGList->Clear();
  // No box per file: what cannot be read is skipped and reported with the rest.
  const TMPEGReadErrorRoutine asked = MPEGList->ReadErrorRoutine;
  MPEGList->ReadErrorRoutine = [](TMPEGAudio&) { return TMPEGAudio::kIgnore; };
  struct Restore {
    TMPEGAudioList& list;
    TMPEGReadErrorRoutine routine;
    ~Restore() { list.ReadErrorRoutine = std::move(routine); }
  } restore{*MPEGList, asked};
  // Each file is opened once: the MPEG list and the frame scan share what it read.
  const int n = int(paths.size());
  for (int i = 0; i < n; ++i) {
    qv::MpegFileReader file(paths[i]);
    const int index = MPEGList->AddFile(file);
    if (index < 0) {
      // A listed pipe, device or folder is named for what it is.
      skipped << (file.Problem().isEmpty() ? paths[i] : paths[i] + QLatin1Char(' ') + file.Problem());
    } else {
      const TMPEGAudio& entry = *MPEGList->GetItem(index);
      const QString path = entry.GetFileName();
      if (!entry.IsValid() || !mpegfile_->SetFile(file)) {
        skipped << path;
      } else {
        const int64_t length = mpegfile_->Time();
        playlist_->AppendTrack(
            QString::number(playlist_->Count() + 1) + QStringLiteral(". ") + TPlaylistModel::CaptionName(path), path, length,
            entry.GetArtist());
        FTotalTimeMs += length;
      }
    }
    if (progress) progress(i, n - 1);
  }
}

void Tmaster::reportSkipped(const QStringList& skipped) {
  if (skipped.isEmpty()) return;
  qv::ShowMessage(kInvalidHeader + QStringLiteral("\n\nThese files were not imported:\n") +
                  qv::ShortenedList(skipped, kSkippedShown));
}

void Tmaster::ImportListedFiles() {
  FImporting = true;
  QStringList skipped;
  {
    ImportScope scope(this);
    importFiles(ListBox2, skipped);
    RefreshTotals();
  }
  reportSkipped(skipped);
}

void Tmaster::FileMP3DirectFolder1Click() {
  const QString folder = LMDBrowseDlg1 ? LMDBrowseDlg1() : QString();
  if (folder.isEmpty()) return;
  chosenFolder_ = folder;
  FolderImportMode = 10;
  dirx->Execute(true);
}

void Tmaster::NapsterClick(int item) {
  QAction* action = NapsterItems.at(size_t(item));
  if (!action || !action->isEnabled()) return;
  FolderImportMode = 20;
  FolderImportPath = action->data().toString();
  dirx->Execute(true);
}

void Tmaster::dirxProcessItem() {
  const QString folder = FolderImportMode == 20 ? FolderImportPath : chosenFolder_;
  FolderImportMode = 0;
  ListBox2.clear();
  QStringList skipped;
  {
    ImportScope scope(this);
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
      qv::ShowMessage(QStringLiteral("The following file is corrupt-") + folder +
                      QStringLiteral("--Please clean this file or manually input your files with Kestrava File Explorer!"));
      return;
    }
    // Only the folder's own entries: sub-folders are not entered. A pipe, device or socket
    // with an MP3 name is listed too, to be refused unopened and named with the files not
    // imported, as every other road names it.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System, QDir::Name))
      if (qv::import::HasMp3Extension(entry.fileName())) ListBox2 << entry.absoluteFilePath();
    importFiles(ListBox2, skipped, [this](int position, int max) { dirx->UpdateProgress(position, max); });
  }
  reportSkipped(skipped);
}

void Tmaster::dirxEnd() {
  RefreshTotals();
  importEnded();
}

void Tmaster::ReadM3UPlaylist(const QString& path) { readForeignPlaylist(path, false); }
void Tmaster::ReadPLSPlaylist(const QString& path) { readForeignPlaylist(path, true); }

void Tmaster::readForeignPlaylist(const QString& path, bool pls) {
  // Read whole before anything changes: a file that cannot be read leaves the list alone.
  // Only a regular file is read: a pipe would hold the window until something wrote to
  // it, a device such as /dev/zero never ends.
  QFile file;
  QString why;
  QByteArray data;
  if (!qv::OpenRegularFile(file, path, &why) || (data = file.readAll(), file.error() != QFileDevice::NoError)) {
    if (why.isEmpty()) why = QStringLiteral("cannot be read: ") + file.errorString();
    qv::ShowMessage(kInvalidHeader + QStringLiteral("\n\n") + path + QLatin1Char(' ') + why + QLatin1Char('.'));
    return;
  }
  const QString folder = QFileInfo(path).absolutePath();
  const qv::import::TImportEntries entries = pls ? qv::import::ReadPLS(data, folder) : qv::import::ReadM3U(data, folder);
  FImporting = true;
  QStringList skipped;
  {
    ImportScope scope(this);
    MPEGList->Clear();
    playlist_->Clear();
    FTotalTimeMs = 0;
    for (qsizetype i = 0; i < entries.Unsupported.size(); ++i) qv::ShowMessage(kUnsupportedM3U);
    importFiles(entries.Paths, skipped);
    RenumberCaptions();
    RefreshTotals();
  }
  reportSkipped(skipped);
}

void Tmaster::FillNapsterMenu() {
  // Read only: looking never creates a key.
  QStringList folders;
  try {
    qv::Registry registry(qv::Registry::Root::LocalMachine);
    QString user;
    if (registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Napster"))) user = registry.ReadString(QStringLiteral("CurrentUser"));
    registry.CloseKey();
    if (!user.isEmpty() && registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Napster\\") + user + QStringLiteral("\\Shared")))
      folders = registry.GetValueNames();
    registry.CloseKey();
  } catch (const std::exception&) {
    folders.clear();
  }
  for (size_t i = 0; i < NapsterItems.size(); ++i) {
    const bool used = qsizetype(i) < folders.size();
    NapsterItems[i]->setText(used ? qv::text::LiteralCaption(folders[qsizetype(i)]) : QStringLiteral(">Empty"));
    NapsterItems[i]->setData(used ? folders[qsizetype(i)] : QString());
    NapsterItems[i]->setEnabled(used);
  }
}
