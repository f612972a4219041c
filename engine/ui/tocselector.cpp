/*
 * Builds the TOC grabber dialog and runs its drive commands through work_: each button disables
 * the inputs with SetBusy, hands a copy of Drive to a worker lambda, and enables them again in the
 * completion lambda. A grab writes its outcome into shared cells that both lambdas hold, so the
 * worker's result is still there when GrabEnded reads it after the command ends.
 * DriveComboBoxChange resets the method, format and legacy choices and takes Drive from
 * ReaderList. showEvent runs it whenever the program itself shows the dialog, after the lists are
 * filled.
 */
#include "engine/ui/tocselector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <memory>

#include "engine/scsi/discovery.h"
#include "engine/scsi/mmc.h"
#include "engine/ui/formcontrols.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/dialogs.h"

namespace {

// Wraps one widget in a titled group box with a vertical layout; the box is parented to owner, so
// Qt deletes it with the dialog.
QGroupBox* group(QWidget* owner, const QString& title, QWidget* content) {
  auto* box = new QGroupBox(title, owner);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(content);
  return box;
}

}  // namespace

TTOCSelectorForm::TTOCSelectorForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TOCSelectorForm"));
  setWindowTitle(QStringLiteral("MP3 Quorvane-TOC Grabber"));
  DriveComboBox = new QComboBox(this);
  DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
  TOCMethodComboBox = new QComboBox(this);
  TOCMethodComboBox->setObjectName(QStringLiteral("TOCMethodComboBox"));
  // Index 0 is the full TOC and 1 the plain TOC. TOCMethodComboBoxChange, SetBusy and GrabBtnClick
  // all test these indices.
  TOCMethodComboBox->addItems({QStringLiteral("TOC Full"), QStringLiteral("TOC")});
  AddressReportingFormatComboBox = new QComboBox(this);
  AddressReportingFormatComboBox->setObjectName(QStringLiteral("AddressReportingFormatComboBox"));
  // Index 0 is MSF: GrabBtnClick passes msf as currentIndex() == 0, and the format is set back to
  // 0 whenever the full TOC is chosen.
  AddressReportingFormatComboBox->addItems({QStringLiteral("MSF"), QStringLiteral("LBA")});
  LegacySupportCheckBox = new QCheckBox(QStringLiteral("Enable Legacy Support"), this);
  LegacySupportCheckBox->setObjectName(QStringLiteral("LegacySupportCheckBox"));
  DebugCheckBox = new QCheckBox(QStringLiteral("Debug"), this);
  DebugCheckBox->setObjectName(QStringLiteral("DebugCheckBox"));
  DebugCheckBox->hide();
  EjectBtn = MakeFormButton(this, "EjectBtn", QStringLiteral("Eject Media"));
  LoadBtn = MakeFormButton(this, "LoadBtn", QStringLiteral("Load Media"));
  GrabBtn = MakeFormButton(this, "GrabBtn", QStringLiteral("Grab"));
  CancelBtn = MakeFormButton(this, "CancelBtn", QStringLiteral("Cancel"));

  // Each list stands alone in its group and is read by the group's title.
  qv::NameDropDown(DriveComboBox, QStringLiteral("Reading Device"));
  qv::NameDropDown(TOCMethodComboBox, QStringLiteral("TOC Method"));
  qv::NameDropDown(AddressReportingFormatComboBox, QStringLiteral("Address Reporting Format"));
  auto* grid = new QGridLayout;
  // The drive group spans both columns of row 0, and the method and format groups share row 1.
  grid->addWidget(group(this, QStringLiteral("Reading Device"), DriveComboBox), 0, 0, 1, 2);
  grid->addWidget(group(this, QStringLiteral("TOC Method"), TOCMethodComboBox), 1, 0);
  grid->addWidget(group(this, QStringLiteral("Address Reporting Format"), AddressReportingFormatComboBox), 1, 1);
  grid->addWidget(LegacySupportCheckBox, 2, 0, 1, 2);
  grid->addWidget(DebugCheckBox, 3, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(EjectBtn);
  buttons->addWidget(LoadBtn);
  buttons->addStretch();
  buttons->addWidget(GrabBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // The list is filled before the change handler is connected, so adding items cannot call
  // DriveComboBoxChange; showEvent calls it instead.
  for (int i = 0; i < ReaderList.Count(); ++i) DriveComboBox->addItem(ReaderList.Strings(i));
  if (DriveComboBox->count() > 0) DriveComboBox->setCurrentIndex(0);
  connect(DriveComboBox, &QComboBox::currentIndexChanged, this, &TTOCSelectorForm::DriveComboBoxChange);
  connect(TOCMethodComboBox, &QComboBox::currentIndexChanged, this, &TTOCSelectorForm::TOCMethodComboBoxChange);
  connect(EjectBtn, &QPushButton::clicked, this, &TTOCSelectorForm::EjectBtnClick);
  connect(LoadBtn, &QPushButton::clicked, this, &TTOCSelectorForm::LoadBtnClick);
  connect(GrabBtn, &QPushButton::clicked, this, &TTOCSelectorForm::GrabBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TTOCSelectorForm::CancelBtnClick);
}

TTOCSelectorForm::~TTOCSelectorForm() = default;

void TTOCSelectorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show, such as the window system restoring the dialog, keeps the user's choices;
  // only a show the program asks for resets them.
  if (event->spontaneous()) return;
  // With no reading device only the error box appears, and the fields stay as built. The click
  // handlers also return at once on an empty list.
  if (ReaderList.Count() == 0) {
    qv::MessageDlg(QStringLiteral("There are no detected ripping devices!"), qv::MsgType::Error, qv::mbOK);
    return;
  }
  DriveComboBoxChange();
}

// Resets the method to TOC Full, which also forces MSF and disables the format list, then unchecks
// legacy and copies the chosen drive's data into Drive. An index outside ReaderList, such as -1
// for an empty list, leaves Drive as it was.
void TTOCSelectorForm::DriveComboBoxChange() {
  TOCMethodComboBox->setCurrentIndex(0);
  TOCMethodComboBoxChange();
  AddressReportingFormatComboBox->setCurrentIndex(0);
  LegacySupportCheckBox->setChecked(false);
  const int index = DriveComboBox->currentIndex();
  if (index >= 0 && index < ReaderList.Count()) Drive = *ReaderList.Objects(index);
}

// The format list matters only for the plain TOC (index 1). For TOC Full it is reset to MSF and
// disabled.
void TTOCSelectorForm::TOCMethodComboBoxChange() {
  const bool toc = TOCMethodComboBox->currentIndex() == 1;
  if (!toc) AddressReportingFormatComboBox->setCurrentIndex(0);  // the full TOC is read as MSF
  AddressReportingFormatComboBox->setEnabled(toc);
}

// Enables or disables every input except Cancel, so Cancel stays usable during a command. The
// format list comes back only when the plain TOC is chosen, matching TOCMethodComboBoxChange.
void TTOCSelectorForm::SetBusy(bool busy) {
  for (QWidget* w : std::initializer_list<QWidget*>{DriveComboBox, TOCMethodComboBox, LegacySupportCheckBox, EjectBtn,
                                                    LoadBtn, GrabBtn})
    w->setEnabled(!busy);
  AddressReportingFormatComboBox->setEnabled(!busy && TOCMethodComboBox->currentIndex() == 1);
}

void TTOCSelectorForm::EjectBtnClick() {
  if (ReaderList.Count() == 0) return;
  SetBusy(true);
  // The drive is captured by value, so the worker never reads Drive while the GUI thread may
  // change it; the completion lambda enables the inputs again.
  work_.Run([drive = Drive] { StartStopUnit(drive.HostAdapter, drive.Target, QStringLiteral("Eject")); },
            [this] { SetBusy(false); });
}

void TTOCSelectorForm::LoadBtnClick() {
  if (ReaderList.Count() == 0) return;
  SetBusy(true);
  work_.Run([drive = Drive] { StartStopUnit(drive.HostAdapter, drive.Target, QStringLiteral("Load")); },
            [this] { SetBusy(false); });
}

void TTOCSelectorForm::GrabBtnClick() {
  // A click is ignored when there are no devices or a command is still running.
  if (ReaderList.Count() == 0 || work_.Busy()) return;
  const TTocMethod method = TOCMethodComboBox->currentIndex() == 0 ? TTocMethod::Full : TTocMethod::Toc;
  const bool msf = AddressReportingFormatComboBox->currentIndex() == 0;
  const bool legacy = LegacySupportCheckBox->isChecked();
  // FullToc tells the opener how to label the rows: by POINT for the full TOC, by track number
  // otherwise.
  FullToc = method == TTocMethod::Full;
  SetBusy(true);
  // The result code and the grab live in shared cells held by both lambdas. They outlive this call
  // and are handed whole to GrabEnded.
  auto failure = std::make_shared<TGrabFailure>(TGrabFailure::None);
  auto grab = std::make_shared<TTocGrab>();
  work_.Run(
      [drive = Drive, method, msf, legacy, cancelled = work_.CancelFlag(), failure, grab] {
        *failure = GrabTOC(drive, method, msf, legacy, cancelled, *grab);
      },
      [this, failure, grab] { GrabEnded(*failure, std::move(*grab)); });
}

// Runs after the grab: it enables the inputs, then hands the grab over unless it was cancelled. A
// drive refusal (NotReady, BadTOC, ReadTOC) still sets Grabbed and copies the rows before its
// message box. Only a clean grab closes the dialog with accept().
void TTOCSelectorForm::GrabEnded(TGrabFailure failure, TTocGrab grab) {
  SetBusy(false);
  // A grab given up hands over nothing, even one that ended before it saw the cancel.
  if (failure == TGrabFailure::Cancelled || work_.Cancelled()) return;
  Grabbed = true;
  DiscType = grab.DiscType;
  LeadOutLBA = grab.LeadOutLBA;
  SessionCount = grab.SessionCount;
  Tracks = std::move(grab.Tracks);
  if (failure == TGrabFailure::NotReady) {
    // An empty refusal text falls back to the general not-ready message.
    qv::MessageDlg(grab.Refusal.isEmpty() ? kNotReadyText : grab.Refusal, qv::MsgType::Error, qv::mbOK);
    return;
  }
  if (failure == TGrabFailure::BadTOC) {
    qv::MessageDlg(grab.Refusal, qv::MsgType::Error, qv::mbOK);
    return;
  }
  if (failure == TGrabFailure::ReadTOC) {
    qv::MessageDlg(kReadTOCFailedText, qv::MsgType::Error, qv::mbOK);
    return;
  }
  // Only TGrabFailure::None gets this far, and it closes the dialog as accepted.
  accept();
}

void TTOCSelectorForm::CancelBtnClick() { reject(); }

// Cancelling the work first sets the flag the grab checks. GrabEnded then hands nothing over, even
// for a grab that finished anyway.
void TTOCSelectorForm::reject() {
  work_.Cancel();
  QDialog::reject();
}
