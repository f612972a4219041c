/*
 * Copies or moves every playlist file into one chosen folder on a worker job, shows its progress
 * and points moved items at their new paths. The constructor lists the playlist captions and shows
 * any folder remembered from an earlier window. "Locate" sets that folder and enables "Transfer
 * Files", which asks every conflict question first and then starts a TTransferJob. A 30 ms timer
 * polls the job until FinishTransfer reports failures, rewrites paths and closes the window.
 * Cancel, Escape and the title bar cancel a running job, and a close then waits for
 * FinishTransfer.
 */
#include "app/tools/forms/filexfer.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/mainwindow/playlistmodel.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/plainlabel.h"

namespace {
const QString kDirectory = QStringLiteral("Directory-");
}

// A function-local static keeps the target folder for every Tfilexfer window of the run; once
// chosen it is a cleaned path ending in '/'.
QString& Tfilexfer::TargetFolder() {
  static QString folder;
  return folder;
}

Tfilexfer::Tfilexfer(TPlaylistModel& playlist, QWidget* parent) : QDialog(parent), FPlaylist(playlist) {
  setObjectName(QStringLiteral("filexfer"));
  setWindowTitle(QStringLiteral("VORN File Transfer"));

  auto* files = new QGroupBox(QStringLiteral("Current Bulk Files"), this);
  ListBox1 = new QListWidget(files);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setAccessibleName(files->title());
  (new QVBoxLayout(files))->addWidget(ListBox1);

  auto* location = new QGroupBox(QStringLiteral("Transfer Location"), this);
  dropcaption = qv::PlainLabel(kDirectory, location, "dropcaption");
  dropcaption->setToolTip(QStringLiteral("Locate the folder where your files will be copied or moved!"));
  KamButton1 = new QPushButton(QStringLiteral("Locate"), location);
  KamButton1->setObjectName(QStringLiteral("KamButton1"));
  auto* locationRow = new QHBoxLayout(location);
  locationRow->addWidget(dropcaption, 1);
  locationRow->addWidget(KamButton1);

  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  FlatComboBox1 = new QComboBox(options);
  FlatComboBox1->setObjectName(QStringLiteral("FlatComboBox1"));
  FlatComboBox1->addItems({QStringLiteral("Copy Files"), QStringLiteral("Move Files")});
  // The combo's signal is connected only further down, so this does not run FlatComboBox1Change
  // and FMode keeps its own initial value.
  FlatComboBox1->setCurrentText(QStringLiteral("Move Files"));
  auto* optionsRow = new QHBoxLayout(options);
  optionsRow->addWidget(qv::CaptionFor(FlatComboBox1, QStringLiteral("Type of Transfer")));
  optionsRow->addWidget(FlatComboBox1, 1);

  auto* progress = new QGroupBox(QStringLiteral("Progress"), this);
  prego1 = new QProgressBar(progress);
  prego1->setObjectName(QStringLiteral("prego1"));
  prego1->setValue(0);
  (new QVBoxLayout(progress))->addWidget(prego1);

  KamButton2 = new QPushButton(QStringLiteral("Transfer Files"), this);
  KamButton2->setObjectName(QStringLiteral("KamButton2"));
  KamButton2->setEnabled(false);
  KamButton3 = new QPushButton(QStringLiteral("&Cancel"), this);
  KamButton3->setObjectName(QStringLiteral("KamButton3"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(KamButton2);
  buttons->addWidget(KamButton3);

  auto* layout = new QVBoxLayout(this);
  for (QWidget* group : {files, location, options, progress}) layout->addWidget(group);
  layout->addLayout(buttons);

  // The folder picker opens at the current target; an empty answer, such as a cancelled dialog,
  // leaves the target unchanged.
  ChooseFolder = [this] {
    return QFileDialog::getExistingDirectory(this, QString(), TargetFolder(), QFileDialog::ShowDirsOnly);
  };
  connect(KamButton1, &QPushButton::clicked, this, &Tfilexfer::KamButton1Click);
  connect(FlatComboBox1, &QComboBox::currentTextChanged, this, &Tfilexfer::FlatComboBox1Change);
  connect(KamButton2, &QPushButton::clicked, this, &Tfilexfer::KamButton2Click);
  connect(KamButton3, &QPushButton::clicked, this, &Tfilexfer::KamButton3Click);
  FTick = new QTimer(this);
  FTick->setInterval(30);
  connect(FTick, &QTimer::timeout, this, &Tfilexfer::TransferTick);

  // FormCreate: the captions of the playlist, in order.
  for (const TPlaylistItem& item : FPlaylist.Items()) ListBox1->addItem(item.Text);
  // Without a remembered folder the transfer button stays disabled until "Locate" succeeds.
  if (!TargetFolder().isEmpty()) ShowFolder(TargetFolder());
}

void Tfilexfer::ShowFolder(const QString& folder) {
  const QString text = kDirectory + QDir::toNativeSeparators(folder);
  // The caption is elided in the middle to at least 200 pixels, and the whole text is kept in the
  // "fullText" property.
  dropcaption->setText(dropcaption->fontMetrics().elidedText(text, Qt::ElideMiddle, qMax(200, dropcaption->width())));
  dropcaption->setProperty("fullText", text);
  KamButton2->setEnabled(true);
}

void Tfilexfer::KamButton1Click() {
  const QString folder = ChooseFolder ? ChooseFolder() : QString();
  if (folder.isEmpty()) return;
  // A picked "C:/Music/Out/" is stored as "C:/Music/Out/" (cleanPath drops the slash, then one is
  // added), while the caption shows "C:/Music/Out".
  TargetFolder() = QDir::cleanPath(folder) + QLatin1Char('/');
  ShowFolder(QDir::cleanPath(folder));
}

void Tfilexfer::FlatComboBox1Change() {
  // Any other text leaves FMode as it was.
  if (FlatComboBox1->currentText() == u"Move Files") FMode = qv::swCMove;
  else if (FlatComboBox1->currentText() == u"Copy Files") FMode = qv::swCCopy;
}

void Tfilexfer::KamButton2Click() {
  // A click while a job runs does nothing.
  if (FJob) return;
  FSources.clear();
  // Sources are the playlist paths at the moment of the click, in row order; FinishTransfer pairs
  // outcomes with them by index.
  for (const TPlaylistItem& item : FPlaylist.Items()) FSources << item.Column(kColPath);
  qv::TFileTransfer transfer;
  transfer.Mode = FMode;
  transfer.TargetFolder = TargetFolder();
  // The questions come first, here; the worker then runs without asking anything.
  std::vector<qv::TConflictChoice> choices = transfer.PlanConflicts(FSources, qv::AskConflict);
  FlatComboBox1->setEnabled(false);
  KamButton1->setEnabled(false);
  KamButton2->setEnabled(false);
  // Each file counts 100 steps, so the bar moves through a long one.
  prego1->setRange(0, qMax(1, int(FSources.size())) * 100);
  prego1->setValue(0);
  FJob = std::make_unique<qv::TTransferJob>();
  FJob->Start(transfer, FSources, std::move(choices));
  FTick->start();
}

bool Tfilexfer::Transferring() const { return FJob != nullptr; }

void Tfilexfer::TransferTick() {
  if (!FJob) return;
  prego1->setValue(FJob->Index() * 100 + FJob->Percent());
  if (FJob->Finished()) FinishTransfer();
}

void Tfilexfer::FinishTransfer() {
  FTick->stop();
  // The outcomes and the cancel flag are read before the reset destroys the job.
  const std::vector<qv::TTransferOutcome> outcomes = FJob->Outcomes();
  const bool cancelled = FJob->CancelRequested();
  FJob.reset();
  // Only a file that is at its new place changes its item.
  QStringList failures;
  // The loop stops at whichever of the outcomes and the sources runs out first.
  for (size_t i = 0; i < outcomes.size() && int(i) < FSources.size(); ++i) {
    const qv::TTransferOutcome& outcome = outcomes[i];
    if (outcome.Result == qv::TCopyResult::Failed) failures << outcome.Error;
    // Copies, files not done and files that stayed at their path are skipped.
    if (FMode != qv::swCMove || outcome.Result != qv::TCopyResult::Done || outcome.Destination == FSources[int(i)]) continue;
    // The item is found by its path: the list may have changed while the files moved.
    const int row = int(i) < FPlaylist.Count() && FPlaylist.Item(int(i)).Column(kColPath) == FSources[int(i)] ? int(i) : -1;
    if (row >= 0) FPlaylist.EditItem(row, [&](TPlaylistItem& item) { item.SetColumn(kColPath, outcome.Destination); });
  }
  if (!failures.isEmpty()) qv::MessageDlg(failures.join(QLatin1Char('\n')), qv::MsgType::Warning, qv::mbOK);
  // A cancelled run shows the files it did (on the bar too); the rest were not touched.
  prego1->setValue(cancelled ? qv::DoneCount(outcomes) * 100 : 0);
  if (cancelled) qv::MessageDlg(qv::CancelledSummary(outcomes, FMode), qv::MsgType::Information, qv::mbOK);
  FlatComboBox1->setEnabled(true);
  KamButton1->setEnabled(true);
  KamButton2->setEnabled(true);
  // A close asked for during the run closes the window now, whether or not the run was cancelled.
  if (FCloseAfter) QDialog::reject();
  else if (!cancelled) accept();  // a cancelled run leaves the window for another try
}

void Tfilexfer::KamButton3Click() {
  // With no job this is a plain close; during a job it only cancels, and the window stays open
  // afterwards.
  if (!FJob) {
    QDialog::reject();
    return;
  }
  FJob->Cancel();
}

void Tfilexfer::reject() {
  // Escape and the title bar stop a running transfer first; the window closes once the
  // worker has let go of its file.
  if (FJob) {
    // The flag makes FinishTransfer close the window once the job ends.
    FCloseAfter = true;
    FJob->Cancel();
    return;
  }
  QDialog::reject();
}

Tfilexfer::~Tfilexfer() = default;
