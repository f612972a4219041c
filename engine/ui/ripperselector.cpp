#include "engine/ui/ripperselector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/scsi/discovery.h"
#include "engine/scsi/mmc.h"
#include "engine/ui/statusform.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/dialogs/accessiblenames.h"

namespace {

const QStringList kSubchannels = {QStringLiteral("No Sub-channel returned"), QStringLiteral("Q Sub-channel"),
                                  QStringLiteral("Raw P-W Sub-channel")};
// What each sub-channel choice adds after a sector (the maps are pictures of that).
const QStringList kSubchannelMaps = {QStringLiteral("+ 0 bytes"), QStringLiteral("+ 16 bytes Q"),
                                     QStringLiteral("+ 96 bytes P-W")};

QComboBox* combo(QWidget* owner, const char* name, const QStringList& items) {
  auto* box = new QComboBox(owner);
  box->setObjectName(QLatin1String(name));
  box->addItems(items);
  box->setCurrentIndex(0);
  return box;
}

QLabel* map(QWidget* owner, const char* name, const QString& text) {
  QLabel* label = qv::PlainLabel(text, owner, name);
  label->setFrameShape(QFrame::Box);
  return label;
}

// A choice that leaves no room for sub-channel data goes back to none.
void subchannelChange(QComboBox* subchannel, bool allowed, QLabel* picture) {
  if (!allowed) subchannel->setCurrentIndex(0);
  picture->setText(kSubchannelMaps.value(subchannel->currentIndex()));
}

}  // namespace

TTrackRipperOptionsForm::TTrackRipperOptionsForm(TStatusForm& status, QWidget* owner) : QDialog(owner), status_(status) {
  setObjectName(QStringLiteral("TrackRipperOptionsForm"));
  setWindowTitle(QStringLiteral("Track Options"));
  auto* formats = new QGroupBox(QStringLiteral("Select Destination Track Image Format"), this);
  Mode1ComboBox = combo(formats, "Mode1ComboBox", {QStringLiteral("Cooked"), QStringLiteral("Raw")});
  Mode2ComboBox = combo(formats, "Mode2ComboBox", {QStringLiteral("Cooked"), QStringLiteral("Raw")});
  AudioComboBox = combo(formats, "AudioComboBox", {QStringLiteral("Wav"), QStringLiteral("Pcm"), QStringLiteral("MP3")});
  Mode1SubchanComboBox = combo(formats, "Mode1SubchanComboBox", kSubchannels);
  Mode2SubchanComboBox = combo(formats, "Mode2SubchanComboBox", kSubchannels);
  AudioSubchanComboBox = combo(formats, "AudioSubchanComboBox", kSubchannels);
  Mode1SectorMap = map(formats, "Mode1SectorMap", QString());
  Mode2SectorMap = map(formats, "Mode2SectorMap", QString());
  AudioSectorMap = map(formats, "AudioSectorMap", QStringLiteral("2352 bytes CD-DA"));
  Mode1SubchanMap = map(formats, "Mode1SubchanMap", QString());
  Mode2SubchanMap = map(formats, "Mode2SubchanMap", QString());
  AudioSubchanMap = map(formats, "AudioSubchanMap", QString());
  auto* grid = new QGridLayout(formats);
  // The captions over neighbouring columns stand apart, or they read as one line
  // ("Save Mode 2 Data Tracks as Sub-channel").
  grid->setHorizontalSpacing(2 * style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
  const QString titles[] = {QStringLiteral("Save Mode 1 Data Tracks as"), QStringLiteral("Save Mode 2 Data Tracks as"),
                            QStringLiteral("Save Audio Tracks as")};
  QComboBox* choices[] = {Mode1ComboBox, Mode2ComboBox, AudioComboBox};
  QComboBox* subchannels[] = {Mode1SubchanComboBox, Mode2SubchanComboBox, AudioSubchanComboBox};
  QLabel* sectorMaps[] = {Mode1SectorMap, Mode2SectorMap, AudioSectorMap};
  QLabel* subchannelMaps[] = {Mode1SubchanMap, Mode2SubchanMap, AudioSubchanMap};
  // The three "Sub-channel" lists are told apart by the kind of track they are for.
  const QString kinds[] = {QStringLiteral("Mode 1"), QStringLiteral("Mode 2"), QStringLiteral("Audio")};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(qv::PlainLabel(titles[i], formats), i * 2, 0);
    grid->addWidget(choices[i], i * 2 + 1, 0);
    qv::NameDropDown(choices[i], titles[i]);
    qv::NameDropDown(subchannels[i], kinds[i] + QStringLiteral(" Sub-channel"));
    grid->addWidget(qv::PlainLabel(QStringLiteral("Sub-channel"), formats), i * 2, 1);
    grid->addWidget(subchannels[i], i * 2 + 1, 1);
    grid->addWidget(sectorMaps[i], i * 2 + 1, 2);
    grid->addWidget(subchannelMaps[i], i * 2 + 1, 3);
  }

  auto* device = new QGroupBox(QStringLiteral("Ripping Device"), this);
  DriveEdit = new QLineEdit(device);
  DriveEdit->setObjectName(QStringLiteral("DriveEdit"));
  DriveEdit->setReadOnly(true);
  SpeedComboBox = new QComboBox(device);
  SpeedComboBox->setObjectName(QStringLiteral("SpeedComboBox"));
  auto* deviceGrid = new QGridLayout(device);
  deviceGrid->addWidget(qv::CaptionFor(DriveEdit, QStringLiteral("Drive")), 0, 0);
  deviceGrid->addWidget(DriveEdit, 1, 0);
  deviceGrid->addWidget(qv::CaptionFor(SpeedComboBox, QStringLiteral("Reading Speed")), 0, 1);
  deviceGrid->addWidget(SpeedComboBox, 1, 1);

  IgnoreBadSectors = new QCheckBox(QStringLiteral("Ignore Bad Sectors"), this);
  IgnoreBadSectors->setObjectName(QStringLiteral("IgnoreBadSectors"));
  IgnoreBadSectors->setChecked(true);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(IgnoreBadSectors);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(formats);
  layout->addWidget(device);
  layout->addLayout(buttons);

  connect(Mode1ComboBox, &QComboBox::activated, this, &TTrackRipperOptionsForm::Mode1ComboBoxChange);
  connect(Mode2ComboBox, &QComboBox::activated, this, &TTrackRipperOptionsForm::Mode2ComboBoxChange);
  connect(AudioComboBox, &QComboBox::activated, this, &TTrackRipperOptionsForm::AudioComboBoxChange);
  connect(Mode1SubchanComboBox, &QComboBox::activated, this, &TTrackRipperOptionsForm::Mode1SubchanComboBoxChange);
  connect(Mode2SubchanComboBox, &QComboBox::activated, this, &TTrackRipperOptionsForm::Mode2SubchanComboBoxChange);
  connect(AudioSubchanComboBox, &QComboBox::activated, this, &TTrackRipperOptionsForm::AudioSubchanComboBoxChange);
  connect(OKBtn, &QPushButton::clicked, this, &TTrackRipperOptionsForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  ChooseFileName = [this] {
    return QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("ISO, PCM and WAV (*.ISO *.WAV *.PCM)"));
  };
}

void TTrackRipperOptionsForm::showEvent(QShowEvent* event) {
  if (event->spontaneous() || ReaderList.Count() == 0) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
      qv::MessageDlg(QStringLiteral("There are no detected ripping devices!"), qv::MsgType::Error, qv::mbOK);
    return;
  }
  // Filled first and sized to what it shows, then centred on its opener at that size.
  FormShow();
  adjustSize();
  QDialog::showEvent(event);
}

void TTrackRipperOptionsForm::FormShow() {
  DriveEdit->setText(Drive.Vendor + QLatin1Char(' ') + Drive.Product);
  SpeedComboBox->clear();
  if (Drive.ReadSpeeds)
    for (const TSpeedEntry& speed : *Drive.ReadSpeeds) SpeedComboBox->addItem(speed.Text, speed.KBps);
  SpeedComboBox->setCurrentIndex(SpeedComboBox->count() > 0 ? 0 : -1);
  Mode1ComboBox->setCurrentIndex(0);
  Mode1ComboBoxChange();
  Mode2ComboBox->setCurrentIndex(1);
  Mode2ComboBoxChange();
  AudioComboBox->setCurrentIndex(0);
  AudioComboBoxChange();
  for (QComboBox* box : {Mode1SubchanComboBox, Mode2SubchanComboBox, AudioSubchanComboBox}) box->setCurrentIndex(0);
  Mode1SubchanComboBoxChange();
  Mode2SubchanComboBoxChange();
  AudioSubchanComboBoxChange();
}

void TTrackRipperOptionsForm::Mode1ComboBoxChange() {
  Mode1SectorMap->setText(Mode1ComboBox->currentIndex() == 0 ? QStringLiteral("2048 bytes user data")
                                                             : QStringLiteral("2352 bytes whole sector"));
  Mode1SubchanComboBoxChange();
}

void TTrackRipperOptionsForm::Mode2ComboBoxChange() {
  Mode2SectorMap->setText(Mode2ComboBox->currentIndex() == 0 ? QStringLiteral("2336 bytes from the sub-header")
                                                             : QStringLiteral("2352 bytes whole sector"));
  Mode2SubchanComboBoxChange();
}

void TTrackRipperOptionsForm::AudioComboBoxChange() { AudioSubchanComboBoxChange(); }

void TTrackRipperOptionsForm::Mode1SubchanComboBoxChange() {
  subchannelChange(Mode1SubchanComboBox, Mode1ComboBox->currentIndex() == 1, Mode1SubchanMap);
}

void TTrackRipperOptionsForm::Mode2SubchanComboBoxChange() {
  subchannelChange(Mode2SubchanComboBox, Mode2ComboBox->currentIndex() == 1, Mode2SubchanMap);
}

void TTrackRipperOptionsForm::AudioSubchanComboBoxChange() {
  subchannelChange(AudioSubchanComboBox, AudioComboBox->currentIndex() == 1, AudioSubchanMap);
}

TRipOptions TTrackRipperOptionsForm::Options() const {
  TRipOptions options;
  options.AudioFormat = TRipAudioFormat(AudioComboBox->currentIndex());
  options.AudioSubchannel = TRipSubchannel(AudioSubchanComboBox->currentIndex());
  options.Mode1Format = TRipDataFormat(Mode1ComboBox->currentIndex());
  options.Mode1Subchannel = TRipSubchannel(Mode1SubchanComboBox->currentIndex());
  options.Mode2Format = TRipDataFormat(Mode2ComboBox->currentIndex());
  options.Mode2Subchannel = TRipSubchannel(Mode2SubchanComboBox->currentIndex());
  options.IgnoreBadSectors = IgnoreBadSectors->isChecked();
  return options;
}

void TTrackRipperOptionsForm::OKBtnClick() {
  if (job_.Running()) return;
  const QString fileName = ChooseFileName ? ChooseFileName() : QString();
  if (fileName.isEmpty()) return;
  TRipOptions options = Options();
  options.FileName = fileName;
  std::vector<TRipTrack> tracks;
  for (size_t i = 0; i < TrackItems.size(); ++i)
    if (i < Selected.size() && Selected[i]) tracks.push_back({TrackItems[i], int(i) + 1});
  const int kbps = SpeedComboBox->currentData().isValid() ? SpeedComboBox->currentData().toInt() : kFastestSpeed;
  const QString speedText = SpeedComboBox->currentText();
  hide();  // ends the modal call; the opener keeps the dialog until the job has ended
  job_.TrackCaption = QStringLiteral("Saving Track %1 Image");
  job_.Start(status_, HostForm, QStringLiteral("[Copying Tracks]"), QStringLiteral("Copy"), SelectedSectors,
             [drive = Drive, kbps, speedText, tracks, options](const TToolRun& run) {
               TSCSIStatus status;
               if (SetCDSpeed(drive.HostAdapter, drive.Target, uint16_t(kbps), kFastestSpeed, status))
                 run.AddLogLine(QStringLiteral("Unable to change reading speed"));
               else
                 run.AddLogLine(QStringLiteral("Reading speed set to ") + speedText);
               return RipTracks(drive, tracks, options, run);
             });
}
