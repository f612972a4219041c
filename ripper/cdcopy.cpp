#include "ripper/cdcopy.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dialogs/dialogs.h"
#include "platform/paths/apptitle.h"
#include "ripper/cdmain.h"
#include "ripper/wavecopy.h"
#include "platform/dialogs/plainlabel.h"

TCopyDlg* CopyDlg = nullptr;

namespace {

int64_t NowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
  QLabel* l = qv::PlainLabel(QString(), parent, name);
  l->setMinimumWidth(80);
  return l;
}

}  // namespace

QString CopyTimeText(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
  if (h == 0) return QString::asprintf("%d:%2.2d.%3.3d", int(m), int(s), int(f));
  return QString::asprintf("%d:%2.2d:%2.2d.%3.3d", int(h), int(m), int(s), int(f));
}

QString NumberedWavName(const QString& baseFileName, int index) {
  QString stem = baseFileName;
  // Only the file's own extension goes, never a dot in a folder's name.
  const QString suffix = QFileInfo(baseFileName).suffix();
  if (!suffix.isEmpty()) stem.chop(suffix.size() + 1);
  return stem + QString::asprintf("%.2d.wav", index + 1);
}

TCopyDlg::TCopyDlg(TCDMainForm& form) : QDialog(&form), form_(form) {
  setObjectName(QStringLiteral("CopyDlg"));
  CopyDlg = this;
  setWindowTitle(QStringLiteral("Copying Data"));
  auto* grid = new QGridLayout;
  Meter1 = new QProgressBar(this);
  Meter1->setObjectName(QStringLiteral("Meter1"));
  Meter2 = new QProgressBar(this);
  Meter2->setObjectName(QStringLiteral("Meter2"));
  lblPercent1 = ValueLabel(this, "lblPercent1");
  lblSpeed1 = ValueLabel(this, "lblSpeed1");
  lblTime1 = ValueLabel(this, "lblTime1");
  lblRemaining1 = ValueLabel(this, "lblRemaining1");
  lblPercent2 = ValueLabel(this, "lblPercent2");
  lblSpeed2 = ValueLabel(this, "lblSpeed2");
  lblTime2 = ValueLabel(this, "lblTime2");
  lblRemaining2 = ValueLabel(this, "lblRemaining2");
  const QString captions[] = {QStringLiteral("actual done"), QStringLiteral("totally done")};
  QProgressBar* meters[] = {Meter1, Meter2};
  QLabel* values[2][4] = {{lblPercent1, lblSpeed1, lblTime1, lblRemaining1},
                          {lblPercent2, lblSpeed2, lblTime2, lblRemaining2}};
  for (int r = 0; r < 2; ++r) {
    QLabel* caption = qv::PlainLabel(captions[r], this);
    // The gauge is read by its caption.
    caption->setBuddy(meters[r]);
    grid->addWidget(caption, r * 2, 0);
    grid->addWidget(meters[r], r * 2, 1, 1, 4);
    grid->addWidget(values[r][0], r * 2 + 1, 1);
    grid->addWidget(qv::PlainLabel(QStringLiteral("speed"), this), r * 2 + 1, 2);
    grid->addWidget(values[r][1], r * 2 + 1, 3);
    auto* times = new QHBoxLayout;
    times->addWidget(qv::PlainLabel(QStringLiteral("time"), this));
    times->addWidget(values[r][2]);
    times->addWidget(qv::PlainLabel(QStringLiteral("remaining:"), this));
    times->addWidget(values[r][3]);
    grid->addLayout(times, r * 2 + 1, 4);
  }
  Messages = new QPlainTextEdit(this);
  Messages->setObjectName(QStringLiteral("Messages"));
  Messages->setReadOnly(true);
  btnAbort = new QPushButton(QStringLiteral("Cancel"), this);
  btnAbort->setObjectName(QStringLiteral("btnAbort"));
  connect(btnAbort, &QPushButton::clicked, this, &TCopyDlg::btnAbortClick);
  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  QLabel* messagesCaption = qv::PlainLabel(QStringLiteral("status messages"), this);
  messagesCaption->setBuddy(Messages);
  column->addWidget(messagesCaption);
  column->addWidget(Messages);
  column->addWidget(btnAbort, 0, Qt::AlignRight);

  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setTimerType(Qt::PreciseTimer);
  Timer->setInterval(70);
  connect(Timer, &QTimer::timeout, this, &TCopyDlg::TimerTimer);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(100);
  connect(Timer2, &QTimer::timeout, this, &TCopyDlg::Timer2Timer);
}

TCopyDlg::~TCopyDlg() {
  // The chain never outlives the window; its last events reach no one.
  if (CopyDlg == this) CopyDlg = nullptr;
  form_.WaveCopy->Close();
}

void TCopyDlg::Log(const QString& line) { Messages->appendPlainText(line); }

bool TCopyDlg::IsAudioRow(int row) const {
  return row >= 0 && row < form_.CDReader->TrackCount() && form_.CDReader->Entry(row).type() == 1;
}

bool TCopyDlg::IsSelectedAudioRow(int row) const {
  return row >= 0 && row < form_.TrackListBox->count() && form_.TrackListBox->item(row)->isSelected() &&
         IsAudioRow(row);
}

int32_t TCopyDlg::TrackLength(int row) const {
  return row >= 0 && row < form_.CDReader->TrackCount() ? form_.CDReader->Entry(row).length : 0;
}

void TCopyDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TCopyDlg::FormShow() {
  Messages->clear();
  btnAbort->setText(QStringLiteral("Cancel"));
  UserAbort = CopyError = false;
  TotalTime = 0;
  CurrentTrack = -1;
  int64_t total = 0;
  for (int row = 0; row < form_.TrackListBox->count(); ++row) {
    if (!IsSelectedAudioRow(row)) continue;
    total += TrackLength(row);
    if (CurrentTrack < 0) CurrentTrack = row;
  }
  if (CurrentTrack < 0) {
    CurrentTrack = std::max(form_.TrackListBox->currentRow(), 0);
    total = TrackLength(CurrentTrack);
  }
  Meter2->setRange(0, int(std::max<int64_t>(total, 1)));
  Meter2->setValue(0);
  Timer2->start();
}

void TCopyDlg::Timer2Timer() {
  Timer2->stop();
  StartFirstTrack();
}

void TCopyDlg::StartFirstTrack() { StartTrack(CurrentTrack); }

void TCopyDlg::StartTrack(int index) {
  TWaveCopy& chain = *form_.WaveCopy;
  const int32_t length = TrackLength(index);
  chain.SetDrive(form_.CDReader->Drive());
  chain.SetCopyRange(index < form_.CDReader->TrackCount() ? form_.CDReader->Entry(index).start : 0, length);
  chain.OutputFormat = form_.ConverterFormat;
  Meter1->setRange(0, std::max(length, 1));
  Meter1->setValue(0);
  CurrentTrack = index;
  const QString name = NumberedWavName(BaseFileName, index);
  // A file that is there already is the user's: replaced only when confirmed, and only
  // once the new one is complete (the writer works under a temporary name), so a copy
  // that fails leaves it as it was.
  if (QFileInfo::exists(name)) {
    if (qv::MessageDlg(QStringLiteral("The file %1 exists already. Do you want to replace it?").arg(name),
                       qv::MsgType::Confirmation, qv::mbYesNo) != qv::MsgResult::Yes) {
      Log(QString::asprintf("Track %02d skipped: ", index + 1) + name + QStringLiteral(" is kept."));
      Meter2->setValue(std::min(Meter2->maximum(), Meter2->value() + length));
      Advance();
      return;
    }
  }
  chain.FileName = name;
  try {
    chain.Start();
  } catch (const EWaveCopyError& e) {
    chain.Close();
    Log(QStringLiteral("There where Errors, copy not completed."));
    btnAbort->setText(QStringLiteral("Close"));
    qv::MessageBox(e.message(), qv::ApplicationTitle::get(), qv::MsgType::Error);
    return;
  }
  Log(QString::asprintf("Copying Track %02d", index + 1));
}

int TCopyDlg::NextSelectedTrack() const {
  for (int row = CurrentTrack + 1; row < form_.TrackListBox->count(); ++row)
    if (IsSelectedAudioRow(row)) return row;
  return CurrentTrack;
}

void TCopyDlg::CopyStarted() {
  StartTime = NowMs();
  LastLap = 0;
  Timer->start();
}

void TCopyDlg::TimerTimer() { UpdateStatistics(); }

void TCopyDlg::ShowStatistics(int64_t done, int64_t length, int64_t elapsed, QLabel* percent, QLabel* speed,
                              QLabel* time, QLabel* remaining) {
  // Nothing copied yet, or no time passed yet, tells nothing about speed or what is left.
  percent->setText(QString::asprintf("%.1f %%", length > 0 ? double(done) * 100 / double(length) : 0.0));
  speed->setText(QString::asprintf(
      "%.1f X", elapsed > 0 ? double(done) * 2352 / (double(elapsed) / 1000) / 176400 : 0.0));
  time->setText(CopyTimeText(elapsed));
  remaining->setText(CopyTimeText(done > 0 ? elapsed * length / done - elapsed : 0));
}

void TCopyDlg::UpdateStatistics() {
  const TWaveCopy& chain = *form_.WaveCopy;
  const int32_t elapsed = int32_t(NowMs() - StartTime);
  TotalTime += elapsed - LastLap;
  LastLap = elapsed;
  const int32_t done = chain.CopyPosition() - chain.CopyStart();
  Meter2->setValue(std::min(Meter2->maximum(), Meter2->value() + done - Meter1->value()));
  Meter1->setValue(std::min(Meter1->maximum(), done));
  ShowStatistics(done, chain.CopyLength(), elapsed, lblPercent1, lblSpeed1, lblTime1, lblRemaining1);
  ShowStatistics(Meter2->value(), Meter2->maximum(), TotalTime, lblPercent2, lblSpeed2, lblTime2, lblRemaining2);
}

void TCopyDlg::CopyStopped() {
  Timer->stop();
  if (CopyError) return;
  UpdateStatistics();
  Meter1->setValue(Meter1->maximum());
  lblPercent1->setText(QStringLiteral("100.0 %"));
  lblRemaining1->setText(CopyTimeText(0));
}

void TCopyDlg::Failed() {
  Log(QStringLiteral("There where Errors, copy not completed."));
  btnAbort->setText(QStringLiteral("Close"));
  CopyError = false;
}

void TCopyDlg::Completed() {
  Log(QStringLiteral("Copy completed without any errors."));
  btnAbort->setText(QStringLiteral("Close"));
  Meter2->setValue(Meter2->maximum());
  lblPercent2->setText(QStringLiteral("100.0 %"));
  lblRemaining2->setText(CopyTimeText(0));
}

void TCopyDlg::Advance() {
  const int next = NextSelectedTrack();
  if (next == CurrentTrack) Completed();
  else StartTrack(next);
}

void TCopyDlg::TriggerStop() {
  CopyStopped();
  TWaveCopy& chain = *form_.WaveCopy;
  if (CopyError) {
    if (!form_.WaveCopy->LastError().isEmpty()) Log(form_.WaveCopy->LastError());
    Failed();
    chain.Close();
  } else if (UserAbort) {
    Meter2->setValue(Meter2->maximum());
    lblPercent2->setText(QStringLiteral("100.0 %"));
    lblRemaining2->setText(CopyTimeText(0));
    Log(QStringLiteral("Copyprocess terminated by user!"));
    chain.Close();
    qv::MessageDlg(QStringLiteral("Copyprocess terminated by user!"), qv::MsgType::Information, qv::mbOK);
    close();
  } else {
    chain.Close();
    Advance();
  }
}

void TCopyDlg::TriggerClose() {
  if (CopyError) Failed();
}

void TCopyDlg::TriggerError() { CopyError = true; }

void TCopyDlg::WaveFileClose() {
  if (!form_.WaveCopy->Started()) return;
  Log(QStringLiteral("Can't write to file, disk full ?"));
  CopyError = true;
  form_.WaveCopy->Stop();
}

void TCopyDlg::btnAbortClick() {
  if (!AbortInsteadOfClose()) close();
}

bool TCopyDlg::AbortInsteadOfClose() {
  TWaveCopy& chain = *form_.WaveCopy;
  if (!chain.IsOpen()) return false;
  UserAbort = true;
  if (chain.Started()) chain.Stop();
  else chain.Close();
  return true;
}

void TCopyDlg::closeEvent(QCloseEvent* event) {
  if (AbortInsteadOfClose()) event->ignore();
  else QDialog::closeEvent(event);
}

void TCopyDlg::reject() {
  if (!AbortInsteadOfClose()) QDialog::reject();
}

void CopyTracks(TCDMainForm& form) {
  const int current = form.TrackListBox->currentRow();
  if (current < 0) return;
  bool audio = false;
  for (int row = 0; row < form.TrackListBox->count() && !audio; ++row)
    audio = form.TrackListBox->item(row)->isSelected() && row < form.CDReader->TrackCount() &&
            form.CDReader->Entry(row).type() == 1;
  if (!audio) {
    qv::MessageDlg(QStringLiteral("No Audio Track selected !"), qv::MsgType::Information, qv::mbOK);
    return;
  }
  const QString chosen = form.ChooseWavFile ? form.ChooseWavFile(QStringLiteral("Track")) : QString();
  if (chosen.isEmpty()) return;
  form.Timer1->stop();
  {
    TCopyDlg dlg(form);
    dlg.BaseFileName = chosen;
    dlg.exec();
  }
  form.Timer1->start();
}
