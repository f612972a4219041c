/*
 * Runs the equalizer compiler window: the constructor lays out the fixed controls, then FormCreate
 * loads the saved band gains into the sliders and starts MMTrigger1 decoding the track into the
 * "STORAGE" work file. When that decode finishes, MMTrigger1Stop makes it the source and enables
 * the preview and compile buttons. The preview plays the source through EQ into WaveOut, while
 * Connector feeds the spectrum and a timer moves the gauge. "Complie" renders the source through
 * EQ into the "directive" work file on Trigger; TriggerStop then asks for the MP3's name and
 * starts Encoder, and EncoderStop deletes both work files and accepts. Every close passes through
 * done, which stops the workers before the window goes.
 */
#include "app/mp3toolswin/offline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSignalBlocker>
#include <QTimer>
#include <cmath>
#include <optional>

#include "app/media/eqinifile.h"
#include "app/mp3tools/encoderchoices.h"
#include "app/mp3tools/eqrender.h"
#include "app/mp3tools/mp3towav.h"
#include "app/mp3tools/reencode.h"
#include "app/mp3tools/targetchecks.h"
#include "app/mp3tools/workfiles.h"
#include "app/widgets/mmspectrum.h"
#include "platform/audio/wavfile.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/paths/apppath.h"
#include "platform/dialogs/comboboxwidth.h"
#include "platform/dialogs/plainlabel.h"

// PauseClick flips this flag: 0 means the next click pauses the output, 1 means it resumes it.
uint8_t PreviewPauseFlag = 0;

namespace {

// The slider of each band, by band number.
const char* const kSliderNames[16] = {"MMBitmapSlider11", "MMBitmapSlider12", "MMBitmapSlider13", "MMBitmapSlider14",
                                      "MMBitmapSlider15", "MMBitmapSlider16", "MMBitmapSlider17", "MMBitmapSlider18",
                                      "MMBitmapSlider19", "MMBitmapSlider20", "MMBitmapSlider2",  "MMBitmapSlider1",
                                      "MMBitmapSlider3",  "MMBitmapSlider4",  "MMBitmapSlider5",  "MMBitmapSlider6"};

// Names a widget and sets its fixed geometry, then returns it with its own type, so one expression
// can create, place and assign a widget.
template <class W>
W* Place(W* w, const char* name, int x, int y, int width, int height) {
  w->setObjectName(QLatin1String(name));
  w->setGeometry(x, y, width, height);
  return w;
}

// Each box starts at 86 by 20 with no item selected (index -1), so it shows its placeholder
// caption; the constructor later sets its width from BoxWidth.
QComboBox* Box(QWidget* parent, const char* name, const QStringList& items, const QString& text, int x, int y) {
  auto* box = Place(new QComboBox(parent), name, x, y, 86, 20);
  box->addItems(items);
  box->setPlaceholderText(text);
  box->setCurrentIndex(-1);
  return box;
}

// What a drop-down list needs to show its longest item and its caption.
int BoxWidth(const QComboBox* box) {
  // The caption is measured too, because at index -1 the box shows the caption, and the caption
  // can be wider than every item.
  QStringList texts{box->placeholderText()};
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return qv::ComboBoxWidthFor(box, texts);
}

}  // namespace

TMpegEdit::TMpegEdit(const QString& track, const QString& playing, QWidget* parent)
    : QDialog(parent), track_(track), playing_(playing) {
  setObjectName(QStringLiteral("MpegEdit"));
  setWindowTitle(QStringLiteral("MP3 Quorvane Digital Compiler"));
  setFixedSize(376, 192);
  Label1 = Place(qv::PlainLabel(QString(), this), "Label1", 8, 4, 360, 16);
  Gauge = Place(new QProgressBar(this), "Gauge", 8, 22, 360, 12);
  Gauge->setRange(0, 100);
  Gauge->setValue(0);
  Gauge->setFormat(QStringLiteral("Digital Compile Progress"));
  Gauge->setAccessibleName(Gauge->format());
  for (int band = 0; band < 16; ++band) {
    // The sliders stand 16 px apart from x = 8: band 0 sits at 8 and band 15 at 248. The "Tag"
    // property holds the band number.
    auto* slider = Place(new QSlider(Qt::Vertical, this), kSliderNames[band], 8 + band * 16, 40, 14, 90);
    slider->setRange(-16, 16);
    slider->setProperty("Tag", band);
    BandSliders[size_t(band)] = slider;
    // Every band follows its slider, the fourth included.
    connect(slider, &QSlider::valueChanged, this, [this, band](int value) { EQ.setGain(band, float(value)); });
  }
  DFWImageButton1 = Place(new QPushButton(QStringLiteral("Preview"), this), "DFWImageButton1", 270, 40, 98, 22);
  DFWImageButton2 = Place(new QPushButton(QStringLiteral("Stop"), this), "DFWImageButton2", 270, 64, 98, 22);
  DFWImageButton3 = Place(new QPushButton(QStringLiteral("Pause"), this), "DFWImageButton3", 270, 88, 98, 22);
  MMSpectrum2 = Place(new TMMSpectrum(this), "MMSpectrum2", 270, 112, 98, 20);
  // The analyser works on 256-point transforms of what Connector takes from the output, and
  // MMSpectrum2 draws its result.
  Spectrum.setFFTLength(256);
  Spectrum.Enabled = true;
  Connector.Spectrum1 = &Spectrum;
  MMSpectrum2->setAnalyzer(&Spectrum);
  FlatComboBox1 = Box(this, "FlatComboBox1",
                      {"320", "256", "224", "192", "160", "128", "112", "96", "80", "64", "56", "48", "40", "32"},
                      QStringLiteral("Bitrate"), 8, 136);
  FlatComboBox2 = Box(this, "FlatComboBox2", {"Stereo", "Mono", "JStereo", "DualChannel"}, QStringLiteral("Mode"), 98, 136);
  combobox1 = Box(this, "combobox1", {"44100", "32000", "22050"}, QStringLiteral("Sample Rate"), 188, 136);
  // Each box shows its caption only until a value is chosen: the caption is its name.
  for (QComboBox* box : {FlatComboBox1, FlatComboBox2, combobox1}) qv::NameDropDown(box, box->placeholderText());
  // The three boxes stand in a row, each as wide as its longest text or its caption needs
  // (the font decides); the window widens when the row does not fit beside the buttons.
  int buttonsX = 8;
  // Worked example: with box widths of 100, 120 and 110, the boxes start at 8, 112 and 236, and
  // buttonsX ends at 350.
  for (QComboBox* box : {FlatComboBox1, FlatComboBox2, combobox1}) {
    const int w = BoxWidth(box);
    box->setGeometry(buttonsX, 136, w, 20);
    buttonsX += w + 4;
  }
  // Continuing the example: 350 + 4 = 354, so the window becomes 452 wide. Narrower boxes fall
  // back to 278, which gives the designed width of 376.
  buttonsX = std::max(278, buttonsX + 4);
  setFixedSize(buttonsX + 98, 192);
  // The label, the gauge and the right-hand column follow the new width. The column stays 8 px
  // from the right edge, so at 376 the 98-wide buttons sit at x = 270, where they were placed.
  Label1->setGeometry(8, 4, width() - 16, 16);
  Gauge->setGeometry(8, 22, width() - 16, 12);
  for (QWidget* w : std::initializer_list<QWidget*>{DFWImageButton1, DFWImageButton2, DFWImageButton3, MMSpectrum2})
    w->move(width() - 8 - w->width(), w->y());
  CopyrightBox = Place(new QCheckBox(QStringLiteral("Copyright"), this), "CopyrightBox", 8, 160, 80, 16);
  CRCBox = Place(new QCheckBox(QStringLiteral("CRC"), this), "CRCBox", 90, 160, 50, 16);
  EnableVBRBox = Place(new QCheckBox(QStringLiteral("Enable VBR"), this), "EnableVBRBox", 142, 160, 90, 16);
  WriteVBRHeadersBox = Place(new QCheckBox(QStringLiteral("Write VBR Headers"), this), "WriteVBRHeadersBox", 8, 176, 140, 16);
  // The boxes start as the encoder is designed, so what they show is what it does.
  const qv::TEncoderChecks design = qv::DesignChecks();
  CopyrightBox->setChecked(design.Copyright);
  CRCBox->setChecked(design.CRC);
  EnableVBRBox->setChecked(design.EnableVBR);
  WriteVBRHeadersBox->setChecked(design.WriteVBRHeader);
  // "Exit" and "Complie" stand at buttonsX, just right of the row of boxes.
  FlatButton1 = Place(new QPushButton(QStringLiteral("Exit"), this), "FlatButton1", buttonsX, 134, 90, 22);
  FlatButton2 = Place(new QPushButton(QStringLiteral("Complie"), this), "FlatButton2", buttonsX, 160, 90, 22);
  // At y = 200 this row lies below the 192-pixel window.
  FileButton = Place(new QPushButton(QStringLiteral("&File..."), this), "FileButton", 8, 200, 80, 22);
  PreviewButton = Place(new QPushButton(QStringLiteral("&Preview"), this), "PreviewButton", 96, 200, 80, 22);
  SaveButton = Place(new QPushButton(QStringLiteral("&Save"), this), "SaveButton", 184, 200, 80, 22);
  StopButton = Place(new QPushButton(QStringLiteral("S&top"), this), "StopButton", 272, 200, 80, 22);
  // These buttons stay disabled until there is a source. MMTrigger1Stop enables the track's
  // buttons and "Complie"; FileClick enables "&Preview" and "&Save".
  for (QPushButton* b : {DFWImageButton1, DFWImageButton2, DFWImageButton3, FlatButton2, PreviewButton, SaveButton, StopButton})
    b->setEnabled(false);
  // The keyboard's row works on a wave file of the user's; its "Preview" and "Stop" are
  // told apart from the track's buttons above by what they work on.
  FileButton->setAccessibleName(QStringLiteral("File, open a wave file"));
  PreviewButton->setAccessibleName(QStringLiteral("Preview wave file"));
  SaveButton->setAccessibleName(QStringLiteral("Save wave file"));
  StopButton->setAccessibleName(QStringLiteral("Stop wave file"));
  // These save dialogs never ask whether to replace a file. chooseMp3 and SaveClick ask through
  // ConfirmReplace after checking the name.
  SaveDialog1 = qv::SaveFileDialog(this, QString(), QStringLiteral("MP3 Files (*.mp3)"), QStringLiteral(".mp3"));
  WaveSaveDialog = qv::SaveFileDialog(this, QStringLiteral("Save Wave File"), QStringLiteral("Wave-Files (*.wav)"), QStringLiteral(".wav"));
  WaveOpenDialog = qv::OpenFileDialog(this, QStringLiteral("Open Wave File"), QStringLiteral("Wave-Files (*.wav)"));
  previewTimer_ = new QTimer(this);
  // While a preview plays, the gauge is updated from the source's position every 100 ms.
  previewTimer_->setInterval(100);

  connect(DFWImageButton1, &QPushButton::clicked, this, [this] {
    PreviewClick();
    // The label changes only when the output actually started; PreviewClick reports a source that
    // cannot be opened on its own.
    if (WaveOut.state() == qv::TMMWaveOut::State::Playing) Label1->setText(QStringLiteral("Playing Track"));
  });
  connect(DFWImageButton2, &QPushButton::clicked, this, [this] {
    StopClick();
    Label1->setText(QStringLiteral("Track Stopped"));
    Gauge->setValue(0);
  });
  connect(DFWImageButton3, &QPushButton::clicked, this, &TMpegEdit::PauseClick);
  connect(FlatButton1, &QPushButton::clicked, this, &TMpegEdit::FlatButton1Click);
  connect(FlatButton2, &QPushButton::clicked, this, &TMpegEdit::FlatButton2Click);
  connect(FileButton, &QPushButton::clicked, this, &TMpegEdit::FileClick);
  connect(PreviewButton, &QPushButton::clicked, this, &TMpegEdit::PreviewClick);
  connect(SaveButton, &QPushButton::clicked, this, &TMpegEdit::SaveClick);
  connect(StopButton, &QPushButton::clicked, this, &TMpegEdit::StopClick);
  // Each box change goes into Boxes first, and Boxes then copies the whole choice into LameCoder1,
  // so the encoder always matches what the boxes hold.
  connect(FlatComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    Boxes.SetBitrate(t);
    Boxes.ApplyTo(LameCoder1);
  });
  connect(FlatComboBox2, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    Boxes.SetMode(t);
    Boxes.ApplyTo(LameCoder1);
  });
  connect(combobox1, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    // A new sample rate can move the bit rate to one the encoder takes at that rate. The returned
    // flags say whether it did, and offerBitrates rebuilds the bit-rate list to match.
    const unsigned moved = Boxes.SetSampleRate(t);
    Boxes.ApplyTo(LameCoder1);
    offerBitrates(moved & qv::TEncoderBoxes::BitrateMoved);
  });
  for (QCheckBox* box : {CopyrightBox, CRCBox, EnableVBRBox, WriteVBRHeadersBox})
    connect(box, &QCheckBox::toggled, this, &TMpegEdit::readChecks);
  // Runs when the output stops, whether the file ended or Stop was pressed: the gauge timer and
  // the spectrum feed stop with it.
  connect(&WaveOut, &qv::TMMWaveOut::OnStop, this, [this] {
    previewTimer_->stop();
    Connector.setEnabled(false);
    Label1->setText(QStringLiteral("Track Stopped"));
  });
  connect(previewTimer_, &QTimer::timeout, this, [this] {
    const int64_t length = SourceWave.Length();
    // Worked example: at position 2,500,000 of 10,000,000 the gauge shows 25. A zero length shows
    // 0 and avoids dividing by zero.
    Gauge->setValue(length > 0 ? int(SourceWave.Position() * 100 / length) : 0);
  });
  // One handler serves all three triggers, and it reads progress from the trigger that reported,
  // so the gauge shows whichever job is running.
  for (qv::TMMTrigger* t : {&MMTrigger1, &Trigger, &Encoder})
    connect(t, &qv::TMMTrigger::OnBufferReady, this, [this, t] { Gauge->setValue(t->Progress()); });
  connect(&MMTrigger1, &qv::TMMTrigger::OnStop, this, &TMpegEdit::MMTrigger1Stop);
  connect(&Trigger, &qv::TMMTrigger::OnStop, this, &TMpegEdit::TriggerStop);
  connect(&Encoder, &qv::TMMTrigger::OnStop, this, &TMpegEdit::EncoderStop);

  // LameCoder1 starts with the design's settings, the same settings the check boxes were set from.
  qv::SetDesignSettings(LameCoder1);
  // The output queues 25 buffers of 4096 bytes, read from SourceWave through EQ.
  WaveOut.setBufferSize(4096);
  WaveOut.setNumBuffers(25);
  WaveOut.setInput(&SourceWave, &EQ, nullptr);
  // FormCreate runs last, after every connect, so the decode it starts is sure to reach
  // MMTrigger1Stop when it ends.
  FormCreate();
}

TMpegEdit::~TMpegEdit() {
  // stopAll waits for each worker before the members it uses are destroyed.
  stopAll();
  deleteWorkFiles();
  // The display outlives the analyser it draws: it is one of the window's children.
  MMSpectrum2->setAnalyzer(nullptr);
}

void TMpegEdit::FormCreate() {
  // The standard bands and a 44100 Hz rate come first, so EQ has bands even when the saved state
  // cannot be loaded.
  EQ.setFilters(qv::TMMEqualizer::StandardBands());
  EQ.setSampleRate(44100);
  try {
    qv::LoadFromIniFile(EQ, TAppPath::GetPath() + qv::kEqStateFileName, qv::kEqStateName);
  } catch (const qv::EqualizerFileError& e) {
    // A saved state that cannot be read is reported but does not stop the window; the bands keep
    // whatever the load left.
    qv::ShowToolError(e.message());
  }
  const std::vector<qv::TMMEQFilter> bands = EQ.Filters();
  for (size_t band = 0; band < BandSliders.size(); ++band) {
    // The sliders have no captions; the reader says which frequencies each one moves.
    BandSliders[band]->setAccessibleName(EQ.BandName(int(band)));
    // The blocker stops each setValue from calling EQ.setGain again, because EQ already holds
    // these gains.
    QSignalBlocker quiet(BandSliders[band]);
    // Gains are truncated toward zero: 3.7 shows as 3 and -2.5 as -2. A slider beyond EQ's band
    // count shows 0.
    BandSliders[band]->setValue(band < bands.size() ? int(std::trunc(bands[band].Gain)) : 0);
  }
  EQ.Open();
  Label1->setText(QStringLiteral("Loading file into memory!"));
  storage_ = qv::NewWorkFile(QStringLiteral("STORAGE"));
  // Without a work file nothing is decoded, every button except "Exit" and "&File..." stays
  // disabled, and the window stays open.
  if (storage_.isEmpty()) {
    qv::ShowToolError(QStringLiteral("Cannot create a work file in %1").arg(TAppPath::WorkPath()));
    return;
  }
  // The worker gets copies of both paths, so it never reads the window's members.
  const QString track = track_, storage = storage_;
  MMTrigger1.Start([track, storage](qv::TMMTrigger::Control& c) { qv::DecodeMp3ToWav(track, storage, c); });
}

void TMpegEdit::MMTrigger1Stop(qv::TMMTrigger::Ending ending, const QString& error) {
  Gauge->setValue(0);
  // A cancelled decode ends quietly; only a failure is shown, both in the label and in a box.
  if (ending != qv::TMMTrigger::Ending::Finished) {
    if (ending == qv::TMMTrigger::Ending::Failed) {
      Label1->setText(error);
      qv::ShowToolError(error);
    }
    return;
  }
  // Only a complete decode becomes the source that the preview and the compile read.
  sourceFile_ = storage_;
  for (QPushButton* b : {DFWImageButton1, DFWImageButton2, DFWImageButton3, FlatButton2}) b->setEnabled(true);
  Label1->setText(QStringLiteral("Engine Ready.."));
}

void TMpegEdit::PreviewClick() {
  if (sourceFile_.isEmpty()) return;
  try {
    // The file name is set again at each start, so a wave file picked with "&File..." is played
    // the next time.
    SourceWave.setFileName(sourceFile_);
    WaveOut.Start();
    // The connector runs on the output's clock, taken at each start.
    Connector.setEnabled(false);
    Connector.setEnabled(true);
    previewTimer_->start();
  } catch (const qv::AudioSourceError& e) {
    qv::ShowToolError(e.message());
  }
}

void TMpegEdit::StopClick() {
  WaveOut.Stop();
  // This also cancels a running render, whether it belongs to a compile or to "&Save"; TriggerStop
  // then re-enables "Complie". A running encode is not touched.
  Trigger.Cancel();
  previewTimer_->stop();
}

void TMpegEdit::PauseClick() {
  if (PreviewPauseFlag == 0) {
    WaveOut.Pause();
    PreviewPauseFlag = 1;
  } else {
    WaveOut.Restart();
    PreviewPauseFlag = 0;
  }
}

void TMpegEdit::readChecks() {
  // All four boxes are read together on every toggle, so Boxes never holds a mix of old and new
  // checks.
  Boxes.SetChecks({CopyrightBox->isChecked(), CRCBox->isChecked(), EnableVBRBox->isChecked(), WriteVBRHeadersBox->isChecked()});
  Boxes.ApplyTo(LameCoder1);
}

void TMpegEdit::offerBitrates(bool moved) {
  // Only the bit rates the encoder takes at the chosen rate. A bit rate the box showed
  // stays shown, and one the new rate moved (from the design's 320 too) is shown: the box
  // never hides a rate the encoder would use.
  const bool shown = FlatComboBox1->currentIndex() >= 0;
  // The blocker stops clear and addItems from sending an empty or passing text into
  // Boxes.SetBitrate.
  QSignalBlocker quiet(FlatComboBox1);
  FlatComboBox1->clear();
  FlatComboBox1->addItems(Boxes.BitrateItems());
  FlatComboBox1->setCurrentIndex(shown || moved ? FlatComboBox1->findText(Boxes.Bitrate()) : -1);
}

void TMpegEdit::FlatButton2Click() {
  // Only one render or encode runs at a time. sourceFile_ stays empty until the decode finishes or
  // a wave file is chosen.
  if (sourceFile_.isEmpty() || Trigger.Running() || Encoder.Running()) return;
  // The encoder's answer comes before the render and the question for a name: the render
  // keeps the source's rate and channels, which is what the encoder will be given.
  readChecks();
  const std::optional<qv::WavDataChunk> wav = qv::FindWavData(sourceFile_);
  // When no data chunk is found, nothing is refused here and the render goes ahead.
  const QString refusal = wav ? qv::EncoderRefusal(LameCoder1, wav->SampleRate, wav->Channels) : QString();
  if (!refusal.isEmpty()) {
    qv::ShowToolError(refusal);
    return;
  }
  // The preview is stopped before the render starts.
  WaveOut.Stop();
  // The directive work file is created once and reused by later compiles.
  if (directive_.isEmpty()) directive_ = qv::NewWorkFile(QStringLiteral("directive"));
  if (directive_.isEmpty()) {
    qv::ShowToolError(QStringLiteral("Cannot create a work file in %1").arg(TAppPath::WorkPath()));
    return;
  }
  // This marks the render as the compile's own, so TriggerStop encodes it; "&Save" clears the
  // mark.
  compileRender_ = true;
  startRender(directive_);
  // "Complie" stays disabled until a render or encode fails, or a render ends without finishing.
  FlatButton2->setEnabled(false);
}

void TMpegEdit::startRender(const QString& dest) {
  const QString source = sourceFile_;
  // The worker renders with a snapshot of the bands, so moving a slider during the render leaves
  // the render unchanged.
  const qv::TMMEqualizer::Settings bands = EQ.settings();
  // Enabling "S&top" lets the keyboard row cancel the render.
  StopButton->setEnabled(true);
  Trigger.Start([source, dest, bands](qv::TMMTrigger::Control& c) { qv::RenderThroughEqualizer(source, dest, bands, c); });
}

void TMpegEdit::TriggerStop(qv::TMMTrigger::Ending ending, const QString& error) {
  WaveOut.Close();
  previewTimer_->stop();
  Gauge->setValue(0);
  for (QPushButton* b : {PreviewButton, SaveButton, FileButton}) b->setEnabled(true);
  StopButton->setEnabled(false);
  const bool compile = compileRender_;
  // The flag is cleared before any early return, so the next render starts unmarked.
  compileRender_ = false;
  // Only a complete render made for this compile is encoded: never an older one, never
  // the WAV "&Save" wrote.
  if (ending != qv::TMMTrigger::Ending::Finished || !compile) {
    FlatButton2->setEnabled(true);
    if (ending == qv::TMMTrigger::Ending::Failed) qv::ShowToolError(error);
    return;
  }
  const QString target = chooseMp3();
  // Cancelling the MP3's name throws away the render and closes the window.
  if (target.isEmpty()) {
    deleteWorkFiles();
    reject();
    return;
  }
  Label1->setText(QStringLiteral("Creating new MP3 track-"));
  startEncode(target);
}

QString TMpegEdit::chooseMp3() {
  for (;;) {
    // The dialog is asked again after a refused name, or when the user declines to replace a file.
    // Only a cancel ends the loop with an empty name.
    const QString target = SaveDialog1 ? SaveDialog1(qv::SuggestedName(track_)) : QString();
    if (target.isEmpty()) return {};
    // The name is refused if it is, for example, the track being compiled or the track the main
    // window is playing.
    const QString refusal = qv::TargetRefusal(target, track_, playing_);
    if (!refusal.isEmpty()) {
      qv::ShowToolError(refusal);
      continue;
    }
    if (qv::ConfirmReplace(target)) return target;
  }
}

void TMpegEdit::startEncode(const QString& target) {
  // The encode works on a copy of the settings: the boxes stay free to change.
  encoding_ = std::make_shared<TLameCoder>();
  encoding_->Assign(LameCoder1);
  const std::shared_ptr<TLameCoder> coder = encoding_;
  const QString wav = directive_;
  Encoder.Start([coder, wav, target](qv::TMMTrigger::Control& c) { qv::EncodeToMp3(*coder, wav, target, c); });
}

void TMpegEdit::EncoderStop(qv::TMMTrigger::Ending ending, const QString& error) {
  encoding_.reset();
  Gauge->setValue(0);
  // On a failure "Complie" comes back; a cancelled encode returns without changing anything.
  if (ending == qv::TMMTrigger::Ending::Failed) {
    FlatButton2->setEnabled(true);
    qv::ShowToolError(error);
    return;
  }
  if (ending != qv::TMMTrigger::Ending::Finished) return;
  Label1->setText(QStringLiteral("Finished file"));
  // A finished encode deletes both work files and closes the window as accepted.
  deleteWorkFiles();
  accept();
}

void TMpegEdit::FileClick() {
  const QString file = WaveOpenDialog ? WaveOpenDialog(QString()) : QString();
  if (file.isEmpty()) return;
  // The wave file replaces sourceFile_, which the preview, "&Save" and "Complie" all read.
  sourceFile_ = file;
  PreviewButton->setEnabled(true);
  SaveButton->setEnabled(true);
}

void TMpegEdit::SaveClick() {
  if (sourceFile_.isEmpty() || Trigger.Running()) return;
  const QString target = WaveSaveDialog ? WaveSaveDialog(QString()) : QString();
  if (target.isEmpty()) return;
  // The WAV may not overwrite the source it is rendered from.
  const QString refusal = qv::TargetRefusal(target, sourceFile_);
  if (!refusal.isEmpty()) {
    qv::ShowToolError(refusal);
    return;
  }
  if (!qv::ConfirmReplace(target)) return;
  // This render only writes the chosen WAV: TriggerStop does not encode it.
  compileRender_ = false;
  startRender(target);
}

void TMpegEdit::FlatButton1Click() { reject(); }

void TMpegEdit::stopAll() {
  // A running encode is cancelled first; each Close waits for its worker to let go.
  Encoder.Close();
  encoding_.reset();
  Trigger.Close();
  MMTrigger1.Close();
  previewTimer_->stop();
  // The spectrum feed stops before the output it reads is closed.
  Connector.setEnabled(false);
  WaveOut.Close();
  SourceWave.close();
}

void TMpegEdit::deleteWorkFiles() {
  qv::DeleteWorkFile(storage_);
  qv::DeleteWorkFile(directive_);
}

void TMpegEdit::done(int result) {
  // Every way out (Exit, accept, reject or closing the window) passes through done, so the workers
  // stop and the work files go before the dialog hides.
  stopAll();
  deleteWorkFiles();
  QDialog::done(result);
}
