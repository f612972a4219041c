/*
 * Shows an animated, application-modal progress window while a CDDB client exchange runs, and
 * aborts the client when that window closes. RunCddbExchange creates the window and publishes it
 * through the global CDDBProgress for the length of the call. It then shows the window and runs
 * the caller's exchange in the same call; the window's destructor clears the global again. The
 * gauge animation runs only while the window is visible, driven by Timer.
 */
#include "ripper/cddbpro.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "app/widgets/windowkeys.h"
#include "platform/cddb/cddb_client.h"
#include "platform/dialogs/plainlabel.h"

// Null whenever no progress window exists; set by RunCddbExchange and cleared by the destructor of
// the window it points to.
TCDDBProgress* CDDBProgress = nullptr;

TCDDBProgress::TCDDBProgress(qv::cddb::CddbClient& client, const QString& server, QWidget* owner)
    : QWidget(owner, Qt::Dialog), client_(client) {
  setObjectName(QStringLiteral("CDDBProgress"));
  setWindowTitle(QStringLiteral("Connecting to ") + server);
  // Closing must not delete the window: the unique_ptr in RunCddbExchange owns it, so a close only
  // hides it and aborts the client.
  setAttribute(Qt::WA_DeleteOnClose, false);
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setAccessibleName(QStringLiteral("CDDB Progress"));
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Gauge->setTextVisible(false);
  Gauge->setMaximumHeight(10);
  Label1 = qv::PlainLabel(QString(), this, "Label1");
  btnCancel = new QPushButton(QStringLiteral("&Abort"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
  // Escape closes it as in any dialog, which aborts the exchange as "&Abort" does.
  qv::CloseOnEscape(this);
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(50);
  connect(Timer, &QTimer::timeout, this, &TCDDBProgress::TimerTimer);
  auto* column = new QVBoxLayout(this);
  column->addWidget(Gauge);
  column->addWidget(Label1);
  column->addWidget(btnCancel, 0, Qt::AlignHCenter);
  resize(300, 110);
}

TCDDBProgress::~TCDDBProgress() {
  if (CDDBProgress == this) CDDBProgress = nullptr;
}

void TCDDBProgress::TimerTimer() {
  // Each 50 ms tick adds 5, and a full bar starts over: 95 becomes 100, then 100 resets to 0 and
  // becomes 5, so one sweep takes 20 ticks, about a second.
  if (Gauge->value() >= 100) Gauge->setValue(0);
  Gauge->setValue(Gauge->value() + 5);
}

void TCDDBProgress::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Timer->start();
}

void TCDDBProgress::hideEvent(QHideEvent* event) {
  Timer->stop();
  QWidget::hideEvent(event);
}

void TCDDBProgress::closeEvent(QCloseEvent* event) {
  // Any close, whether by Abort, Escape or the title bar, aborts the client's exchange before the
  // window hides.
  client_.Abort();
  QWidget::closeEvent(event);
}

bool RunCddbExchange(QWidget* owner, qv::cddb::CddbClient& client, const QString& server,
                     const std::function<bool()>& exchange) {
  // A window of its owner, so that it opens above it (the main window stays on top),
  // modal to the whole program: the other windows take no input while it is up, and
  // it alone stays usable.
  std::unique_ptr<TCDDBProgress> progress(new TCDDBProgress(client, server, owner));
  progress->setWindowModality(Qt::ApplicationModal);
  // Centred on the owner's frame: the move is the difference between the owner's centre and the
  // window's own centre.
  if (owner) progress->move(owner->frameGeometry().center() - progress->rect().center());
  CDDBProgress = progress.get();
  // The QPointer turns null if that window is destroyed during the exchange, and the guard below
  // then activates nothing.
  const QPointer<QWidget> active = QApplication::activeWindow();
  // Its destructor runs on every way out of this function, after exchange() has returned or
  // thrown.
  struct Reactivate {
    const QPointer<QWidget>& active;
    ~Reactivate() {
      if (active) active->activateWindow();
    }
  } reactivate{active};
  progress->show();
  progress->raise();
  progress->repaint();
  return exchange();
}
