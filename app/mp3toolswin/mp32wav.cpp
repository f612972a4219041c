/*
 * Dialog that turns the selected track, or a file picked through "Convert...", into a WAV the user
 * names. chooseTarget runs the save dialog and the target checks. There are two paths: "Save
 * Location" followed by "&Compile", or btnConvertClick in one step. startConversion hands both
 * paths to the trigger, whose signals drive the gauge and end in TriggerStop, which closes the
 * window on success.
 */
#include "app/mp3toolswin/mp32wav.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/mp3tools/mp3towav.h"
#include "app/mp3tools/targetchecks.h"
#include "platform/dialogs/plainlabel.h"

namespace {
const QString kWaveFilter = QStringLiteral("Wave-Files (*.wav)");
const QString kOpenFilter = QStringLiteral(
    "All Audio Files (*.wav *.mp2 *.mp3 *.atx);;Wave Files (*.wav);;MPEG Audio Files (*.mp2 *.mp3);;Antex MPEG Files (*.atx)");
}  // namespace

Tmp3wav::Tmp3wav(const QString& source, QWidget* parent) : QDialog(parent), source_(source) {
  setObjectName(QStringLiteral("mp3wav"));
  setWindowTitle(QStringLiteral("MP3 to WAV Technology- Kestrava"));
  setFixedSize(310, 80);
  caption1 = qv::PlainLabel(QString(), this, "caption1");
  caption1->setGeometry(8, 6, 294, 16);
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setAccessibleName(QStringLiteral("Conversion Progress"));
  Gauge->setGeometry(8, 26, 294, 16);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  KamButton1 = new QPushButton(QStringLiteral("Save Location"), this);
  KamButton1->setObjectName(QStringLiteral("KamButton1"));
  KamButton1->setGeometry(8, 48, 140, 25);
  KamButton2 = new QPushButton(QStringLiteral("&Compile"), this);
  KamButton2->setObjectName(QStringLiteral("KamButton2"));
  KamButton2->setGeometry(162, 48, 140, 25);
  KamButton2->setEnabled(false);
  btnConvert = new QPushButton(QStringLiteral("Convert..."), this);
  btnConvert->setObjectName(QStringLiteral("btnConvert"));
  btnConvert->setGeometry(8, 90, 100, 25);
  SaveDialog = qv::SaveFileDialog(this, QStringLiteral("Save Wave File"), kWaveFilter, QStringLiteral(".wav"));
  OpenDialog = qv::OpenFileDialog(this, QString(), kOpenFilter);
  connect(KamButton1, &QPushButton::clicked, this, &Tmp3wav::KamButton1Click);
  connect(KamButton2, &QPushButton::clicked, this, &Tmp3wav::KamButton2Click);
  connect(btnConvert, &QPushButton::clicked, this, &Tmp3wav::btnConvertClick);
  // A running conversion blocks a second start through "Convert..." until TriggerStop enables it
  // again.
  connect(&Trigger, &qv::TMMTrigger::OnStart, this, [this] { btnConvert->setEnabled(false); });
  connect(&Trigger, &qv::TMMTrigger::OnBufferReady, this, [this] { Gauge->setValue(Trigger.Progress()); });
  connect(&Trigger, &qv::TMMTrigger::OnStop, this, &Tmp3wav::TriggerStop);
  caption1->setText(QStringLiteral("Filename-") + source_);
}

// Close is called here as well as in done, for a window destroyed without passing through done.
Tmp3wav::~Tmp3wav() { Trigger.Close(); }

QString Tmp3wav::chooseTarget(const QString& source) {
  // An unset dialog counts as a cancelled choice.
  const QString target = SaveDialog ? SaveDialog(QString()) : QString();
  if (target.isEmpty()) return {};
  const QString refusal = qv::TargetRefusal(target, source);
  if (!refusal.isEmpty()) {
    qv::ShowToolError(refusal);
    return {};
  }
  // A target the user declines to replace gives an empty result, just as a refusal does.
  return qv::ConfirmReplace(target) ? target : QString();
}

void Tmp3wav::KamButton1Click() {
  // The target is checked against the track the window opened with, and that track then becomes
  // the file to convert.
  audioFile_ = source_;
  const QString target = chooseTarget(audioFile_);
  if (target.isEmpty()) return;
  waveFile_ = target;
  KamButton2->setEnabled(true);
  // Save Location is used once per run; a failed conversion turns it on again.
  KamButton1->setEnabled(false);
}

void Tmp3wav::KamButton2Click() {
  if (waveFile_.isEmpty() || Trigger.Running()) return;
  startConversion();
}

void Tmp3wav::btnConvertClick() {
  if (Trigger.Running()) return;
  const QString opened = OpenDialog ? OpenDialog(QString()) : QString();
  if (opened.isEmpty()) return;
  const QString target = chooseTarget(opened);
  if (target.isEmpty()) return;
  audioFile_ = opened;
  waveFile_ = target;
  startConversion();
}

void Tmp3wav::startConversion() {
  // The paths are copied into the work, so a later change to the members cannot reach a running
  // conversion.
  const QString mp3 = audioFile_, wav = waveFile_;
  KamButton2->setEnabled(false);
  Trigger.Start([mp3, wav](qv::TMMTrigger::Control& control) { qv::DecodeMp3ToWav(mp3, wav, control); });
}

void Tmp3wav::TriggerStop(qv::TMMTrigger::Ending ending, const QString& error) {
  btnConvert->setEnabled(true);
  Gauge->setValue(0);
  if (ending == qv::TMMTrigger::Ending::Failed) {
    // The target was not touched: the user may choose again.
    KamButton1->setEnabled(true);
    qv::ShowToolError(error);
    return;
  }
  // Any other ending leaves the window open, with Convert enabled and Compile still off.
  if (ending == qv::TMMTrigger::Ending::Finished) accept();
}

void Tmp3wav::done(int result) {
  // The trigger is closed before OnClosing lets the main window stop its player.
  Trigger.Close();
  if (OnClosing) OnClosing();
  QDialog::done(result);
}
