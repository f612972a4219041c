/*
 * Scan window for one MPEG file. A scan reads the frame headers and predicts the decoded size. A
 * decode pulls the whole file through the trigger and counts its bytes; while it runs, a 100 ms
 * timer copies the trigger's count and progress into the labels and every button is off.
 * TriggerStop then shows the final count, its ninth as "Digital Clean:", and the elapsed time. The
 * file starts as the given path and can be changed through "File...".
 */
#include "app/mp3toolswin/mpegscaner.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include "app/mp3tools/mpegscan.h"
#include "platform/audio/mpegfile.h"
#include "platform/dialogs/plainlabel.h"

namespace {

QLabel* DetailLine(QWidget* parent, const char* caption, const char* name, int y) {
  QLabel* label = qv::PlainLabel(QString::fromLatin1(caption), parent);
  // The caption as wide as its text needs; the value keeps its right edge.
  const int captionWidth = std::max(80, label->sizeHint().width());
  label->setGeometry(8, y, captionWidth, 16);
  QLabel* value = qv::PlainLabel(QStringLiteral("0"), parent, name);
  value->setGeometry(8 + captionWidth + 4, y, 242 - (8 + captionWidth + 4), 16);
  return value;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name, int x, int y, int w) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(x, y, w, 25);
  return b;
}

}  // namespace

TMP3S::TMP3S(const QString& path, QWidget* parent) : QDialog(parent), path_(path) {
  setObjectName(QStringLiteral("MP3S"));
  setWindowTitle(QStringLiteral("Palvex  MP3 ENV"));
  setFixedSize(274, 171);
  label6 = qv::PlainLabel(QString(), this, "label6");
  label6->setGeometry(8, 4, 258, 16);
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setAccessibleName(QStringLiteral("Scan Progress"));
  Gauge->setGeometry(8, 22, 258, 14);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  auto* details = new QGroupBox(QStringLiteral("Details"), this);
  details->setGeometry(8, 40, 258, 96);
  lblScan = DetailLine(details, "Scanned:", "lblScan", 18);
  lblDecoded = DetailLine(details, "Decoded:", "lblDecoded", 36);
  lblTime = DetailLine(details, "Time:", "lblTime", 54);
  Label5 = DetailLine(details, "Digital Clean:", "Label5", 72);
  KamButton1 = Button(this, QStringLiteral("Process>>"), "KamButton1", 166, 140, 100);
  // At y 180 these three buttons lie below the window's fixed 171-pixel height.
  btnFile = Button(this, QStringLiteral("File..."), "btnFile", 8, 180, 80);
  btnScan = Button(this, QStringLiteral("Scan..."), "btnScan", 96, 180, 80);
  btnDecode = Button(this, QStringLiteral("Decode..."), "btnDecode", 184, 180, 80);
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(100);
  OpenDialog = qv::OpenFileDialog(this, QString(), QStringLiteral("MP3 Files (*.mp3)"));

  connect(KamButton1, &QPushButton::clicked, this, &TMP3S::KamButton1Click);
  // "Decode..." and "Process>>" start the same decode.
  connect(btnDecode, &QPushButton::clicked, this, &TMP3S::KamButton1Click);
  connect(btnFile, &QPushButton::clicked, this, &TMP3S::btnFileClick);
  connect(btnScan, &QPushButton::clicked, this, &TMP3S::btnScanClick);
  connect(Timer, &QTimer::timeout, this, &TMP3S::TimerTimer);
  connect(&Trigger, &qv::TMMTrigger::OnStart, this, [this] {
    // The clock and the polling start only once the trigger reports its start, so Time measures
    // the decode itself.
    started_.start();
    Timer->start();
    setButtons(false);
  });
  connect(&Trigger, &qv::TMMTrigger::OnStop, this, &TMP3S::TriggerStop);
}

TMP3S::~TMP3S() { Trigger.Close(); }

void TMP3S::showEvent(QShowEvent* event) {
  // Only the first show sets the file and the label; later shows keep a file chosen through
  // "File...".
  if (!shown_) {
    shown_ = true;
    mpegFile_ = path_;
    // A path has no bound on its length: the middle gives way, the whole stands in the tip.
    const QString text = QStringLiteral("File Name: ") + path_;
    label6->setText(label6->fontMetrics().elidedText(text, Qt::ElideMiddle, label6->width()));
    label6->setToolTip(Qt::convertFromPlainText(text));
  }
  QDialog::showEvent(event);
}

void TMP3S::setButtons(bool enabled) {
  btnFile->setEnabled(enabled);
  btnScan->setEnabled(enabled);
  btnDecode->setEnabled(enabled);
  KamButton1->setEnabled(enabled);
}

void TMP3S::KamButton1Click() {
  // A click during a running decode, or with no file chosen, starts nothing.
  if (Trigger.Running() || mpegFile_.isEmpty()) return;
  startDecode();
}

void TMP3S::startDecode() {
  // The path is copied into the work, so a later "File..." choice does not reach the running
  // decode.
  const QString file = mpegFile_;
  Trigger.Start([file](qv::TMMTrigger::Control& control) { qv::DecodeWithoutOutput(file, control); });
}

void TMP3S::TimerTimer() {
  lblDecoded->setText(QString::number(Trigger.Count()));
  Gauge->setValue(Trigger.Progress());
}

void TMP3S::TriggerStop(qv::TMMTrigger::Ending ending, const QString& error) {
  lblTime->setText(qv::MMTimeText(started_.elapsed()));
  Timer->stop();
  setButtons(true);
  // The count is read once more here because the last timer tick can be up to 100 ms old.
  const int64_t decoded = Trigger.Count();
  lblDecoded->setText(QString::number(decoded));
  // For example, 4,608,000 decoded bytes show as 512,000.
  Label5->setText(QString::number(qv::DigitalClean(decoded)));
  Gauge->setValue(0);
  if (ending == qv::TMMTrigger::Ending::Failed) qv::ShowToolError(error);
}

void TMP3S::btnFileClick() {
  const QString file = OpenDialog ? OpenDialog(QString()) : QString();
  if (file.isEmpty()) return;
  mpegFile_ = file;
  // Scan and Decode are enabled for the new file, and the previous figures are reset to 0.
  btnScan->setEnabled(true);
  btnDecode->setEnabled(true);
  lblScan->setText(QStringLiteral("0"));
  lblDecoded->setText(QStringLiteral("0"));
}

void TMP3S::btnScanClick() {
  if (Trigger.Running()) return;
  setButtons(false);
  // A frame scan reads only the headers: it is done before the window would repaint.
  TMPEGFile file;
  const bool ok = file.SetFileName(mpegFile_);
  Gauge->setValue(0);
  setButtons(true);
  // On failure the labels keep their previous figures.
  if (!ok) {
    qv::ShowToolError(file.LastError());
    return;
  }
  // An MPEG-1 stereo file of 1000 frames shows 4,608,000 scanned and 512,000 clean.
  const int64_t scanned = qv::ScannedBytes(file);
  lblScan->setText(QString::number(scanned));
  Label5->setText(QString::number(qv::DigitalClean(scanned)));
}

void TMP3S::done(int result) {
  // The decode ends together with the window, however the window closes.
  Trigger.Close();
  Timer->stop();
  QDialog::done(result);
}
