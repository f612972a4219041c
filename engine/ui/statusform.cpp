#include "engine/ui/statusform.h"

#include "engine/ui/discpicture.h"
#include "engine/ui/hostedwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/desktop/screensaver.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/paths/apptitle.h"

TStatusForm* StatusForm = nullptr;

TStatusForm& ProgramJobWindow(std::unique_ptr<TStatusForm>& own) {
  if (!StatusForm) {
    own = std::make_unique<TStatusForm>();
    StatusForm = own.get();
  }
  return *StatusForm;
}

namespace {

const QString kWindowTitle = QStringLiteral("Kestrava Digital CD Mastering");

// The engine's state under the picture: OK while a job runs and after it is done.
QString EngineStatusText(qv::JobOutcome outcome) {
  switch (outcome) {
    case qv::JobOutcome::Cancelled:
      return QStringLiteral("Engine-Status-Cancelled-1,90^");
    case qv::JobOutcome::Failed:
      return QStringLiteral("Engine-Status-Failed-1,90^");
    case qv::JobOutcome::Done:
      break;
  }
  return QStringLiteral("Engine-Status-OK-1,90^");
}
// Often enough for the bars to move smoothly, rarely enough to cost nothing.
constexpr int kFlushIntervalMs = 100;

QLabel* makeLabel(QWidget* owner, const char* name, const QString& text) { return qv::PlainLabel(text, owner, name); }

QProgressBar* makeBar(QWidget* owner, const char* name) {
  auto* bar = new QProgressBar(owner);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setFixedHeight(12);
  return bar;
}

QPushButton* makeButton(QWidget* owner, const char* name, const QString& text) {
  auto* button = new QPushButton(text, owner);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TStatusForm::TStatusForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("StatusForm"));
  setWindowTitle(kWindowTitle);
  setFixedSize(486, 234);
  // Nothing else of the program may be used while a job runs.
  setWindowModality(Qt::ApplicationModal);
  flushTimer_ = new QTimer(this);
  flushTimer_->setInterval(kFlushIntervalMs);
  connect(flushTimer_, &QTimer::timeout, this, &TStatusForm::FlushReports);

  Operation = makeLabel(this, "Operation", QStringLiteral("[Operation]"));
  Operation->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TrackProgress = makeLabel(this, "TrackProgress", QStringLiteral("Track Progress"));
  TotalProgress = makeLabel(this, "TotalProgress", QStringLiteral("Total Progress"));
  WriteCacheText = makeLabel(this, "WriteCacheText", QStringLiteral("Write Cache"));
  trackprogressbar = makeBar(this, "trackprogressbar");
  totalprogressbar = makeBar(this, "totalprogressbar");
  bufferprogressbar = makeBar(this, "bufferprogressbar");
  // Each bar is read by the caption above it, which a job may change.
  TrackProgress->setBuddy(trackprogressbar);
  TotalProgress->setBuddy(totalprogressbar);
  WriteCacheText->setBuddy(bufferprogressbar);

  debug = new QPlainTextEdit(this);
  debug->setObjectName(QStringLiteral("debug"));
  debug->setAccessibleName(QStringLiteral("Job Log"));
  debug->setReadOnly(true);
  debug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette memo = debug->palette();
  memo.setColor(QPalette::Base, QColor(0xE8, 0xE8, 0xE8));
  debug->setPalette(memo);

  CopyBtn = makeButton(this, "CopyBtn", QStringLiteral("Copy to Clipboard"));
  CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));
  OKButton = makeButton(this, "OKButton", QStringLiteral("OK"));
  // The window's default button once the job is over: Return on it presses it.
  OKButton->setAutoDefault(true);
  OKButton->hide();

  Image1 = makeLabel(this, "Image1", QString());
  Image1->setPixmap(DiscPicture(64));
  Image1->setAlignment(Qt::AlignCenter);
  Label1 = makeLabel(this, "Label1", EngineStatusText(qv::JobOutcome::Done));
  QFont small = Label1->font();
  small.setPointSizeF(small.pointSizeF() * 0.75);
  Label1->setFont(small);
  Label1->setAlignment(Qt::AlignCenter);

  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(Image1);
  left->addWidget(Label1);
  left->addStretch(1);
  left->addWidget(CopyBtn);
  left->addWidget(CancelBtn);
  left->addWidget(OKButton);  // in Cancel's place: only one of them is shown

  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(Operation);
  right->addWidget(TrackProgress);
  right->addWidget(trackprogressbar);
  right->addWidget(TotalProgress);
  right->addWidget(totalprogressbar);
  right->addWidget(WriteCacheText);
  right->addWidget(bufferprogressbar);
  right->addSpacing(4);
  right->addWidget(debug, 1);

  auto* main = new QHBoxLayout(this);
  main->setContentsMargins(10, 10, 10, 10);
  main->setSpacing(10);
  main->addLayout(left);
  main->addLayout(right, 1);

  connect(CancelBtn, &QPushButton::clicked, this, &TStatusForm::CancelBtnClick);
  connect(OKButton, &QPushButton::clicked, this, &TStatusForm::OKButtonClick);
  connect(CopyBtn, &QPushButton::clicked, this, &TStatusForm::CopyBtnClick);

  HideCacheGauge.Clear();
}

TStatusForm::~TStatusForm() {
  // The program may end while a job's window is up.
  if (isVisible()) qv::ScreenSaverControl::Instance().Release();
  if (StatusForm == this) StatusForm = nullptr;
}

bool TStatusForm::OnOwnThread() const { return QThread::currentThread() == thread(); }

void TStatusForm::Synchronize(const std::function<void()>& step) {
  if (OnOwnThread()) {
    step();
    return;
  }
  // The steps only queue reports, so a worker runs them itself.
  std::lock_guard guard(stepLock_);
  step();
}

void TStatusForm::FlushReports() {
  const qv::JobReportBatch batch = reports_.Take();
  if (batch.Empty()) return;
  for (const QString& line : batch.Lines) debug->appendPlainText(line);
  QProgressBar* bars[] = {trackprogressbar, totalprogressbar, bufferprogressbar};
  for (size_t i = 0; i < batch.Bars.size(); ++i)
    if (batch.Bars[i]) bars[i]->setValue(*batch.Bars[i]);
  QLabel* captions[] = {Operation, TrackProgress, TotalProgress};
  for (size_t i = 0; i < batch.Captions.size(); ++i)
    if (batch.Captions[i]) captions[i]->setText(*batch.Captions[i]);
  // A job that has ended shows no progress in the title, whatever a worker left queued.
  if (batch.Title && !ended_) {
    // Where the desktop shows the program: this window and the one it stands in for.
    qv::ApplicationTitle::set(*batch.Title);
    setWindowTitle(*batch.Title);
    if (HiddenForm) HiddenForm->setWindowTitle(*batch.Title);
  }
}

void TStatusForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window restored from the task bar gets a spontaneous show; only a Show starts a job.
  if (!event->spontaneous()) FormShow();
}

void TStatusForm::FormShow() {
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  if (HiddenForm) {
    qv::HideForJob(HiddenForm);
    hiddenFormTitle_ = HiddenForm->windowTitle();
  }
  if (HideCacheGauge.IsSet()) {
    WriteCacheText->hide();
    bufferprogressbar->hide();
  }
  // A screen saver or the power manager behind it must not interrupt the job; the
  // desktop's own setting is left as it is, only held off until the job's end.
  qv::ScreenSaverControl::Instance().Inhibit(QStringLiteral("Recording a CD"));
  ClearRunFlags();
  CancelBtn->setEnabled(true);
  CancelBtn->show();
  OKButton->hide();
  CopyBtn->setEnabled(false);
  SavedTitle = qv::ApplicationTitle::get();
  ended_ = false;
  Label1->setText(EngineStatusText(qv::JobOutcome::Done));
  TrackProgress->setText(QStringLiteral("Track Progress"));
  trackprogressbar->setValue(0);
  totalprogressbar->setValue(0);
  bufferprogressbar->setValue(0);
  // Anything a worker of an earlier job left behind belongs to no one now.
  reports_.Clear();
  debug->clear();
  flushTimer_->start();
}

void TStatusForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

bool TStatusForm::FormCloseQuery() const { return CanClose.IsSet(); }

void TStatusForm::RestoreTitles() {
  qv::ApplicationTitle::set(SavedTitle);
  setWindowTitle(kWindowTitle);
  if (HiddenForm && !hiddenFormTitle_.isNull()) HiddenForm->setWindowTitle(hiddenFormTitle_);
}

void TStatusForm::FormClose() {
  FlushReports();
  flushTimer_->stop();
  RestoreTitles();
  qv::ScreenSaverControl::Instance().Release();
  hiddenFormTitle_ = QString();
  WriteCacheText->show();
  bufferprogressbar->show();
  HideCacheGauge.Clear();
  if (HiddenForm) qv::ShowAfterJob(HiddenForm);
}

void TStatusForm::CancelBtnClick() {
  if (qv::MessageDlg(QStringLiteral("Are you sure you want to cancel?"), qv::MsgType::Confirmation, qv::mbYesNo) !=
      qv::MsgResult::Yes)
    return;
  Cancelled.Set();
  CancelBtn->setEnabled(false);
}

void TStatusForm::OKButtonClick() {
  OKButton->hide();
  CancelBtn->show();
  close();
}

void TStatusForm::CopyBtnClick() {
  debug->selectAll();
  debug->copy();
}

// Every report is queued; the GUI thread's own come out at once, behind whatever the
// workers queued before them.
void TStatusForm::ShowLogLine(const QString& line) {
  reports_.AddLine(line);
  if (OnOwnThread()) FlushReports();
}

void TStatusForm::ShowProgress(qv::JobBar bar, int percent) {
  reports_.SetBar(bar, percent);
  if (OnOwnThread()) FlushReports();
}

void TStatusForm::ShowCaption(qv::JobCaption caption, const QString& text) {
  reports_.SetCaption(caption, text);
  if (OnOwnThread()) FlushReports();
}

void TStatusForm::ShowApplicationTitle(const QString& title) {
  reports_.SetTitle(title);
  if (OnOwnThread()) FlushReports();
}

void TStatusForm::ShowCloseAllowed(qv::JobOutcome outcome) {
  FlushReports();
  Label1->setText(EngineStatusText(outcome));
  // The title showed the job's progress; whichever way the job ended (done, failed,
  // cancelled) it is over, and a "Burn [6%]" left standing would say it still runs.
  ended_ = true;
  RestoreTitles();
  qv::ScreenSaverControl::Instance().Release();
  CancelBtn->hide();
  OKButton->show();
  CopyBtn->setEnabled(true);
  // The user's next step is OK: it takes the keyboard, and Tab meets the buttons in the
  // order they stand, "Copy to Clipboard" above it first.
  QWidget::setTabOrder(CopyBtn, OKButton);
  OKButton->setFocus(Qt::OtherFocusReason);
}

void TStatusForm::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (plain && enter && OKButton->isVisible() && OKButton->isEnabled()) {
    OKButton->click();
    return;
  }
  // Escape is the button that stands: OK once the job has ended, Cancel (which asks
  // first) while it runs.
  if (plain && event->key() == Qt::Key_Escape) {
    for (QPushButton* button : {OKButton, CancelBtn})
      if (button->isVisible() && button->isEnabled()) {
        button->click();
        break;
      }
    return;
  }
  QWidget::keyPressEvent(event);
}
