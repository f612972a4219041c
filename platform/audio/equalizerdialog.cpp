/*
 * Builds the band editor's widgets and keeps them in step with the equalizer in Source. reload
 * copies Source's settings into the table and the two combo boxes while loading_ is set, so the
 * change signals that this causes write nothing back. applyBands and applyFilterSettings go the
 * other way: they write each edit straight to Source. When a cell is no number or Source throws
 * EqualizerError, they call reload, which puts the controls back to what Source holds. The add and
 * delete buttons edit a copy of Source's band list, set it whole and then reload.
 */
#include "platform/audio/equalizerdialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/audio/mmequalizer.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/plainlabel.h"

namespace qv {

namespace {
// The position of a name here is what applyFilterSettings passes to setWindow and what reload
// selects from Settings::Window, so this order is the window numbering those use.
const char* const kWindowNames[] = {"Rectangular", "Hamming", "Hanning", "Blackman", "Gaussian", "Welch", "Parzen"};
}

TMMEqualizerDialog::TMMEqualizerDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MMEqualizerDialog1"));
  BandTable = new QTableWidget(0, 4, this);
  BandTable->setObjectName(QStringLiteral("BandTable"));
  // The arrows move between cells; Tab goes on to the window's buttons.
  BandTable->setTabKeyNavigation(false);
  BandTable->setHorizontalHeaderLabels({QStringLiteral("From (Hz)"), QStringLiteral("To (Hz)"), QStringLiteral("Gain (dB)"),
                                        QStringLiteral("On")});
  BandTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  FFTLengthBox = new QComboBox(this);
  FFTLengthBox->setObjectName(QStringLiteral("FFTLength"));
  // The lengths double from kMinFFTLength up to kMaxFFTLength. Each entry carries its length as
  // item data, so reload can find it with findData and applyFilterSettings can read it back.
  for (int n = TMMEqualizer::kMinFFTLength; n <= TMMEqualizer::kMaxFFTLength; n *= 2) FFTLengthBox->addItem(QString::number(n), n);
  WindowBox = new QComboBox(this);
  WindowBox->setObjectName(QStringLiteral("WindowKind"));
  for (const char* name : kWindowNames) WindowBox->addItem(QString::fromLatin1(name));
  AddButton = new QPushButton(QStringLiteral("Add band"), this);
  AddButton->setObjectName(QStringLiteral("AddBand"));
  DeleteButton = new QPushButton(QStringLiteral("Delete band"), this);
  DeleteButton->setObjectName(QStringLiteral("DeleteBand"));
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));

  BandTable->setAccessibleName(QStringLiteral("Bands"));
  auto* form = new QFormLayout;
  form->addRow(qv::CaptionFor(FFTLengthBox, QStringLiteral("FFT length")), FFTLengthBox);
  form->addRow(qv::CaptionFor(WindowBox, QStringLiteral("Window")), WindowBox);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddButton);
  buttons->addWidget(DeleteButton);
  buttons->addStretch();
  buttons->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(BandTable, 1);
  layout->addLayout(buttons);
  resize(420, 460);

  // This also fires when the check box in column 3 is toggled. The loading_ flag keeps reload's
  // own filling of the table from being written back.
  connect(BandTable, &QTableWidget::itemChanged, this, [this] { applyBands(); });
  connect(FFTLengthBox, &QComboBox::currentIndexChanged, this, [this] { applyFilterSettings(); });
  connect(WindowBox, &QComboBox::currentIndexChanged, this, [this] { applyFilterSettings(); });
  connect(AddButton, &QPushButton::clicked, this, [this] {
    if (!Source) return;
    auto bands = Source->Filters();
    // A new band starts where the last one ends (20 Hz if there are none) and spans one octave,
    // capped at 22050 Hz. After a band ending at 16000 Hz, the new one runs from 16000 to 22050 Hz
    // at 0 dB, enabled.
    const float from = bands.empty() ? 20.f : bands.back().f2;
    bands.push_back(TMMEQFilter{from, std::min(from * 2, 22050.f), 0.f, true});
    Source->setFilters(bands);
    reload();
  });
  connect(DeleteButton, &QPushButton::clicked, this, [this] {
    if (!Source) return;
    // currentRow is -1 when there is no current cell; that case and a row past the band list both
    // leave the bands as they are.
    const int row = BandTable->currentRow();
    auto bands = Source->Filters();
    if (row < 0 || row >= int(bands.size())) return;
    bands.erase(bands.begin() + row);
    Source->setFilters(bands);
    reload();
  });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

int TMMEqualizerDialog::Execute() {
  setWindowTitle(Title);
  reload();
  return exec();
}

void TMMEqualizerDialog::reload() {
  loading_ = true;
  // Without a Source the controls show default Settings, and the band controls are disabled below.
  const TMMEqualizer::Settings s = Source ? Source->settings() : TMMEqualizer::Settings{};
  BandTable->setRowCount(int(s.Filters.size()));
  for (int i = 0; i < int(s.Filters.size()); ++i) {
    const TMMEQFilter& b = s.Filters[i];
    BandTable->setItem(i, 0, new QTableWidgetItem(QString::number(b.f1)));
    BandTable->setItem(i, 1, new QTableWidgetItem(QString::number(b.f2)));
    BandTable->setItem(i, 2, new QTableWidgetItem(QString::number(b.Gain)));
    auto* on = new QTableWidgetItem;
    on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    on->setCheckState(b.Enabled ? Qt::Checked : Qt::Unchecked);
    BandTable->setItem(i, 3, on);
  }
  // findData gives -1 for a length that is not in the list, which leaves the box with nothing
  // selected.
  FFTLengthBox->setCurrentIndex(FFTLengthBox->findData(s.FFTLength));
  WindowBox->setCurrentIndex(s.Window);
  // Editing bands needs both AllowBandChanges and a Source. The FFT length and window boxes stay
  // enabled either way.
  const bool editable = AllowBandChanges && Source;
  BandTable->setEnabled(editable);
  AddButton->setEnabled(editable);
  DeleteButton->setEnabled(editable);
  loading_ = false;
}

void TMMEqualizerDialog::applyBands() {
  if (loading_ || !Source) return;
  std::vector<TMMEQFilter> bands;
  for (int i = 0; i < BandTable->rowCount(); ++i) {
    TMMEQFilter b;
    bool ok[3] = {};
    // A missing cell counts as 0 but leaves its ok flag false, so it also ends in reload.
    b.f1 = BandTable->item(i, 0) ? BandTable->item(i, 0)->text().toFloat(&ok[0]) : 0;
    b.f2 = BandTable->item(i, 1) ? BandTable->item(i, 1)->text().toFloat(&ok[1]) : 0;
    b.Gain = BandTable->item(i, 2) ? BandTable->item(i, 2)->text().toFloat(&ok[2]) : 0;
    b.Enabled = BandTable->item(i, 3) && BandTable->item(i, 3)->checkState() == Qt::Checked;
    if (!ok[0] || !ok[1] || !ok[2]) {
      reload();  // a text that is no number goes back to the band's value
      return;
    }
    bands.push_back(b);
  }
  try {
    // The whole table is set at once. If Source throws EqualizerError, none of the edit is kept
    // and reload shows the bands Source still holds.
    Source->setFilters(bands);
  } catch (const EqualizerError&) {
    reload();
  }
}

void TMMEqualizerDialog::applyFilterSettings() {
  if (loading_ || !Source) return;
  try {
    // The length is set before the window. If setFFTLength throws, setWindow is not reached, and
    // reload shows Source's current values for both.
    Source->setFFTLength(FFTLengthBox->currentData().toInt());
    Source->setWindow(WindowBox->currentIndex());
  } catch (const EqualizerError&) {
    reload();
  }
}

}  // namespace qv
