// Whole playlists: the open and save commands, the recent playlists and the four banks
// that each remember one playlist file, with the small window in which a bank is assigned.
// A load replaces the list only when the file was read whole; the totals are then counted
// again from the stored lengths of the tracks whose files still exist.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/mainwindow/eventwatch.h"
#include "app/mainwindow/master.h"
#include "app/mainwindow/masterlayout.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/recentfiles.h"
#include "app/media/mpgtools.h"
#include "app/media/playlistfile.h"
#include "app/media/playlistkind.h"
#include "app/mp3toolswin/toolwindowfiles.h"
#include "app/widgets/windowkeys.h"
#include "app/widgets/windowplace.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/profileini.h"
#include "platform/paths/apppath.h"
#include "platform/text/caption.h"

namespace {

const QString kSelectPlaylist = QStringLiteral("Select Playlist....");

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(x, y, w, h);
  // Reached by Tab; a click leaves the keyboard where it was.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

}  // namespace

QString Tmaster::SettingsFileName() { return TAppPath::GetPath() + QStringLiteral("globalhex.gex"); }

void Tmaster::buildBankControls() {
  mrulist_ = std::make_unique<TRecentFiles>();
  FileOpenPlaylistFiles1 = new QAction(QStringLiteral("Open Playlist Files"), this);
  FileOpenPlaylistFiles1->setObjectName(QStringLiteral("FileOpenPlaylistFiles1"));
  FileOpenPlaylistFiles1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  FileSaveall1 = new QAction(QStringLiteral("Save Playlist"), this);
  FileSaveall1->setObjectName(QStringLiteral("FileSaveall1"));
  FileSaveall1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  if (QMenu* file = MainMenu->findChild<QMenu*>(QStringLiteral("File1"))) {
    QAction* first = file->actions().value(0);
    file->insertAction(first, FileOpenPlaylistFiles1);
    file->insertAction(first, FileSaveall1);
    mrulistMenu = new QMenu(QStringLiteral("Recent Playlists"), file);
    mrulistMenu->setObjectName(QStringLiteral("mrulist"));
    file->insertMenu(first, mrulistMenu);
  }
  addAction(FileOpenPlaylistFiles1);
  addAction(FileSaveall1);

  QMenu* favorites = MainMenu->addMenu(QStringLiteral("Fa&vorites"));
  favorites->setObjectName(QStringLiteral("Favorites2"));
  FavoritesAddFavorite1 = favorites->addAction(QStringLiteral("Add Favorite"));
  FavoritesAddFavorite1->setObjectName(QStringLiteral("FavoritesAddFavorite1"));
  const char* bankItems[] = {"FavoritesBank11", "FavoritesBank21", "FavoritesBank31", "FavoritesBank42"};
  const Qt::Key bankKeys[] = {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V};
  const char* assignNames[] = {"DFWImageButton19", "DFWImageButton20", "DFWImageButton24", "DFWImageButton18"};

  ToolWindow972 = new QWidget(this, Qt::Tool);
  ToolWindow972->setObjectName(QStringLiteral("ToolWindow972"));
  ToolWindow972->setWindowTitle(QStringLiteral("Assign Playlist Data"));
  qv::CloseOnEscape(ToolWindow972);
  // The prompt is as wide as its text (the font decides), the four bank buttons follow it,
  // and the window is as wide as that row needs (300 at the least).
  auto* prompt = new QLabel(QStringLiteral("Push button to assign digital path>>"), ToolWindow972);
  prompt->setTextFormat(Qt::PlainText);
  const int promptWidth = prompt->sizeHint().width();
  prompt->setGeometry(4, 4, promptWidth, 16);
  const int assignX = 4 + promptWidth + 6;
  const int windowWidth = std::max(300, assignX + 4 * 34);
  ToolWindow972->setFixedSize(windowWidth, 70);
  qv::PlaceOnOwnerWhenFirstShown(ToolWindow972);
  // Made in the order they stand, the bank buttons in the top row first: the window's
  // keyboard starts where reading starts, on bank 1.
  for (int i = 0; i < 4; ++i) {
    AssignButtons[size_t(i)] = button(ToolWindow972, assignNames[i], QString::number(i + 1), assignX + i * 34, 4, 30, 36);
    // A figure alone says nothing read aloud: the button says which bank it assigns.
    AssignButtons[size_t(i)]->setAccessibleName(qv::CaptionAndJob(QString::number(i + 1), QStringLiteral("Assign bank %1").arg(i + 1)));
    connect(AssignButtons[size_t(i)], &QPushButton::clicked, this, [this, i] { AssignButtonClick(i + 1); });
  }
  faderx = new QLabel(QStringLiteral("Awaiting Assign-"), ToolWindow972);
  faderx->setTextFormat(Qt::PlainText);
  faderx->setObjectName(QStringLiteral("faderx"));
  faderx->setGeometry(4, 24, assignX - 10, 16);
  faderx->hide();
  AHMFileLookup2 = new QLineEdit(kSelectPlaylist, ToolWindow972);
  AHMFileLookup2->setObjectName(QStringLiteral("AHMFileLookup2"));
  AHMFileLookup2->setReadOnly(true);
  AHMFileLookup2->setGeometry(4, 44, windowWidth - 38, 22);
  AHMFileLookup2->setAccessibleName(QStringLiteral("Playlist Path"));
  auto* browse = button(ToolWindow972, "AHMFileLookup2Button", QStringLiteral("..."), windowWidth - 30, 44, 26, 22);
  // "..." says nothing read aloud; the button opens the "Locate Favorites" dialog.
  browse->setAccessibleName(QStringLiteral("Locate Favorites"));
  new qv::EventWatch(AHMFileLookup2, QEvent::KeyPress, [this] { AHMFileLookup2KeyPress(); });
  new qv::EventWatch(ToolWindow972, QEvent::Close, [this] { ToolWindow972Close(); });
  LocateFavorites = [this] { return QFileDialog::getOpenFileName(ToolWindow972, QStringLiteral("Locate Favorites"), QString(), QStringLiteral("Kestrava EAC (*.ksv)")); };
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = LocateFavorites ? LocateFavorites() : QString();
    if (chosen.isEmpty()) return;
    AHMFileLookup2->setText(chosen);
    AHMFileLookup2Change(chosen);
  });

  for (int i = 0; i < 4; ++i) {
    FavoritesBanks[size_t(i)] = favorites->addAction(QStringLiteral("Bank%1>>").arg(i + 1));
    FavoritesBanks[size_t(i)]->setObjectName(QLatin1String(bankItems[i]));
    FavoritesBanks[size_t(i)]->setShortcut(QKeySequence(Qt::ALT | bankKeys[i]));
    FavoritesBanks[size_t(i)]->setEnabled(false);
    addAction(FavoritesBanks[size_t(i)]);
    connect(FavoritesBanks[size_t(i)], &QAction::triggered, this, [this, i] { BankClick(i + 1); });
    const QByteArray name = "DFWImageButton" + QByteArray::number(i + 1);
    BankButtons[size_t(i)] = qv::masterlayout::PlaceButton(this, name.constData(), QStringLiteral("B%1").arg(i + 1));
    BankButtons[size_t(i)]->setAccessibleName(qv::CaptionAndJob(BankButtons[size_t(i)]->text(), QStringLiteral("Bank %1").arg(i + 1)));
    connect(BankButtons[size_t(i)], &QPushButton::clicked, this, [this, i] { BankClick(i + 1); });
  }
  DFWImageButton10 = qv::masterlayout::PlaceButton(this, "DFWImageButton10", QStringLiteral("Assign"));
  ImgBtn5 = qv::masterlayout::PlaceButton(this, "ImgBtn5", QStringLiteral("Save"));
  ImgBtn5->setToolTip(QStringLiteral("Save Album to Corvel-"));

  OpenDialog4 = [this]() -> std::pair<QString, int> {
    QFileDialog dialog(this, QStringLiteral("Open Digital Playlist File"));
    const QStringList filters = {QStringLiteral("KestravaX-Digital Playlist (*.ksv)"), QStringLiteral("WinAmp M3U (*.m3u)"),
                                 QStringLiteral("WinAmp PLS (*.pls)")};
    dialog.setNameFilters(filters);
    // No default suffix: a name typed as it stands is the file opened, whatever its kind.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return {dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter())) + 1};
  };
  AgSaveDialog1 = [this] {
    return qv::ChooseSaveFileName(this, QStringLiteral("Save Current DIGITAL-EAC"),
                                  QStringLiteral("Kestrava Quorvane Digital (*.ksv)"), QStringLiteral(".ksv"));
  };

  connect(FileOpenPlaylistFiles1, &QAction::triggered, this, &Tmaster::FileOpenPlaylistFiles1Click);
  connect(FileSaveall1, &QAction::triggered, this, &Tmaster::FileSaveall1Click);
  connect(ImgBtn5, &QPushButton::clicked, this, &Tmaster::ImgBtn5Click);
  connect(DFWImageButton10, &QPushButton::clicked, this, &Tmaster::ShowAssignWindow);
  connect(FavoritesAddFavorite1, &QAction::triggered, this, &Tmaster::ShowAssignWindow);
}

void Tmaster::showBanks() {
  for (size_t i = 0; i < FavoritesBanks.size(); ++i) {
    if (playlistx[i].isEmpty()) continue;
    FavoritesBanks[i]->setEnabled(true);
    FavoritesBanks[i]->setText(qv::text::LiteralCaption(playlistx[i]));
  }
}

void Tmaster::showRecentFiles() {
  if (!mrulistMenu) return;
  mrulistMenu->clear();
  for (const QString& entry : mrulist_->Entries()) {
    QAction* item = mrulistMenu->addAction(qv::text::LiteralCaption(entry));
    item->setData(entry);
    connect(item, &QAction::triggered, this, [this, entry] { mrulistClick(entry); });
  }
  // An empty submenu would open as nothing and keep the arrows and Return: it stays shut.
  mrulistMenu->menuAction()->setEnabled(!mrulist_->Entries().isEmpty());
}

void Tmaster::addRecent(const QString& fileName) {
  mrulist_->Add(fileName);
  if (GlobalHexActive) mrulist_->Save(SettingsFileName());
  showRecentFiles();
}

void Tmaster::stopForLoad() {
  if (!FPlaying) return;
  FPlaying = false;
  stopOutput();
  for (int i = 0; i < playlist_->Count(); ++i) playlist_->EditItem(i, [](TPlaylistItem& item) { item.ImageIndex = kImageIdle; });
}

bool Tmaster::loadForCommand(const QString& fileName) {
  try {
    LoadPlaylist(fileName);
  } catch (const qv::EFileError& e) {
    // The list stays as it was: nothing is lost to a file that cannot be read.
    qv::MessageDlg(e.message(), qv::MsgType::Error, qv::mbOK);
    return false;
  }
  if (MPEGList) MPEGList->Clear();
  FCurrentIndex = -1;
  return true;
}

void Tmaster::recount(bool renumber) {
  // From the stored lengths: the files are not read again, only looked for.
  FTotalTimeMs = 0;
  bool anyFound = false;
  // A track left out here must not be taken off again when it is deleted.
  for (int row = 0; row < playlist_->Count(); ++row) {
    const TPlaylistItem& item = playlist_->Item(row);
    const bool found = QFile::exists(item.Column(kColPath));
    playlist_->SetCounted(row, found);
    if (!found) continue;
    anyFound = true;
    FTotalTimeMs += TPlaylistModel::LengthOf(item);
  }
  if (renumber && anyFound) RenumberCaptions();
  RefreshTotals();
}

bool Tmaster::readIfForeign(const QString& fileName, qv::playlist::TPlaylistKind guess) {
  // The file says what it is (its extension, else its first bytes); the filter the user
  // left chosen is only the last guess.
  switch (qv::playlist::KindOfPlaylistFile(fileName, guess)) {
    case qv::playlist::TPlaylistKind::M3U: ReadM3UPlaylist(fileName); return true;
    case qv::playlist::TPlaylistKind::PLS: ReadPLSPlaylist(fileName); return true;
    case qv::playlist::TPlaylistKind::Playlist: break;
  }
  return false;
}

void Tmaster::FileOpenPlaylistFiles1Click() {
  const auto [file, filter] = OpenDialog4 ? OpenDialog4() : std::pair<QString, int>{};
  if (file.isEmpty()) return;
  stopForLoad();
  using qv::playlist::TPlaylistKind;
  if (readIfForeign(file, filter == 2 ? TPlaylistKind::M3U : filter == 3 ? TPlaylistKind::PLS : TPlaylistKind::Playlist))
    return;
  // Only a playlist that loaded enters the recent list: an entry there must work.
  if (!loadForCommand(file)) return;
  addRecent(file);
  recount(true);
}

void Tmaster::mrulistClick(const QString& fileName) {
  stopForLoad();
  if (readIfForeign(fileName, qv::playlist::TPlaylistKind::Playlist)) return;
  if (!loadForCommand(fileName)) return;
  RenumberCaptions();
  recount(false);
}

void Tmaster::BankClick(int bank) {
  if (!BankLoadIdle) return;
  const QString path = playlistx.at(size_t(bank - 1));
  BankLoadIdle = false;
  setBusy(true);
  FImporting = true;
  // The guard and the cursor come back however the load ends.
  struct Release {
    Tmaster* w;
    ~Release() {
      BankLoadIdle = true;
      w->setBusy(false);
    }
  } release{this};
  if (path.isEmpty()) return;
  stopForLoad();
  if (readIfForeign(path, qv::playlist::TPlaylistKind::Playlist)) return;
  if (!loadForCommand(path)) return;
  addRecent(path);
  recount(false);
}

void Tmaster::ShowAssignWindow() {
  qv::ShowActive(ToolWindow972);
  faderx->show();
}

void Tmaster::AssignButtonClick(int bank) {
  BankToAssign = bank;
  faderx->setText(QStringLiteral("Ready for Bank %1 data").arg(bank));
}

void Tmaster::storeBank(int bank, const QString& fileName, bool menuItem) {
  if (bank < 1 || bank > 4) return;
  playlistx[size_t(bank - 1)] = fileName;
  faderx->setText(QStringLiteral("Bank (%1) Loaded>>").arg(bank));
  if (menuItem) {
    FavoritesBanks[size_t(bank - 1)]->setEnabled(true);
    FavoritesBanks[size_t(bank - 1)]->setText(qv::text::LiteralCaption(fileName));
  }
}

void Tmaster::AHMFileLookup2Change(const QString& fileName) { storeBank(BankToAssign, fileName, true); }

void Tmaster::AHMFileLookup2KeyPress() {
  // Only a chosen file is stored, never the field's prompt.
  const QString text = AHMFileLookup2->text();
  if (text.isEmpty() || text == kSelectPlaylist) return;
  storeBank(BankToAssign, text, false);
}

void Tmaster::ToolWindow972Close() {
  faderx->setText(QStringLiteral("Awaiting Data for Banks-"));
  faderx->hide();
}

void Tmaster::ImgBtn5Click() {
  const QString file = AgSaveDialog1 ? AgSaveDialog1() : QString();
  if (file.isEmpty()) return;
  try {
    SavePlaylist(file);
  } catch (const qv::EFileError& e) {
    qv::MessageDlg(e.message(), qv::MsgType::Error, qv::mbOK);
  }
}

void Tmaster::FileSaveall1Click() {
  if (FPlaying) {
    FPlaying = false;
    stopOutput();
    if (FCurrentIndex >= 0 && FCurrentIndex < playlist_->Count())
      playlist_->EditItem(FCurrentIndex, [](TPlaylistItem& item) { item.ImageIndex = kImageIdle; });
  }
  ImgBtn5Click();
}
