/*
 * Builds the format chooser with three combo boxes whose item data carry rate, channel count and
 * sample size. A label shows the format the three boxes make, and OK and Cancel close the dialog.
 * Format reads the three current data values back into a WaveFormat.
 */
#include "ripper/waveformatdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include "platform/dialogs/plainlabel.h"
#include "platform/dialogs/accessiblenames.h"

const QList<uint32_t>& TWaveFormatDlg::Rates() {
  // The list is built once, on the first call, and shared by every dialog.
  static const QList<uint32_t> rates{8000, 11025, 16000, 22050, 32000, 44100, 48000};
  return rates;
}

TWaveFormatDlg::TWaveFormatDlg(const qv::WaveFormat& current, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WaveFormatDlg"));
  setWindowTitle(QStringLiteral("Select Waveformat"));
  auto* form = new QFormLayout(this);
  cbRate = new QComboBox(this);
  cbRate->setObjectName(QStringLiteral("cbRate"));
  for (uint32_t r : Rates()) cbRate->addItem(QStringLiteral("%1 Hz").arg(r), r);
  cbChannels = new QComboBox(this);
  cbChannels->setObjectName(QStringLiteral("cbChannels"));
  cbChannels->addItem(QStringLiteral("Mono"), 1);
  cbChannels->addItem(QStringLiteral("Stereo"), 2);
  cbBits = new QComboBox(this);
  cbBits->setObjectName(QStringLiteral("cbBits"));
  cbBits->addItem(QStringLiteral("8 Bit"), 8);
  cbBits->addItem(QStringLiteral("16 Bit"), 16);
  lblFormat = qv::PlainLabel(QString(), this, "lblFormat");
  form->addRow(qv::CaptionFor(cbRate, QStringLiteral("Sample rate")), cbRate);
  form->addRow(qv::CaptionFor(cbChannels, QStringLiteral("Channels")), cbChannels);
  form->addRow(qv::CaptionFor(cbBits, QStringLiteral("Sample size")), cbBits);
  form->addRow(lblFormat);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  auto show = [this] { lblFormat->setText(Format().Text()); };
  // Each of the three boxes refreshes the label whenever its selection moves.
  for (QComboBox* c : {cbRate, cbChannels, cbBits}) connect(c, &QComboBox::currentIndexChanged, this, show);
  // findData gives -1 for a value that is not listed, and max turns that into the first item. For
  // example, a current rate of 96000 shows 8000 Hz, and 6 channels shows Mono.
  cbRate->setCurrentIndex(std::max<int>(0, cbRate->findData(current.SampleRate)));
  cbChannels->setCurrentIndex(std::max<int>(0, cbChannels->findData(current.Channels)));
  cbBits->setCurrentIndex(std::max<int>(0, cbBits->findData(current.BitsPerSample)));
  // Needed because the first item was already current when it was added. Setting index 0 again
  // emits no change, so the label would otherwise stay empty.
  show();
}

qv::WaveFormat TWaveFormatDlg::Format() const {
  qv::WaveFormat f;
  f.SampleRate = cbRate->currentData().toUInt();
  f.Channels = uint16_t(cbChannels->currentData().toUInt());
  f.BitsPerSample = uint16_t(cbBits->currentData().toUInt());
  return f;
}
