#include "engine/ui/deviceinformation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/scsi/deviceaccess.h"
#include "engine/scsi/devicelayer.h"
#include "engine/scsi/discovery.h"
#include "engine/tools/deviceinformation.h"
#include "platform/dialogs/fitcolumns.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/dialogs/accessiblenames.h"

namespace {

constexpr int kExpandedHeight = 474;
constexpr int kCollapsedHeight = 254;
// The narrowest the window gets; it widens to show a device's name and every cell whole.
constexpr int kWidth = 330;

void fitColumns(QTreeWidget* view);

QTreeWidget* makeListView(QWidget* owner, const char* name, const QString& first, int firstWidth, const QString& second,
                          int secondWidth, const std::vector<TInfoRow>& rows) {
  auto* view = new QTreeWidget(owner);
  view->setObjectName(QLatin1String(name));
  view->setHeaderLabels({first, second});
  view->setRootIsDecorated(false);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->header()->resizeSection(0, firstWidth);
  view->header()->resizeSection(1, secondWidth);
  for (const TInfoRow& row : rows) new QTreeWidgetItem(view, {row.first, QStringLiteral("Nil")});
  view->setProperty("leastWidths", QVariant::fromValue(QList<int>{firstWidth, secondWidth}));
  fitColumns(view);
  return view;
}

// The columns show each caption and value whole; the list is at least as wide as they are.
void fitColumns(QTreeWidget* view) {
  const QList<int> least = view->property("leastWidths").value<QList<int>>();
  view->setMinimumWidth(qv::FitColumns(view, std::vector<int>(least.begin(), least.end())));
}

void fill(QTreeWidget* view, const std::vector<TInfoRow>& rows) {
  for (int i = 0; i < int(rows.size()) && i < view->topLevelItemCount(); ++i)
    view->topLevelItem(i)->setText(1, rows[size_t(i)].second);
  fitColumns(view);
}

}  // namespace

TDeviceInformationForm::TDeviceInformationForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("DeviceInformationForm"));
  setWindowTitle(QStringLiteral("Quorvane- Device Information"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  GroupBox1 = new QGroupBox(QStringLiteral("ASPI Version"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  WNASPI32Label = qv::PlainLabel(QStringLiteral("WNASPI32.DLL"), GroupBox1, "WNASPI32Label");
  ASPIVersionLabel = qv::PlainLabel(QStringLiteral("0.00 (0000)"), GroupBox1, "ASPIVersionLabel");
  QFont bold = ASPIVersionLabel->font();
  bold.setBold(true);
  ASPIVersionLabel->setFont(bold);
  DeviceAccessLabel = qv::PlainLabel(QString(), GroupBox1, "DeviceAccessLabel");
  DeviceAccessLabel->setWordWrap(true);
  DeviceAccessLabel->hide();
  auto* aspi = new QGridLayout(GroupBox1);
  aspi->addWidget(WNASPI32Label, 0, 0);
  aspi->addWidget(ASPIVersionLabel, 0, 1);
  aspi->addWidget(DeviceAccessLabel, 1, 0, 1, 2);

  DeviceGroupBox = new QGroupBox(QStringLiteral("Device"), this);
  DeviceGroupBox->setObjectName(QStringLiteral("DeviceGroupBox"));
  DeviceComboBox = new QComboBox(DeviceGroupBox);
  DeviceComboBox->setObjectName(QStringLiteral("DeviceComboBox"));
  qv::NameDropDown(DeviceComboBox, QStringLiteral("Device"));
  InquiryListView = makeListView(DeviceGroupBox, "InquiryListView", QStringLiteral("Device Inquiry"), 150,
                                 QStringLiteral("Value"), 150, InquiryRows(TDriveData{}));
  // The list holds its five rows without scrolling and leaves the rest of the window to
  // the capabilities.
  InquiryListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  InquiryListView->setAccessibleName(QStringLiteral("Device Inquiry"));
  InquiryListView->setFixedHeight(InquiryListView->header()->sizeHint().height() +
                                  InquiryListView->topLevelItemCount() * InquiryListView->sizeHintForRow(0) +
                                  2 * InquiryListView->frameWidth());
  DeviceComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* device = new QVBoxLayout(DeviceGroupBox);
  device->addWidget(DeviceComboBox);
  device->addWidget(InquiryListView);
  device->addStretch();

  CDCapabilitiesGroupBox = new QGroupBox(QStringLiteral("CD Capabilities Page"), this);
  CDCapabilitiesGroupBox->setObjectName(QStringLiteral("CDCapabilitiesGroupBox"));
  CDCapabilitiesListView = makeListView(CDCapabilitiesGroupBox, "CDCapabilitiesListView", QStringLiteral("Capability"),
                                        200, QStringLiteral("Status"), 84, CapabilityRows(TDriveData{}));
  CDCapabilitiesListView->setAccessibleName(QStringLiteral("CD Capabilities"));
  auto* capabilities = new QVBoxLayout(CDCapabilitiesGroupBox);
  capabilities->addWidget(CDCapabilitiesListView);
  CDCapabilitiesGroupBox->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(DeviceGroupBox);
  layout->addWidget(CDCapabilitiesGroupBox, 1);
  CollapseCapabilities();

  for (int i = 0; i < ReaderList.Count(); ++i) DeviceComboBox->addItem(ReaderList.Strings(i));
  if (DeviceComboBox->count() > 0) DeviceComboBox->setCurrentIndex(0);
  // Sized for the first device from the start, so whoever places the window places it at
  // the size it shows with.
  refresh();
  connect(DeviceComboBox, &QComboBox::currentIndexChanged, this, &TDeviceInformationForm::DeviceComboBoxChange);
}

void TDeviceInformationForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // The window was placed at its last size; the device it shows may grow or shrink it,
  // and it stays centred where it was put.
  const QRect before = geometry();
  refresh();
  if (geometry().size() != before.size()) move(pos() + before.center() - geometry().center());
}

void TDeviceInformationForm::refresh() {
  // What carries the commands here: the kernel's SCSI pass-through, not a DLL.
  const TDeviceLayerInfo layer = DeviceLayerInfo();
  WNASPI32Label->setText(layer.Name);
  ASPIVersionLabel->setText(layer.Version);
  const QStringList problems = DeviceAccessLines();
  DeviceAccessLabel->setText(problems.join(QLatin1Char('\n')));
  DeviceAccessLabel->setVisible(!problems.isEmpty());
  ShowReaderInquiry();
}

void TDeviceInformationForm::DeviceComboBoxChange() { ShowReaderInquiry(); }

void TDeviceInformationForm::ShowReaderInquiry() {
  const int index = DeviceComboBox->currentIndex();
  if (index < 0 || index >= ReaderList.Count()) return;
  const TDriveData& drive = *ReaderList.Objects(index);
  fill(InquiryListView, InquiryRows(drive));
  if (drive.CapabilitiesRead) {
    ExpandCapabilities();
    ShowCapabilities(drive);
    // Its values may need wider columns.
    fitSize(kExpandedHeight);
  } else {
    CollapseCapabilities();
  }
}

void TDeviceInformationForm::ShowCapabilities(const TDriveData& drive) { fill(CDCapabilitiesListView, CapabilityRows(drive)); }

int TDeviceInformationForm::AccessLinesHeight() const {
  // The lines about unusable devices get room of their own below the fixed layout.
  return DeviceAccessLabel->text().isEmpty() ? 0 : DeviceAccessLabel->sizeHint().height() + 6;
}

void TDeviceInformationForm::ExpandCapabilities() {
  CDCapabilitiesGroupBox->show();
  fitSize(kExpandedHeight);
}

void TDeviceInformationForm::CollapseCapabilities() {
  CDCapabilitiesGroupBox->hide();
  fitSize(kCollapsedHeight);
}

void TDeviceInformationForm::fitSize(int height) {
  // The layout's least size counts the controls just shown or hidden and the texts just set.
  for (QGroupBox* box : {GroupBox1, DeviceGroupBox, CDCapabilitiesGroupBox}) {
    box->layout()->invalidate();
    box->updateGeometry();
  }
  layout()->invalidate();
  const QSize least = layout()->totalMinimumSize();
  setFixedSize(std::max(kWidth, least.width()), std::max(height + AccessLinesHeight(), least.height()));
}
