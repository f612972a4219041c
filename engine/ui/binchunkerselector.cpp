/*
 * Builds the track extraction options dialog: three lists for Mode 1, Mode 2 and audio output,
 * grouped into a data box and an audio box, with OK and Cancel below. OK asks for a folder through
 * ChooseFolder, turns the list positions into TChunkOptions and starts ChunkTracks on the selected
 * tracks through the form's TToolJob, which reports to the status form.
 */
#include "engine/ui/binchunkerselector.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/ui/statusform.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/dialogs/accessiblenames.h"

TBinChunkerForm::TBinChunkerForm(TStatusForm& status, QWidget* owner) : QDialog(owner), status_(status) {
  setObjectName(QStringLiteral("BinChunkerForm"));
  setWindowTitle(QStringLiteral("Track Extraction Options"));
  // Creates a list owned by the dialog, with the given object name, items and starting position.
  auto combo = [this](const char* name, QStringList items, int selected) {
    auto* box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setCurrentIndex(selected);
    return box;
  };
  // Position 0 means cooked in both data lists and WAV in the audio list, and OKButtonClick relies
  // on that. The defaults are Mode 1 cooked, Mode 2 at 2352 and WAV.
  Mode1ComboBox = combo("Mode1ComboBox", {QStringLiteral("2048"), QStringLiteral("2352")}, 0);
  Mode2ComboBox = combo("Mode2ComboBox", {QStringLiteral("2336"), QStringLiteral("2352")}, 1);
  AudioComboBox = combo("AudioComboBox", {QStringLiteral("Wav"), QStringLiteral("Pcm")}, 0);
  // Each list is read by its caption and the group it stands in.
  qv::NameDropDown(Mode1ComboBox, QStringLiteral("Mode 1 Data Tracks"));
  qv::NameDropDown(Mode2ComboBox, QStringLiteral("Mode 2 Data Tracks"));
  qv::NameDropDown(AudioComboBox, QStringLiteral("Audio Tracks File Type"));
  auto* data = new QGroupBox(QStringLiteral("Data Tracks"), this);
  auto* dataForm = new QFormLayout(data);
  dataForm->addRow(qv::PlainLabel(QStringLiteral("Mode 1"), data), Mode1ComboBox);
  dataForm->addRow(qv::PlainLabel(QStringLiteral("Mode 2"), data), Mode2ComboBox);
  auto* audio = new QGroupBox(QStringLiteral("Audio Tracks"), this);
  auto* audioForm = new QFormLayout(audio);
  audioForm->addRow(qv::PlainLabel(QStringLiteral("File Type"), audio), AudioComboBox);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(data);
  layout->addWidget(audio);
  layout->addLayout(buttons);
  connect(OKButton, &QPushButton::clicked, this, &TBinChunkerForm::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
  ChooseFolder = [this] {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Choose the folder for the tracks"));
  };
}

void TBinChunkerForm::OKButtonClick() {
  const QString folder = ChooseFolder ? ChooseFolder() : QString();
  // With no folder, or with a job still running, the dialog stays open and nothing starts.
  if (folder.isEmpty() || job_.Running()) return;
  // A slash is added only when missing, so "out" and "out/" both give "out/".
  OutputFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  hide();
  TChunkOptions options;
  options.AudioWav = AudioComboBox->currentIndex() == 0;
  options.Mode1Cooked = Mode1ComboBox->currentIndex() == 0;
  options.Mode2Cooked = Mode2ComboBox->currentIndex() == 0;
  options.OutputFolder = OutputFolder;
  job_.Start(status_, HostForm, QStringLiteral("[Converting]"), QStringLiteral("Chunk"), SelectedSectors,
             [tracks = LayoutItems, options](const TToolRun& run) { return ChunkTracks(tracks, options, run); });
}
