#include "engine/ui/driveselector.h"

#include "engine/ui/discpicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include "engine/record/burnjob.h"
#include "engine/scsi/discovery.h"
#include "engine/ui/recorderchoice.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/comboboxwidth.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/dialogs/accessiblenames.h"

namespace {

template <typename T>
T* named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, bool checked, int x, int y) {
  auto* box = named(new QCheckBox(caption, parent), name);
  box->setChecked(checked);
  box->setGeometry(x, y, 120, 17);
  return box;
}

}  // namespace

TDriveSelectorForm::TDriveSelectorForm(qv::JobStatus& status, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      status_(status) {
  setObjectName(QStringLiteral("DriveSelectorForm"));
  setWindowTitle(QStringLiteral("Drive Selector"));
  setFixedSize(516, 209);

  Image1 = named(new QLabel(this), "Image1");
  Image1->setGeometry(8, 8, 96, 193);
  Image1->setPixmap(DiscPicture(80));
  Image1->setAlignment(Qt::AlignCenter);

  DeviceLabel = qv::PlainLabel(QStringLiteral("Recording Device"), this, "DeviceLabel");
  DeviceLabel->setGeometry(112, 8, 200, 16);
  recorderscombobox = named(new QComboBox(this), "recorderscombobox");
  recorderscombobox->setGeometry(112, 24, 396, 22);

  RecordingMethodLabel = qv::PlainLabel(QStringLiteral("Recording Method"), this, "RecordingMethodLabel");
  RecordingMethodLabel->setGeometry(112, 52, 200, 16);
  RecordingMethodComboBox = named(new QComboBox(this), "RecordingMethodComboBox");
  // Wide enough for the longest method any drive offers, in the current font; the speed
  // column and the window follow it.
  TDriveData every;
  every.SAO = every.RAW = every.TAO = true;
  QStringList methods;
  for (const qv::TRecordingMethodEntry& method : qv::RecordingMethodsFor(every)) methods << method.Text;
  const int methodWidth = std::max(260, qv::ComboBoxWidthFor(RecordingMethodComboBox, methods));
  RecordingMethodComboBox->setGeometry(112, 68, methodWidth, 22);
  const int speedX = 112 + methodWidth + 8;
  setFixedSize(std::max(516, speedX + 128 + 8), 209);
  recorderscombobox->setGeometry(112, 24, width() - 8 - 112, 22);

  SpeedLabel = qv::PlainLabel(QStringLiteral("Writing Speed"), this, "SpeedLabel");
  SpeedLabel->setGeometry(speedX, 52, 128, 16);
  speedcombobox = named(new QComboBox(this), "speedcombobox");
  speedcombobox->setEditable(true);
  speedcombobox->setInsertPolicy(QComboBox::NoInsert);
  speedcombobox->setGeometry(speedX, 68, 128, 22);
  // Each list is read by the caption above it.
  DeviceLabel->setBuddy(recorderscombobox);
  RecordingMethodLabel->setBuddy(RecordingMethodComboBox);
  SpeedLabel->setBuddy(speedcombobox);
  for (QComboBox* box : {recorderscombobox, RecordingMethodComboBox, speedcombobox}) qv::NameDropDown(box);

  TestBurnCheckBox = checkBox(this, "TestBurnCheckBox", QStringLiteral("Test Burn"), false, 112, 104);
  EjectCDCheckBox = checkBox(this, "EjectCDCheckBox", QStringLiteral("Eject CD"), true, 112, 128);
  MultiSession = checkBox(this, "MultiSession", QStringLiteral("Multi-session"), true, 240, 104);
  CloseSession = checkBox(this, "CloseSession", QStringLiteral("Close Session"), true, 240, 128);
  Write12 = checkBox(this, "Write12", QStringLiteral("Use Write 12"), false, 368, 104);
  DebugCheckBox = checkBox(this, "DebugCheckBox", QStringLiteral("Debug"), false, 368, 128);
  DebugCheckBox->setVisible(false);

  OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
  OKButton->setGeometry(width() - 164, 172, 75, 25);
  OKButton->setDefault(true);
  CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
  CancelButton->setGeometry(width() - 83, 172, 75, 25);

  connect(recorderscombobox, &QComboBox::activated, this, [this] { RecordersComboBoxChange(); });
  connect(EjectCDCheckBox, &QCheckBox::clicked, this, [this] { EjectCDCheckBoxClick(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

  // FormCreate.
  if (RecorderList.Count() > 0) {
    recorderscombobox->addItems(RecorderList.StringList());
    recorderscombobox->setCurrentIndex(0);
  }
}

TDriveSelectorForm::~TDriveSelectorForm() = default;

void TDriveSelectorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TDriveSelectorForm::FormShow() {
  if (RecorderList.Count() > 0)
    RecordersComboBoxChange();
  else
    qv::MessageDlg(QStringLiteral("There are no detected recording devices!"), qv::MsgType::Error, qv::mbOK);
}

void TDriveSelectorForm::RecordersComboBoxChange() {
  const int index = recorderscombobox->currentIndex();
  if (index < 0 || index >= RecorderList.Count()) return;
  const TDriveData& recorder = *RecorderList.Objects(index);
  FillWriteSpeeds(speedcombobox, recorder);
  RecordingMethodComboBox->clear();
  for (const qv::TRecordingMethodEntry& method : qv::RecordingMethodsFor(recorder))
    RecordingMethodComboBox->addItem(method.Text, method.Method);
  RecordingMethodComboBox->setCurrentIndex(RecordingMethodComboBox->count() > 0 ? 0 : -1);
  Drive = recorder;
}

void TDriveSelectorForm::CancelButtonClick() { reject(); }

void TDriveSelectorForm::reject() {
  if (job_ && job_->Preparing()) {
    job_->CancelPreparation();
    return;
  }
  QDialog::reject();
}

void TDriveSelectorForm::EjectCDCheckBoxClick() { ConfirmEjectOff(EjectCDCheckBox); }

void TDriveSelectorForm::OKButtonClick() {
  if (job_ && job_->Running()) return;
  job_ = std::make_unique<qv::TBurnJob>(status_, Commands);
  qv::TBurnJob& job = *job_;
  job.Drive = Drive;
  job.LayoutItems = LayoutItems;
  job.DiscType = DiscType;
  job.TrackSectors = TrackSectors;
  job.TotalSectors = TotalSectors;
  job.Options.Method = RecordingMethodComboBox->currentData().isValid() ? RecordingMethodComboBox->currentData().toInt() : 0;
  job.Options.SpeedText = speedcombobox->currentText();
  job.Options.TestBurn = TestBurnCheckBox->isChecked();
  job.Options.EjectCD = EjectCDCheckBox->isChecked();
  job.Options.MultiSession = MultiSession->isChecked();
  job.Options.CloseSession = CloseSession->isChecked();
  job.Options.Write12 = Write12->isChecked();
  job.Options.Debug = DebugCheckBox->isChecked();
  job.ShowJob = [this] {
    // Hiding ends a running exec(); the job's own loop below keeps this call open.
    hide();
    if (ShowJobWindow) ShowJobWindow(HostForm);
  };
  if (job.Start() != qv::TBurnJob::StartResult::Started) return;
  const QPointer<TDriveSelectorForm> self(this);
  const bool ended = job.RunUntilFinished();
  // Destroyed meanwhile (the job was torn down with it), or the program is quitting.
  if (!self || !ended) return;
  switch (job.Outcome()) {
    case qv::TBurnJob::StartResult::Started:
      // BurnTerminate has run: close the dialog, which ends its modal call.
      done(QDialog::Accepted);
      break;
    case qv::TBurnJob::StartResult::Cancelled:
      QDialog::reject();
      break;
    default:
      break;  // no disc: the dialog stays open
  }
}
