/*
 * Builds the equalizer tool window over a TMMEqualizer passed in from outside. Its sixteen
 * TGSlider controls work in tenths of a dB, each wired to the band of the same index, and Load,
 * Save and On/Off sit below them. A slider move runs GSliderSlide, which writes the gain to the
 * equalizer. Loading a preset goes the other way, through SetSlidersFromBands, which blocks the
 * sliders' signals so the copied values are not written back. The file dialogs sit behind
 * replaceable function members, so the click handlers can run without a dialog.
 */
#include "app/playerwin/eqtoolbar.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/media/eqinifile.h"
#include "app/widgets/mlcheckbox.h"
#include "app/widgets/windowkeys.h"
#include "platform/audio/mmequalizer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/paths/apptitle.h"
#include "platform/dialogs/plainlabel.h"

TGSlider::TGSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
  // Tenths of a dB: -160..160 is -16 to 16 dB, and a page step of 10 is 1 dB.
  setRange(-160, 160);
  setPageStep(10);
  // Every change is a slide; the window sets values with the signals blocked.
  connect(this, &QSlider::valueChanged, this, [this] { emit Slide(); });
}

TEqToolbar::TEqToolbar(qv::TMMEqualizer* eq, QWidget* parent) : QWidget(parent, Qt::Tool), eq_(eq) {
  setObjectName(QStringLiteral("EqToolbar"));
  setWindowTitle(QStringLiteral("Kestrava Equalizer"));
  auto* sliders = new QGridLayout;
  for (int i = 0; i < 16; ++i) {
    GSlider[i] = new TGSlider(this);
    GSlider[i]->setObjectName(QStringLiteral("GSlider%1").arg(i));
    sliders->addWidget(GSlider[i], 0, i, Qt::AlignHCenter);
    sliders->addWidget(qv::PlainLabel(QString::number(i + 1), this), 1, i, Qt::AlignHCenter);
    connect(GSlider[i], &TGSlider::Slide, this, [this, i] { GSliderSlide(i); });
  }
  FlatButton1 = new QPushButton(QStringLiteral("Load"), this);
  FlatButton1->setObjectName(QStringLiteral("FlatButton1"));
  FlatButton1->setFlat(true);
  FlatButton2 = new QPushButton(QStringLiteral("Save"), this);
  FlatButton2->setObjectName(QStringLiteral("FlatButton2"));
  FlatButton2->setFlat(true);
  MLCheckBox1 = new TMLCheckBox(QStringLiteral("On/Off"), this);
  MLCheckBox1->setObjectName(QStringLiteral("MLCheckBox1"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(MLCheckBox1);
  bottom->addStretch();
  bottom->addWidget(FlatButton1);
  bottom->addWidget(FlatButton2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(sliders, 1);
  layout->addLayout(bottom);
  resize(420, 200);
  // Needs the sliders created above, since it names each one from the equalizer's bands.
  NameSliders();
  // A tool window goes with Escape as a dialog does; F5 brings it back.
  qv::CloseOnEscape(this);

  ChooseOpenFile = [this] {
    QFileDialog d(this, QStringLiteral("Open EQ Preset- Kestrava"), QString(), QStringLiteral("Kestrava EQ Presets (*.ksq)"));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(QStringLiteral("ksq"));
    // A cancelled dialog, or one with no selected file, yields an empty string, which the click
    // handlers treat as cancelled.
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
  };
  ChooseSaveFile = [this] {
    QFileDialog d(this, QStringLiteral("Save EQ Data- Kestrava Technology"), QString(),
                  QStringLiteral("Kestrava EQPresets (*.ksq)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("ksq"));
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
  };
  connect(FlatButton1, &QPushButton::clicked, this, &TEqToolbar::FlatButton1Click);
  connect(FlatButton2, &QPushButton::clicked, this, &TEqToolbar::FlatButton2Click);
  connect(MLCheckBox1, &QCheckBox::clicked, this, &TEqToolbar::MLCheckBox1Click);
}

void TEqToolbar::NameSliders() {
  // A slider shows only its number; the reader says which frequencies it moves.
  for (int i = 0; i < 16; ++i) GSlider[i]->setAccessibleName(eq_->BandName(i));
}

void TEqToolbar::GSliderSlide(int i) {
  // A slider without a band of its own changes nothing.
  eq_->setGain(i, float(GSlider[i]->Value()));
}

void TEqToolbar::SetSlidersFromBands(bool truncate) {
  NameSliders();
  const auto bands = eq_->Filters();
  for (int i = 15; i >= 0; --i) {
    if (i >= int(bands.size())) continue;
    // With truncate, a gain of 3.74 becomes 3.0 and the slider 30; without it, TGSlider rounds
    // 37.4 to 37, showing 3.7 dB.
    const double gain = truncate ? std::trunc(bands[i].Gain) : bands[i].Gain;
    // Without the blocker, setValue would emit Slide and write the rounded value back into the
    // band.
    const QSignalBlocker quiet(GSlider[i]);
    GSlider[i]->setValue(gain);
  }
}

void TEqToolbar::FlatButton1Click() {
  const QString file = ChooseOpenFile ? ChooseOpenFile() : QString();
  if (file.isEmpty()) return;
  try {
    qv::LoadFromIniFile(*eq_, file, qv::kEqPresetName);
  } catch (const qv::EqualizerFileError& e) {
    qv::MessageBox(e.message(), qv::ApplicationTitle::get(), qv::MsgType::Error);
    // On a load error the sliders are left as they were.
    return;
  }
  // The loaded preset can change the bands, so this renames the sliders as well as moving them.
  SetSlidersFromBands();
}

void TEqToolbar::FlatButton2Click() {
  const QString file = ChooseSaveFile ? ChooseSaveFile() : QString();
  if (file.isEmpty()) return;
  try {
    qv::SaveToIniFile(*eq_, file, qv::kEqPresetName);
  } catch (const qv::EqualizerFileError& e) {
    qv::MessageBox(e.message(), qv::ApplicationTitle::get(), qv::MsgType::Error);
  }
}

void TEqToolbar::MLCheckBox1Click() {
  // The box's state after the click decides whether the equalizer is opened or closed.
  if (MLCheckBox1->isChecked()) eq_->Open();
  else eq_->Close();
}
