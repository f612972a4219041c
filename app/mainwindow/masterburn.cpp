// The main window's side of burning the playlist as an audio CD: the capacity checks,
// the normalizer run for the ticked tracks, and the hand-off of every track with its
// pregap and exact decoded size to the hidden layout component, whose burn shows the
// drive selector. Nothing is burned unless every track of the playlist is in the layout.
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterlayout.h"
#include "app/mainwindow/mp3towav.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/widgets/hkprogressbar.h"
#include "engine/record/layoutimport.h"
#include "engine/record/mp3measurer.h"
#include "engine/ui/layoutlistview.h"
#include "engine/ui/visualcueburner.h"
#include "platform/dialogs/dialogs.h"
#include "platform/paths/apppath.h"

namespace {

// The playlist's items run from 0 up; a disc holds 99 tracks.
constexpr int kMaxDiscTracks = qv::kMaxLayoutTracks;

// True for a file that exists directly in the work folder.
bool existingWorkFile(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  const QString work = QFileInfo(TAppPath::WorkPath()).canonicalFilePath();
  return info.isFile() && !work.isEmpty() && info.canonicalPath() == work;
}

// Tracks named in one refusal before the rest are counted: the box stays on the screen.
constexpr int kRefusalsShown = 10;

// One box for every track that cannot go on the disc, each with its own reason.
QString burnRefusalText(const QStringList& refusals) {
  const QString end = QStringLiteral("\n\nThe CD will not be burned.");
  if (refusals.size() == 1) return refusals.front() + end;
  return QStringLiteral("%1 tracks of the playlist cannot be burned:\n\n").arg(refusals.size()) +
         qv::ShortenedList(refusals, kRefusalsShown, QStringLiteral("\n\n")) + end;
}

}  // namespace

void Tmaster::buildBurnControls() {
  FlatButton4 = qv::masterlayout::PlaceButton(this, "FlatButton4", QStringLiteral("Burn CD"));
  FlatButton4->setToolTip(QStringLiteral("Burn your new CD"));
  connect(FlatButton4, &QPushButton::clicked, this, &Tmaster::FlatButton4Click);

  VisualCueBurner1 = new TVisualCueBurner(this);
  VisualCueBurner1->setObjectName(QStringLiteral("VisualCueBurner1"));
  VisualCueBurner1->hide();

  SetupProg->OnProcessItem = [this] { SetupProgProcessItem(); };
  SetupProg->OnEnd = [this](bool) { SetupProgEnd(); };

  Normalize1 = PopupMenu20001->addMenu(QStringLiteral("Normalize"));
  Normalize1->setObjectName(QStringLiteral("Normalize1"));
  auto item = [this](const char* name, const QString& text, void (Tmaster::*handler)()) {
    QAction* a = Normalize1->addAction(text);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  NormalizeQueFile1 = item("NormalizeQueFile1", QStringLiteral("Que File"), &Tmaster::NormalizeQueFile1Click);
  NormalizeClearFile1 = item("NormalizeClearFile1", QStringLiteral("Clear File"), &Tmaster::NormalizeClearFile1Click);
  NormalizeRefreshList1 =
      item("NormalizeRefreshList1", QStringLiteral("Refresh List"), &Tmaster::NormalizeRefreshList1Click);
}

QString Tmaster::BurnFileOf(int row) const {
  const TPlaylistItem& item = playlist_->Item(row);
  const QString copy = item.Column(kColNormalized);
  return existingWorkFile(copy) ? copy : item.Column(kColPath);
}

void Tmaster::stopPlaybackForCommand() {
  if (!FPlaying) return;
  FPlaying = false;
  stopOutput();
  for (int i = 0; i < playlist_->Count(); ++i)
    playlist_->EditItem(i, [](TPlaylistItem& item) { item.ImageIndex = kImageIdle; });
}

void Tmaster::FlatButton4Click() {
  const int count = playlist_->Count();
  if (count == 0) {
    qv::ShowMessage(QStringLiteral("Please add MP3 tracks to your playlist for burning!"));
    return;
  }
  // Refused before anything is measured: the layout could not take them all.
  if (count > kMaxDiscTracks) {
    qv::MessageDlg(QStringLiteral("Your playlist holds %1 tracks; an audio CD holds at most %2.\r\nPlease remove some "
                                  "tracks-")
                       .arg(count)
                       .arg(kMaxDiscTracks),
                   qv::MsgType::Warning, qv::mbOK);
    return;
  }
  VisualCueBurner1->ClearLayout();
  // The length of what goes on the disc: every track as the list stands now. The kept
  // total (and its display) counts only tracks whose files were found, so it stays as it is.
  int64_t discTimeMs = 0;
  try {
    discTimeMs = playlist_->SumLengths();
  } catch (const std::invalid_argument& e) {
    qv::MessageDlg(QString::fromUtf8(e.what()), qv::MsgType::Error, qv::mbOK);
    return;
  }
  if (discTimeMs > kCapacity74 && discTimeMs <= kCapacity80)
    qv::MessageDlg(QStringLiteral("You will need a 80Min-CD-R to record this CD!"), qv::MsgType::Information, qv::mbOK);
  // OK, Enter and Escape end the request; closing the box from its title bar lets it go on.
  if (discTimeMs > kCapacity80 &&
      qv::MessageDlg(QStringLiteral("Your selections are currently over the Max CD-R time for 80Min and 74Min "
                                    "Length-\r\nPlease remove some tracks-"),
                     qv::MsgType::Warning, qv::mbOK) == qv::MsgResult::OK)
    return;

  // A cancel or failure of an earlier request does not hold this one back.
  FBurnAborted = false;
  FNormalizePending = std::any_of(playlist_->Items().begin(), playlist_->Items().end(),
                                  [](const TPlaylistItem& item) { return item.ShowCheckBox && item.CheckBoxState == 1; });
  stopPlaybackForCommand();
  if (FNormalizePending) {
    QCoreApplication::processEvents();
    if (SetConnector) SetConnector(false);
    Tmp3towavx::Outcome outcome;
    {
      Tmp3towavx normalizer(this);
      normalizer.exec();
      outcome = normalizer.Result();
    }
    if (SetConnector) SetConnector(true);
    FNormalizePending = false;
    if (outcome != Tmp3towavx::Outcome::Completed) FBurnAborted = true;
  }
  if (FBurnAborted) return;
  burnReady_ = false;
  SetupProg->Execute(false);
}

void Tmaster::SetupProgProcessItem() {
  burnReady_ = false;
  const int count = playlist_->Count();
  QStringList files;
  for (int i = 0; i < count; ++i) files << BurnFileOf(i);

  // Every size is what the decoder delivers, measured off this thread (the same measure
  // as a layout's import).
  qv::Mp3Measurer measurer;
  measurer.Start(files);
  QEventLoop wait;
  QTimer poll;
  poll.setInterval(20);
  int shown = -1;
  auto look = [&] {
    const int measured = measurer.Measured();
    if (measured != shown) {
      shown = measured;
      SetupProg->TextString = QStringLiteral("Scanning Files-") + files.value(std::min(measured, count - 1));
      SetupProg->UpdateProgress(measured, count);
    }
    if (measurer.Finished()) wait.quit();
  };
  connect(&poll, &QTimer::timeout, &wait, look);
  poll.start();
  look();
  if (!measurer.Finished()) wait.exec();
  poll.stop();
  const std::map<QString, qv::Mp3Measure> sizes = measurer.Results();

  // Every track that cannot go on the disc is named, in playlist order, in one box: the
  // user mends them all at once instead of meeting them one request at a time. A partial
  // playlist is never burned.
  QStringList refusals;
  struct Collect {
    qv::LayoutImport& import;
    ~Collect() { import.Refusals = nullptr; }
  } collect{VisualCueBurner1->Import()};
  collect.import.Refusals = &refusals;
  const int pregap = RowText(QStringLiteral("proppregap")).toInt();
  const int64_t scanned = RowText(QStringLiteral("propscannedbytes")).toLongLong();
  for (int i = 0; i < count; ++i) {
    const auto measured = sizes.find(files[i]);
    if (measured == sizes.end() || !measured->second.Bytes) {
      refusals << (measured == sizes.end() ? QStringLiteral("%1 could not be measured.").arg(files[i])
                                           : measured->second.Error);
      continue;
    }
    VisualCueBurner1->NextPregap = i == count - 1 ? 0 : pregap;
    FTrackPcmBytes = int32_t(std::min<int64_t>(*measured->second.Bytes, INT32_MAX));
    VisualCueBurner1->NextMP3Bytes = scanned + *measured->second.Bytes;
    VisualCueBurner1->AddFile(files[i]);
    VisualCueBurner1->NextMP3Bytes = 0;
  }
  collect.import.Refusals = nullptr;
  if (!refusals.isEmpty()) {
    VisualCueBurner1->ClearLayout();
    qv::MessageDlg(burnRefusalText(refusals), qv::MsgType::Error, qv::mbOK);
    return;
  }
  burnReady_ = VisualCueBurner1->LayoutListView->Model().Count() == count;
}

void Tmaster::SetupProgEnd() {
  if (!burnReady_) return;
  burnReady_ = false;
  VisualCueBurner1->Burn();
}

void Tmaster::NormalizeQueFile1Click() {
  const int row = selectedRow();
  if (playlist_->Count() == 0 || row < 0) return;
  playlist_->EditItem(row, [](TPlaylistItem& item) {
    item.CheckBoxEnabled = true;
    item.ShowCheckBox = true;
    item.CheckBoxState = 1;
  });
}

void Tmaster::NormalizeClearFile1Click() {
  const int row = selectedRow();
  if (playlist_->Count() == 0 || row < 0) return;
  playlist_->EditItem(row, [](TPlaylistItem& item) {
    item.CheckBoxEnabled = false;
    item.ShowCheckBox = false;
    item.CheckBoxState = 0;
    item.SetColumn(kColNormalized, QString());
  });
}

void Tmaster::NormalizeRefreshList1Click() {
  for (int i = 0; i < playlist_->Count(); ++i)
    playlist_->EditItem(i, [](TPlaylistItem& item) {
      item.CheckBoxEnabled = false;
      item.ShowCheckBox = false;
      item.CheckBoxState = 0;
    });
}
