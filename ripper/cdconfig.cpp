#include "ripper/cdconfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/dialogs/readonlyfield.h"
#include "ripper/cdmain.h"

const QStringList& DriveTypeNames() {
  static const QStringList names = {
      "AutoDetect", "ATAPI",   "CYBER",   "DEC",     "GRUNDIG", "HITACHI", "HP",      "IBM",     "IMS",
      "KODAK",      "MATSHITA", "MITSUMI", "MP",      "MS",      "NEC",     "PANASONIC", "PHILIPS", "PIONEER",
      "PLASMON",    "PLEXTOR", "RICOH",   "SONY",    "TOSHIBA", "TEAC",    "YAMAHA"};
  return names;
}

TConfigDlg::TConfigDlg(TCDMainForm& form) : QDialog(&form), form_(form) {
  setObjectName(QStringLiteral("ConfigDlg"));
  setWindowTitle(QStringLiteral("Options"));
  auto* pages = new QTabWidget(this);
  auto* general = new QWidget(pages);
  pages->addTab(general, QStringLiteral("General"));
  // One page: its tab is no place to stop at (the dialog opens on the device's name), and
  // the pages hold no focus of their own for a screen reader to name.
  pages->setFocusPolicy(Qt::NoFocus);
  pages->tabBar()->setFocusPolicy(Qt::NoFocus);

  edDeviceName = new QLineEdit(general);
  edDeviceName->setObjectName(QStringLiteral("edDeviceName"));
  qv::ReadOnlyField(edDeviceName);
  comboDeviceType = new QComboBox(general);
  comboDeviceType->setObjectName(QStringLiteral("comboDeviceType"));
  auto* modes = new QGroupBox(QStringLiteral(" Copy Mode "), general);
  modes->setObjectName(QStringLiteral("radioCopyMode"));
  radioCopyMode = new QButtonGroup(modes);
  auto* modeColumn = new QVBoxLayout(modes);
  int id = 0;
  for (const QString& caption : {QStringLiteral("&Normal"), QStringLiteral("&Burst-Copy"),
                                 QStringLiteral("&Sectorsynchronization")}) {
    auto* button = new QRadioButton(caption, modes);
    radioCopyMode->addButton(button, id++);
    modeColumn->addWidget(button);
  }
  edBlockCount = new QLineEdit(general);
  edBlockCount->setObjectName(QStringLiteral("edBlockCount"));
  edBlockCount->setMaxLength(4);
  edBlockCount->setValidator(new QIntValidator(qv::cd::kMinBlockCount, qv::cd::kMaxBlockCount, edBlockCount));
  spinBlockcount = new QSpinBox(general);
  spinBlockcount->setObjectName(QStringLiteral("spinBlockcount"));
  // The arrows beside "Block count" step the same count.
  spinBlockcount->setAccessibleName(QStringLiteral("Block count"));
  spinBlockcount->setRange(qv::cd::kMinBlockCount, qv::cd::kMaxBlockCount);
  spinBlockcount->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  spinBlockcount->setFixedWidth(20 + spinBlockcount->sizeHint().height());
  connect(spinBlockcount, &QSpinBox::valueChanged, this, &TConfigDlg::spinBlockcountChange);
  connect(edBlockCount, &QLineEdit::editingFinished, this, &TConfigDlg::edBlockCountExit);
  ckbIgnoreSpeed = new QCheckBox(QStringLiteral("Ignore Speed"), general);
  ckbIgnoreSpeed->setObjectName(QStringLiteral("ckbIgnoreSpeed"));

  auto* fields = new QFormLayout(general);
  QLabel* name = qv::PlainLabel(QStringLiteral("Device &Name: "), general);
  name->setBuddy(edDeviceName);
  fields->addRow(name, edDeviceName);
  QLabel* type = qv::PlainLabel(QStringLiteral("Drive &Type: "), general);
  type->setBuddy(comboDeviceType);
  qv::NameDropDown(comboDeviceType);
  fields->addRow(type, comboDeviceType);
  fields->addRow(modes);
  QLabel* count = qv::PlainLabel(QStringLiteral("&Block count"), general);
  count->setBuddy(edBlockCount);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(edBlockCount);
  countRow->addWidget(spinBlockcount);
  countRow->addStretch(1);
  fields->addRow(count, countRow);
  fields->addRow(ckbIgnoreSpeed);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* column = new QVBoxLayout(this);
  column->addWidget(pages);
  column->addLayout(buttons);
  // Filled now as well, so that the window takes the size its values need before it
  // is placed.
  FormShow();
}

void TConfigDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TConfigDlg::FormShow() {
  qv::cd::CdReader& reader = *form_.CDReader;
  comboDeviceType->clear();
  comboDeviceType->addItems(DriveTypeNames());
  comboDeviceType->setCurrentIndex(std::clamp(reader.DriveType(), 0, int(DriveTypeNames().size()) - 1));
  if (QAbstractButton* mode = radioCopyMode->button(int(reader.Mode()))) mode->setChecked(true);
  spinBlockcount->setValue(reader.BlockCount());
  edBlockCount->setText(QString::number(spinBlockcount->value()));
  if (reader.DeviceCount() > 0) {
    const qv::cd::CdDevice& d = reader.Devices()[size_t(reader.DeviceNumber())];
    edDeviceName->setText(QStringLiteral("<%1:>  %2").arg(d.driveLetter, d.name));
    // The whole name shows: a read-only field that scrolls hides the drive letter.
    QStyleOptionFrame opt;
    opt.initFrom(edDeviceName);
    opt.lineWidth = edDeviceName->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edDeviceName);
    const QMargins margins = edDeviceName->textMargins();
    // Two pixels of margin each side inside the frame, and room for the cursor.
    const QSize text(edDeviceName->fontMetrics().horizontalAdvance(edDeviceName->text()) + 2 * 2 + 2 +
                         margins.left() + margins.right(),
                     edDeviceName->fontMetrics().height());
    edDeviceName->setMinimumWidth(
        edDeviceName->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, edDeviceName).width());
  }
  ckbIgnoreSpeed->setChecked(reader.IgnoreSpeed());
}

void TConfigDlg::spinBlockcountChange() { edBlockCount->setText(QString::number(spinBlockcount->value())); }

void TConfigDlg::edBlockCountExit() {
  bool ok = false;
  const int value = edBlockCount->text().toInt(&ok);
  if (ok) spinBlockcount->setValue(value);
}

void TConfigDlg::done(int result) {
  if (result == QDialog::Accepted) {
    // A count outside the reader's range is refused, not quietly made another one.
    QString text = edBlockCount->text();
    int at = 0;
    if (edBlockCount->validator()->validate(text, at) != QValidator::Acceptable) {
      qv::MessageDlg(QStringLiteral("The block count must be a number from %1 to %2.")
                         .arg(qv::cd::kMinBlockCount)
                         .arg(qv::cd::kMaxBlockCount),
                     qv::MsgType::Warning, qv::mbOK);
      edBlockCount->setFocus();
      edBlockCount->selectAll();
      return;
    }
    // Enter on the number edit closes the dialog before the edit is left: what it
    // shows is what is meant.
    edBlockCountExit();
  }
  QDialog::done(result);
  FormClose();
}

void TConfigDlg::FormClose() {
  if (result() != QDialog::Accepted) return;
  qv::cd::CdReader& reader = *form_.CDReader;
  reader.SetDriveType(comboDeviceType->currentIndex());
  reader.SetMode(qv::cd::CopyMode(std::max(radioCopyMode->checkedId(), 0)));
  reader.SetBlockCount(spinBlockcount->value());
  reader.SetIgnoreSpeed(ckbIgnoreSpeed->isChecked());
}
