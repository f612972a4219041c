#include "engine/ui/drivechooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "engine/scsi/discovery.h"
#include "engine/ui/recorderchoice.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/dialogs/accessiblenames.h"

namespace {

template <typename T>
T* named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TDriveChooserForm::TDriveChooserForm(qv::JobStatus& status, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      status_(status) {
  setObjectName(QStringLiteral("DriveChooserForm"));
  setWindowTitle(QStringLiteral("Drive Selector"));

  RecordingDeviceLabel = qv::PlainLabel(QStringLiteral("Recording Device"), this, "RecordingDeviceLabel");
  RecordersComboBox = named(new QComboBox(this), "RecordersComboBox");
  RecordersComboBox->setMinimumWidth(320);
  WritingSpeedLabel = qv::PlainLabel(QStringLiteral("Writing Speed"), this, "WritingSpeedLabel");
  SpeedComboBox = named(new QComboBox(this), "SpeedComboBox");
  // Each list is read by the caption beside it.
  RecordingDeviceLabel->setBuddy(RecordersComboBox);
  WritingSpeedLabel->setBuddy(SpeedComboBox);
  qv::NameDropDown(RecordersComboBox);
  qv::NameDropDown(SpeedComboBox);

  OptionsGroup = named(new QGroupBox(QStringLiteral("Options"), this), "OptionsGroup");
  TestBurnCheckBox = named(new QCheckBox(QStringLiteral("Test Burn"), OptionsGroup), "TestBurnCheckBox");
  TestBurnCheckBox->setChecked(true);
  EjectCDCheckBox = named(new QCheckBox(QStringLiteral("Eject CD when done"), OptionsGroup), "EjectCDCheckBox");
  EjectCDCheckBox->setChecked(true);
  DebugCheckBox = named(new QCheckBox(QStringLiteral("Output to ISO file only"), OptionsGroup), "DebugCheckBox");
  Write12 = named(new QCheckBox(QStringLiteral("Legacy TAO Mode"), OptionsGroup), "Write12");
  auto* options = new QGridLayout(OptionsGroup);
  options->addWidget(TestBurnCheckBox, 0, 0);
  options->addWidget(EjectCDCheckBox, 0, 1);
  options->addWidget(DebugCheckBox, 1, 0);
  options->addWidget(Write12, 1, 1);

  OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
  OKButton->setDefault(true);
  CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);

  auto* main = new QVBoxLayout(this);
  main->addWidget(RecordingDeviceLabel);
  main->addWidget(RecordersComboBox);
  main->addWidget(WritingSpeedLabel);
  main->addWidget(SpeedComboBox);
  main->addWidget(OptionsGroup);
  main->addLayout(buttons);
  main->setSizeConstraint(QLayout::SetFixedSize);

  connect(RecordersComboBox, &QComboBox::activated, this, [this] { RecordersComboBoxChange(); });
  connect(EjectCDCheckBox, &QCheckBox::clicked, this, [this] { EjectCDCheckBoxClick(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

  // FormCreate.
  if (RecorderList.Count() > 0) {
    RecordersComboBox->addItems(RecorderList.StringList());
    RecordersComboBox->setCurrentIndex(0);
  }
}

TDriveChooserForm::~TDriveChooserForm() = default;

void TDriveChooserForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TDriveChooserForm::FormShow() {
  if (RecorderList.Count() > 0)
    RecordersComboBoxChange();
  else
    qv::MessageDlg(QStringLiteral("There are no detected recording devices!"), qv::MsgType::Error, qv::mbOK);
}

void TDriveChooserForm::RecordersComboBoxChange() {
  const int index = RecordersComboBox->currentIndex();
  if (index < 0 || index >= RecorderList.Count()) return;
  const TDriveData& recorder = *RecorderList.Objects(index);
  FillWriteSpeeds(SpeedComboBox, recorder);
  Drive = recorder;
  HaveDrive = true;
}

void TDriveChooserForm::CancelButtonClick() { reject(); }

void TDriveChooserForm::reject() {
  // The dialog closes only while no job is being started or run.
  if (job_ && job_->Busy()) return;
  QDialog::reject();
}

void TDriveChooserForm::EjectCDCheckBoxClick() { ConfirmEjectOff(EjectCDCheckBox); }

void TDriveChooserForm::setBusy(bool busy) {
  OKButton->setEnabled(!busy);
  CancelButton->setEnabled(!busy);
}

void TDriveChooserForm::OKButtonClick() {
  if (job_ && job_->Busy()) return;
  job_ = std::make_unique<qv::TDataDiscJob>(status_, Commands);
  qv::TDataDiscJob& job = *job_;
  job.HaveDrive = HaveDrive;
  job.Drive = Drive;
  job.Nodes = Nodes;
  job.Sizes = Sizes;
  job.ISOFileName = ISOFileName;
  job.VolumeIdentifier = VolumeIdentifier;
  job.Options.SpeedText = SpeedComboBox->currentText();
  job.Options.TestBurn = TestBurnCheckBox->isChecked();
  job.Options.EjectCD = EjectCDCheckBox->isChecked();
  job.Options.ISOFileOnly = DebugCheckBox->isChecked();
  job.Options.Write12 = Write12->isChecked();
  bool finished = false;
  job.ShowJob = [this] {
    // Hiding ends a running exec(); the job's own loop below keeps this call open.
    hide();
    if (ShowJobWindow) ShowJobWindow(HostForm);
  };
  job.Finished = [&finished] { finished = true; };
  setBusy(true);
  if (job.Start() == qv::TDataDiscJob::StartResult::Refused) {
    setBusy(false);
    return;
  }
  job.RunWhileBusy();
  job.Finished = nullptr;
  setBusy(false);
  // The end handler has run: close the dialog, which ends its modal call.
  if (finished) done(QDialog::Accepted);
}
