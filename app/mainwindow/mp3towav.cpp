/*
 * Makes normalized working copies of the playlist's checked files and lets the user convert a
 * single audio file to a wave file meanwhile. FormCreate gathers the checked rows, and Timer1
 * calls ProcessQueue one second after construction; ProcessQueue hands the entries to a
 * NormalizeQueue that QueueTick polls every 50 ms. When the queue has finished, finishQueue writes
 * the copies' names into playlist rows that still match and sets the master's pending and abort
 * flags. The dialog then closes only once no file dialog is open and Trigger's conversion has
 * stopped. "&Cancel", Escape and the title bar all lead to Button4Click, which cancels both
 * workers.
 */
#include "app/mainwindow/mp3towav.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mp3tools/mp3towav.h"
#include "app/mp3tools/targetchecks.h"
#include "app/normalizer/normalizenames.h"
#include "app/normalizer/normalizequeue.h"
#include "platform/dialogs/dialogs.h"
#include "platform/paths/apppath.h"

namespace {

const QString kOpenFilter = QStringLiteral(
    "All Audio Files (*.wav *.mp2 *.mp3 *.atx);;Wave Files (*.wav);;MPEG Audio Files (*.mp2 *.mp3);;Antex MPEG Files (*.atx)");

// Caption for the gauge's text at each queue step; any other step gives an empty caption, so the
// gauge shows no text.
QString stepCaption(qv::NormalizeQueue::Step at) {
  switch (at) {
    case qv::NormalizeQueue::Step::Decoding: return QStringLiteral("Compressing memory...");
    case qv::NormalizeQueue::Step::Scanning: return QStringLiteral("Scanning peak...");
    case qv::NormalizeQueue::Step::Scaling: return QStringLiteral("Structuring...");
    case qv::NormalizeQueue::Step::Encoding: return QStringLiteral("Building Sectors");
    default: return QString();
  }
}

}  // namespace

// The fixed 295 by 115 size leaves every widget placed at y 124 or 154 outside the window;
// "Normalize" Button1 and Button3 share one handler.
Tmp3towavx::Tmp3towavx(Tmaster* owner) : QDialog(owner), master_(owner) {
  setObjectName(QStringLiteral("mp3towavx"));
  setWindowTitle(QStringLiteral("Preparing File for Normalization-"));
  setFixedSize(295, 115);
  label1 = new QLabel(QStringLiteral("In Memory-"), this);
  label1->setTextFormat(Qt::PlainText);
  label1->setObjectName(QStringLiteral("label1"));
  label1->setGeometry(8, 6, 279, 16);
  Label4 = new QLabel(this);
  Label4->setTextFormat(Qt::PlainText);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(8, 24, 279, 16);
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setAccessibleName(QStringLiteral("Normalization Progress"));
  Gauge->setGeometry(8, 44, 279, 18);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Label2 = new QLabel(QStringLiteral("Peak:"), this);
  Label2->setTextFormat(Qt::PlainText);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(8, 70, 40, 16);
  Label3 = new QLabel(QStringLiteral("0"), this);
  Label3->setTextFormat(Qt::PlainText);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(50, 70, 80, 16);
  Button4 = new QPushButton(QStringLiteral("&Cancel"), this);
  Button4->setObjectName(QStringLiteral("Button4"));
  Button4->setGeometry(210, 84, 77, 25);
  connect(Button4, &QPushButton::clicked, this, &Tmp3towavx::Button4Click);
  // The converter lies below the visible area: after "&Cancel" in the tab order.
  btnConvert = new QPushButton(QStringLiteral("Convert..."), this);
  btnConvert->setObjectName(QStringLiteral("btnConvert"));
  btnConvert->setGeometry(8, 124, 90, 25);
  Button1 = new QPushButton(QStringLiteral("Normalize"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(104, 124, 90, 25);
  Button3 = new QPushButton(QStringLiteral("Normalize"), this);
  Button3->setObjectName(QStringLiteral("Button3"));
  Button3->setGeometry(200, 124, 87, 25);
  Button2 = new QPushButton(QStringLiteral("Begin >>"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(8, 154, 90, 25);
  MMGauge1 = new QProgressBar(this);
  MMGauge1->setObjectName(QStringLiteral("MMGauge1"));
  MMGauge1->setAccessibleName(QStringLiteral("Conversion Progress"));
  MMGauge1->setGeometry(104, 158, 183, 16);
  MMGauge1->setRange(0, 100);
  MMGauge1->setValue(0);
  OpenDialog = qv::OpenFileDialog(this, QString(), kOpenFilter);
  SaveDialog = qv::SaveFileDialog(this, QStringLiteral("Save Wave File"), QStringLiteral("Wave-Files (*.wav)"),
                                  QStringLiteral(".wav"));
  connect(btnConvert, &QPushButton::clicked, this, &Tmp3towavx::btnConvertClick);
  connect(Button1, &QPushButton::clicked, this, &Tmp3towavx::Button1Click);
  connect(Button3, &QPushButton::clicked, this, &Tmp3towavx::Button1Click);
  connect(&Trigger, &qv::TMMTrigger::OnStart, this, [this] { btnConvert->setEnabled(false); });
  connect(&Trigger, &qv::TMMTrigger::OnBufferReady, this, [this] { MMGauge1->setValue(Trigger.Progress()); });
  connect(&Trigger, &qv::TMMTrigger::OnStop, this, &Tmp3towavx::TriggerStop);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &Tmp3towavx::ProcessQueue);
  tick_ = new QTimer(this);
  tick_->setInterval(50);
  connect(tick_, &QTimer::timeout, this, &Tmp3towavx::QueueTick);
  FormCreate();
  Timer1->start();
}

// Closes the trigger while the dialog's members still exist.
Tmp3towavx::~Tmp3towavx() { Trigger.Close(); }

// Only rows that show a check box in state 1 are taken; ListBox1 and ListBox2 stay parallel, so
// checked rows 0 and 2 give the paths of those rows and the indexes "0" and "2".
void Tmp3towavx::FormCreate() {
  const TPlaylistModel& list = *master_->Playlist();
  for (int i = 0; i < list.Count(); ++i) {
    const TPlaylistItem& item = list.Item(i);
    if (!item.ShowCheckBox || item.CheckBoxState != 1) continue;
    ListBox1 << item.Column(kColPath);
    ListBox2 << QString::number(i);
  }
}

// Single-shot, yet stopped again for a call that does not come from the timer; once a queue
// exists, even the empty one Button4Click builds, nothing more is done.
void Tmp3towavx::ProcessQueue() {
  Timer1->stop();
  if (queue_) return;
  const QString work = TAppPath::WorkPath();
  QSet<QString> taken;
  std::vector<qv::NormalizeEntry> entries;
  for (qsizetype i = 0; i < ListBox1.size(); ++i) {
    qv::NormalizeEntry entry;
    entry.Source = ListBox1[i];
    entry.Index = ListBox2[i].toInt();
    // One set of taken names goes with every entry of the run.
    entry.Names = qv::NormalizeNames(work, entry.Source, taken);
    ListBox4 << entry.Names.Mp3;
    // Whatever happens to the run, the close sweeps these.
    master_->DeleteFiles << entry.Names.Mp3 << entry.Names.Wav;
    entries.push_back(std::move(entry));
  }
  queue_ = std::make_unique<qv::NormalizeQueue>(std::move(entries));
  queue_->Start();
  // A first tick right away fills the labels before the first 50 ms interval has passed.
  QueueTick();
  tick_->start();
}

// The labels move only while the queue's entry index is in range; past the last entry they keep
// the last file, and with three files entry 1 reads "File in QUE-2-of 3".
void Tmp3towavx::QueueTick() {
  if (!queue_) return;
  const qv::NormalizeQueue::Progress now = queue_->Now();
  const int count = int(ListBox1.size());
  if (now.Entry < count) {
    label1->setText(QStringLiteral("In Memory-") + QFileInfo(ListBox1[now.Entry]).fileName());
    Label4->setText(QStringLiteral("File in QUE-%1-of %2").arg(now.Entry + 1).arg(count));
  }
  Gauge->setFormat(stepCaption(now.At));
  Gauge->setValue(now.Percent);
  // A step with no peak yet leaves the last peak shown.
  if (now.Peak) Label3->setText(QString::number(*now.Peak));
  if (queue_->Finished()) finishQueue();
}

// The tick timer stops first and done_ makes the write-back and the message happen once.
void Tmp3towavx::finishQueue() {
  tick_->stop();
  if (done_) return;
  done_ = true;
  const std::vector<bool> completed = queue_->Completed();
  TPlaylistModel& list = *master_->Playlist();
  const std::vector<qv::NormalizeEntry>& entries = queue_->Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Only a whole copy is named; a row the list no longer has is left alone.
    if (!completed[i] || entries[i].Index >= list.Count() || list.Item(entries[i].Index).Column(kColPath) != entries[i].Source)
      continue;
    list.EditItem(entries[i].Index, [&](TPlaylistItem& item) { item.SetColumn(kColNormalized, entries[i].Names.Mp3); });
  }
  failure_ = queue_->Error();
  // An error wins over a cancel: a cancelled run that also reports an error counts as Failed.
  outcome_ = !failure_.isEmpty() ? Outcome::Failed : queue_->Cancelled() ? Outcome::Cancelled : Outcome::Completed;
  master_->FNormalizePending = false;
  // Anything but a completed run marks the burn aborted.
  master_->FBurnAborted = outcome_ != Outcome::Completed;
  if (outcome_ == Outcome::Failed)
    qv::MessageDlg(failure_ + QStringLiteral("\n\nThe CD will not be burned."), qv::MsgType::Error, qv::mbOK);
  closeWhenIdle();
}

// closePending_ lets the conversion's stop and the end of the file dialogs finish the close later;
// result_ is what done() returns.
void Tmp3towavx::closeWhenIdle() {
  closePending_ = true;
  if (asking_ || Trigger.Running()) {
    // A conversion the user started is not cut short by the end of the run: the window
    // waits for it, and "&Cancel" stops it.
    Button4->setEnabled(true);
    return;
  }
  done(result_);
}

void Tmp3towavx::Button4Click() {
  // The conversion is cancelled whether or not the run is still going.
  Trigger.Cancel();
  if (done_) {
    // The run has ended: only the conversion is left to stop.
    Button4->setEnabled(false);
    return;
  }
  master_->FBurnAborted = true;
  setWindowTitle(QStringLiteral("Preparing to close..."));
  Button4->setEnabled(false);
  // An empty queue, cancelled and started, lets QueueTick reach finishQueue the same way a real
  // run does.
  if (!queue_) {
    // Nothing started yet: the run ends here.
    Timer1->stop();
    queue_ = std::make_unique<qv::NormalizeQueue>(std::vector<qv::NormalizeEntry>{});
    queue_->Cancel();
    queue_->Start();
    tick_->start();
    return;
  }
  queue_->Cancel();
}

// Button4Click runs only while "&Cancel" is enabled, so a second Escape repeats nothing.
void Tmp3towavx::reject() {
  // Escape and the title bar cancel the run and a conversion; the window closes once the
  // workers have stopped.
  if (!done_ || Trigger.Running()) {
    if (Button4->isEnabled()) Button4Click();
    // After the run, the close that waits for the conversion returns Rejected.
    if (done_) result_ = QDialog::Rejected;
    return;
  }
  QDialog::reject();
}

// Both "Normalize" buttons only clear the master's pending flag.
void Tmp3towavx::Button1Click() { master_->FNormalizePending = false; }

// asking_ keeps a second click and the close from acting while the file dialogs are open.
void Tmp3towavx::btnConvertClick() {
  if (Trigger.Running() || asking_) return;
  asking_ = true;
  QString target;
  const QString audio = OpenDialog ? OpenDialog(QString()) : QString();
  if (!audio.isEmpty()) {
    target = SaveDialog ? SaveDialog(QString()) : QString();
    // No target means no refusal check; a refused target or a declined replace clears target, so
    // no conversion starts.
    const QString refusal = target.isEmpty() ? QString() : qv::TargetRefusal(target, audio);
    if (!refusal.isEmpty()) {
      qv::ShowToolError(refusal);
      target.clear();
    } else if (!target.isEmpty() && !qv::ConfirmReplace(target)) {
      target.clear();
    }
  }
  asking_ = false;
  if (!target.isEmpty())
    Trigger.Start([convert = Convert ? Convert : qv::ConvertToWav, audio, target](qv::TMMTrigger::Control& c) {
      convert(audio, target, c);
    });
  // The run may have ended while the dialogs were open: the window now waits for the
  // conversion, or closes.
  if (closePending_) closeWhenIdle();
}

// Frees "Convert..." and empties its gauge on any ending; an error is shown only for a failed one.
void Tmp3towavx::TriggerStop(qv::TMMTrigger::Ending ending, const QString& error) {
  btnConvert->setEnabled(true);
  MMGauge1->setValue(0);
  if (ending == qv::TMMTrigger::Ending::Failed) qv::ShowToolError(error);
  if (closePending_) closeWhenIdle();
}

// While the run or a conversion is busy, the close is refused and turned into a cancel, and the
// window stays open until the workers stop.
void Tmp3towavx::closeEvent(QCloseEvent* event) {
  if (!done_ || Trigger.Running()) {
    event->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(event);
}
