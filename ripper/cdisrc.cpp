/*
 * Reads the ISRC code of every track on the main window's drive behind a small stay-on-top
 * progress window, whose Cancel stops the reading between tracks. The reading runs inside the
 * caller's call and pumps events after each track, so Cancel, Escape and the main window keep
 * responding. Meanwhile a BusyScope keeps the main window from changing the drive or the disc. A
 * close of the main window asked for during the reading is carried out only after the scope has
 * ended.
 */
#include "ripper/cdisrc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/widgets/windowkeys.h"
#include "platform/dialogs/plainlabel.h"
#include "ripper/cdmain.h"

TCDISRCDlg::TCDISRCDlg(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("CDISRCDlg"));
  setWindowTitle(QStringLiteral("Read ISRC-Codes"));
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setRange(0, 100);
  Gauge->setFormat(QStringLiteral("Reading..."));
  Gauge->setAccessibleName(QStringLiteral("ISRC Reading Progress"));
  Label1 = qv::PlainLabel(QString(), this, "Label1");
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnCancel, &QPushButton::clicked, this, &TCDISRCDlg::btnCancelClick);
  // Escape closes it as in any dialog, which stops the reading as Cancel does.
  qv::CloseOnEscape(this);
  auto* column = new QVBoxLayout(this);
  column->addWidget(Gauge);
  column->addWidget(Label1);
  column->addWidget(btnCancel, 0, Qt::AlignHCenter);
  resize(280, 110);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred(QPoint(), size());
    centred.moveCenter(screen->availableGeometry().center());
    setGeometry(centred);
  }
}

void TCDISRCDlg::closeEvent(QCloseEvent* event) {
  // Closing the window by any means stops the loop after the current track, just as Cancel does.
  Cancel = true;
  QWidget::closeEvent(event);
}

void ReadAllIsrcCodes(TCDMainForm& form) {
  if (form.Busy()) return;
  TCDISRCDlg dlg(&form);
  dlg.Gauge->setValue(0);
  dlg.Label1->setText(QStringLiteral("Reading Track 1"));
  dlg.show();
  dlg.raise();
  dlg.repaint();
  {
    // The drive and the disc stay as they are until the last code is read.
    const TCDMainForm::BusyScope busy(form, [&dlg] { dlg.Cancel = true; });
    const int count = form.CDReader->TrackCount();
    // Stops at the first of three limits: a cancel, the disc's last track, or the last slot of
    // ISRCCodes. Tracks count from 1, so slot i holds track i + 1.
    for (int i = 0; !dlg.Cancel && i < count && i < int(form.ISRCCodes.size()); ++i) {
      form.ISRCCodes[size_t(i)] = form.CDReader->ReadISRC(i + 1);
      // For 12 tracks, after the third: 3 * 100 / 12 = 25.
      dlg.Gauge->setValue((i + 1) * 100 / count);
      dlg.Label1->setText(QStringLiteral("Reading Track %1").arg(i + 2));
      if (form.OnIsrcRead) form.OnIsrcRead(dlg, i);
      // Lets Cancel, Escape and the main window's own events run between tracks; without it the
      // Cancel flag could never be set while the loop runs.
      QApplication::processEvents();
    }
  }
  dlg.hide();
  // Redraws the rows from the TOC already read, now with the new codes. A close that was refused
  // during the reading runs only now, after the scope above has ended.
  form.DisplayTOC(false);
  form.FinishPendingClose();
}
