/*
 * The player's behaviour behind the main window's controls. The constructor chains source,
 * equalizer and volume into the output and hands the meters and spectrum to the connector. The
 * play entries pick the selected playlist item, and startFrom opens and starts it, passing over
 * items that fail. The output's stop event then either advances to the next item or returns the
 * display to idle, decided by the shared flags FPlaying, FStopRequested and FImporting. Timers
 * refresh the slider, the time text and the blinking image, and repeat a seek while rewind or
 * forward is held. The knob acts on item selection, volume or panning according to KnobMode.
 */
#include "app/player/player.h"

#include <cmath>

namespace qv {

namespace {
// Shown when idle; this differs from PlayTimeText(0), which gives "0:00.000".
const QString kZeroTime = QStringLiteral("0:00:00");
}

// A negative time shows as zero. 59,999 ms gives "0:59.999", 3,723,456 ms gives "1:02:03.456", and
// 90,000,000 ms (25 hours) gives "1:01:00:00.000".
QString PlayTimeText(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t milli = ms % 1000, totalSeconds = ms / 1000;
  const int64_t seconds = totalSeconds % 60, totalMinutes = totalSeconds / 60;
  const int64_t minutes = totalMinutes % 60, totalHours = totalMinutes / 60;
  const int64_t hours = totalHours % 24, days = totalHours / 24;
  if (totalHours == 0) return QString::asprintf("%d:%2.2d.%3.3d", int(totalMinutes), int(seconds), int(milli));
  if (days == 0)
    return QString::asprintf("%d:%2.2d:%2.2d.%3.3d", int(hours), int(minutes), int(seconds), int(milli));
  return QString::asprintf("%d:%2.2d:%2.2d:%2.2d.%3.3d", int(days), int(hours), int(minutes), int(seconds), int(milli));
}

QString PathFileName(const QString& path) {
  // lastIndexOf gives -1 for an absent separator, so a path without any returns whole.
  // "C:track.mp3" gives "track.mp3".
  const int cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
  return path.mid(cut + 1);
}

// TrackInfCaptions indexes this list by position 1 to 14, so the order here fixes which value
// follows which caption.
QStringList TrackInfResetCaptions() {
  return {QStringLiteral("[Title]"),        QStringLiteral("Track Version-"), QStringLiteral("Layer-"),
          QStringLiteral("CRC Exists-"),    QStringLiteral("KBitRate-"),      QStringLiteral("BitRate-"),
          QStringLiteral("SamplingRate-"),  QStringLiteral("Padding-"),       QStringLiteral("PaddingLen-"),
          QStringLiteral("ChannelMode-"),   QStringLiteral("ChannelModeExt-"), QStringLiteral("Copyright-"),
          QStringLiteral("Original-"),      QStringLiteral("Emphasis-"),      QStringLiteral("FrameLen-")};
}

QStringList TrackInfCaptions(const TAudioInfo& info, const QString& fileName) {
  const TMpegFrameHdr& h = info.FrameHdr;
  auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
  const QStringList reset = TrackInfResetCaptions();
  return {QStringLiteral("[") + fileName + QStringLiteral("]"),
          reset[1] + h.VersionName(),
          reset[2] + h.LayerName(),
          reset[3] + flag(h.CRCPresent()),
          reset[4] + QString::number(h.Bitrate()),
          reset[5] + QString::number(h.BitrateBps()),
          reset[6] + QString::number(h.SampleRate()),
          reset[7] + flag(h.Padding()),
          reset[8] + QString::number(h.PaddingLength()),
          reset[9] + QString::number(h.ChannelMode()),
          reset[10] + h.ModeExtensionName(),
          reset[11] + flag(h.Copyright()),
          reset[12] + flag(h.Original()),
          reset[13] + QString::number(h.Emphasis()),
          reset[14] + QString::number(h.FrameLength())};
}

TPlayer::TPlayer(PlayerPlaylist& list, PlayerView& view, QObject* parent)
    : QObject(parent),
      Timer1(clock_, 1000, [this] { Timer1Timer(); }),
      Timer3(clock_, 800, [this] { Timer3Timer(); }),
      Timer5(clock_, 100, [this] { MMConnector1.setEnabled(true); }),
      Timer6(clock_, 100, [this] { Timer6Timer(); }),
      timerup(clock_, 50, [this] { timerupTimer(); }),
      timerup2(clock_, 50, [this] { timerup2Timer(); }),
      list_(list),
      view_(view) {
  // Samples flow from the source through the equalizer to the volume before reaching the output;
  // the equalizer works at 44,100 Hz.
  MMWaveOutx1.setInput(&MMAudioFileX1, &eq, &MMVolumex1);
  eq.setSampleRate(44100);
  MMLevel1.Channel = MeterChannel::Right;
  MMLevel2.Channel = MeterChannel::Left;
  MMLevel1.Samples = MMLevel2.Samples = 250;
  MMSpectrum1.setFFTLength(256);
  MMConnector1.Level1 = &MMLevel1;
  MMConnector1.Level2 = &MMLevel2;
  MMConnector1.Spectrum1 = &MMSpectrum1;
  MMLevel1.Enabled = MMLevel2.Enabled = MMSpectrum1.Enabled = true;
  // These two events enable the timers and drive the automatic advance.
  connect(&MMWaveOutx1, &TMMWaveOut::OnStart, this, &TPlayer::MMWaveOutX1Start);
  connect(&MMWaveOutx1, &TMMWaveOut::OnStop, this, &TPlayer::MMWaveOutX1Stop);
  MMConnector1.setEnabled(true);
  Timer5.setEnabled(true);
}

TPlayer::~TPlayer() {
  // Disconnected first, so any event raised while closing no longer reaches this player's handlers
  // during destruction.
  MMWaveOutx1.disconnect(this);
  MMWaveOutx1.Close();
  MMConnector1.setEnabled(false);
  for (PlayerTimer* t : {&Timer1, &Timer3, &Timer5, &Timer6, &timerup, &timerup2}) t->setEnabled(false);
}

// Timers and connector are switched off while the output and clock_ change, and each is switched
// back on only afterwards, in the state it had before.
void TPlayer::setClock(AudioClock* clock) {
  // Every ticker moves to the new clock with its state.
  std::vector<std::pair<PlayerTimer*, bool>> timers;
  for (PlayerTimer* t : {&Timer1, &Timer3, &Timer5, &Timer6, &timerup, &timerup2}) {
    timers.emplace_back(t, t->Enabled());
    t->setEnabled(false);
  }
  const bool connector = MMConnector1.Enabled();
  MMConnector1.setEnabled(false);
  MMWaveOutx1.setClock(clock);
  clock_ = clock;
  MMConnector1.setEnabled(connector);
  for (auto [t, on] : timers) t->setEnabled(on);
}

void TPlayer::setImage(int i, int image) {
  if (validItem(i)) list_.SetImageIndex(i, image);
}

void TPlayer::allImagesIdle() {
  for (int i = 0; i < list_.Count(); ++i) list_.SetImageIndex(i, kImageIdle);
}

// A source error reads as position 0 rather than reaching the timers and buttons that poll this.
int64_t TPlayer::position() {
  try {
    return MMAudioFileX1.FileName().isEmpty() ? 0 : MMAudioFileX1.Position();
  } catch (const AudioSourceError&) {
    return 0;
  }
}

void TPlayer::setPosition(int64_t ms) {
  try {
    // A seek the source rejects is dropped without notice.
    if (!MMAudioFileX1.FileName().isEmpty()) MMAudioFileX1.setPosition(ms);
  } catch (const AudioSourceError&) {
  }
}

// --- play entries ---------------------------------------------------------------------

void TPlayer::PlaySelectedTrack() { playEntry(Entry::PlayButton); }
void TPlayer::Knob1DblClick() { playEntry(Entry::KnobDoubleClick); }
void TPlayer::mainlistDblClick() { playEntry(Entry::ListDoubleClick); }

void TPlayer::playEntry(Entry entry) {
  const int count = list_.Count();
  // A knob double-click needs a selection; a list double-click is ignored when two or more items
  // are selected.
  if (entry == Entry::KnobDoubleClick && list_.SelectedCount() < 1) return;
  if (entry == Entry::ListDoubleClick && list_.SelectedCount() >= 2) return;

  switch (entry) {
    case Entry::PlayButton:
      // The play button does not stop the output here; it is closed below once an item is chosen.
      FPlaying = 0;
      if (count >= 2) {
        allImagesIdle();
        setImage(FCurrentIndex, kImageIdle);
      }
      break;
    case Entry::KnobDoubleClick:
      if (FPlaying) {
        FPlaying = 0;
        MMWaveOutx1.Stop();
      }
      if (count >= 1) {
        allImagesIdle();
        setImage(FCurrentIndex, kImageIdle);
      }
      break;
    case Entry::ListDoubleClick:
      if (FPlaying) {
        FPlaying = 0;
        if (count > 0) allImagesIdle();
        // The source is re-pointed below: the output must not be reading it meanwhile.
        MMWaveOutx1.Stop();
      }
      break;
    case Entry::Advance: break;
  }

  const int selected = list_.SelectedIndex();
  // With no valid selection nothing starts, though a knob or list double-click may already have
  // stopped playback above.
  if (!validItem(selected)) return;
  FCurrentIndex = selected;
  if (entry == Entry::PlayButton && count > 0) MMWaveOutx1.Close();
  startFrom(selected, entry);
}

bool TPlayer::startFrom(int index, Entry entry) {
  for (int i = index; validItem(i); ++i) {
    const QString path = list_.Column(i, kColumnPath);
    FCurrentIndex = i;
    FPlayingPath = path;
    FPlayingItemId = list_.Column(i, kColumnIdentifier);
    MMAudioFileX1.setFileName(path);
    // Track info is reloaded only for a list double-click or an advance; a file it cannot read
    // clears the info, so the captions show empty values.
    if (entry == Entry::ListDoubleClick || entry == Entry::Advance) {
      try {
        FAudioInfo.LoadFromFile(path);
      } catch (...) {
        FAudioInfo.Clear();
      }
      view_.setTrackInfCaptions(TrackInfCaptions(FAudioInfo, PathFileName(path)));
    }
    int64_t length = 0;
    try {
      MMAudioFileX1.open();
      length = MMAudioFileX1.Length();
    } catch (const AudioSourceError&) {
      // A track that cannot be played is passed over for the next one.
      setImage(i, kImageIdle);
      view_.setStatusText(QStringLiteral("Cannot play %1 - skipped").arg(PathFileName(path)));
      continue;
    }
    // The selection moves only when items were skipped or on an advance: starting at 3 with 3
    // unplayable selects 4.
    if (i != index || entry == Entry::Advance) {
      list_.DeselectAll();
      list_.SetSelected(i, true);
    }
    setImage(i, kImagePlaying);
    // Bit rate and sample rate are refreshed only for these two entries, so an advance keeps the
    // previous values shown.
    if (entry == Entry::PlayButton || entry == Entry::ListDoubleClick) {
      mpegfile.SetFileName(path);
      view_.setBitRateText(QString::number(mpegfile.BitRate()));
      view_.setSampleRateText(QString::number(mpegfile.SampleRate()));
    }
    view_.setSliderMax(length);
    view_.setNowPlaying(QStringLiteral("Playing -") + PathFileName(path));
    try {
      MMWaveOutx1.Start();
    } catch (const AudioSourceError&) {
      setImage(i, kImageIdle);
      view_.setStatusText(QStringLiteral("Cannot play %1 - skipped").arg(PathFileName(path)));
      continue;
    }
    // An advance leaves FPlaying at the 1 it already had and leaves the knob as it was.
    if (entry == Entry::Advance) {
      Timer3.setEnabled(true);
      return true;
    }
    view_.showNowPlaying();
    FPlaying = 1;
    const int count = list_.Count();
    KnobMode = KnobModes::Selected;
    // The play button only sets the maximum; a list double-click, or a knob double-click with more
    // than one item, sets the whole scale.
    if (entry == Entry::PlayButton) {
      view_.setKnobMaximum(count - 1);
      view_.setKnobValue(i);
    } else if (entry == Entry::ListDoubleClick || count > 1) {
      view_.setKnobScale(0, count - 1);
      view_.setKnobValue(i);
    }
    return true;
  }
  // Reached when every item from index to the end failed.
  view_.setStatusText(QStringLiteral("No playable track left"));
  goIdle();
  return false;
}

// Closing the output and clearing the item id and captions leave nothing pointing at the last
// track.
void TPlayer::goIdle() {
  FPlaying = 0;
  MMWaveOutx1.Close();
  setImage(FCurrentIndex, kImageIdle);
  view_.setTrackInfCaptions(TrackInfResetCaptions());
  FPlayingItemId.clear();
  resetDisplay();
}

// Stopping the three display timers before clearing keeps a late tick from writing stale values
// back.
void TPlayer::resetDisplay() {
  Timer1.setEnabled(false);
  Timer6.setEnabled(false);
  Timer3.setEnabled(false);
  view_.setSliderPosition(0);
  view_.setTimeText(kZeroTime);
  view_.setNowPlaying(QString());
}

// --- output events --------------------------------------------------------------------

void TPlayer::MMWaveOutX1Start() {
  Timer1.setEnabled(true);
  Timer6.setEnabled(true);
  Timer3.setEnabled(true);
  // After a start the pause button always pauses first.
  PauseToggle = 0;
}

void TPlayer::MMWaveOutX1Stop() {
  // A pending stop request turns the end of a track into a plain stop.
  if (FStopRequested) FPlaying = 0;
  if (FPlaying) {
    // With 5 items and item 4 ending, nothing advances; FPlaying and FPlayingItemId stay as they
    // were.
    if (FCurrentIndex >= list_.Count() - 1) {
      // The last item has played: the display goes idle, the rest waits for a stop.
      setImage(FCurrentIndex, kImageIdle);
      resetDisplay();
      return;
    }
    const int current = FCurrentIndex;
    if (validItem(current)) {
      list_.SetSelected(current, false);
      setImage(current, kImageIdle);
    }
    // max(0, …) starts from item 0 if FCurrentIndex was negative.
    startFrom(std::max(0, current + 1), Entry::Advance);
    return;
  }
  // While FImporting is set, the image of FCurrentIndex is left alone.
  if (!FImporting) setImage(FCurrentIndex, kImageIdle);
  view_.setTrackInfCaptions(TrackInfResetCaptions());
  resetDisplay();
  FPlayingItemId.clear();
}

// --- transport ------------------------------------------------------------------------

void TPlayer::DFWImageButton14Click() {
  // Cleared before Stop, so the stop event takes the idle path instead of advancing.
  FPlaying = 0;
  MMWaveOutx1.Stop();
  MMWaveOutx1.Close();
  view_.setSliderPosition(0);
  // Cleared after the stop event, which leaves the rebuilt list's images alone meanwhile.
  FImporting = 0;
}

void TPlayer::StopForCommand() {
  // Same ordering as the stop button: no advance follows this stop.
  FPlaying = 0;
  MMWaveOutx1.Stop();
}

void TPlayer::DFWImageButton16Click() {
  if (PauseToggle == 0) {
    MMWaveOutx1.Pause();
    PauseToggle = 1;
  } else {
    MMWaveOutx1.Restart();
    PauseToggle = 0;
  }
}

// Positions are in milliseconds: two seconds forward.
void TPlayer::DFWImageButton13Click() { setPosition(position() + 2000); }

// The steps shrink near the start: 5,000 goes 3,000, 2,050, 1,600, 1,505, 1,495, while 20 stays
// 20.
void TPlayer::DFWImageButton12Click() {
  int64_t p = position();
  if (p <= 10) return;
  if (p > 2010) p -= 2000;
  if (p > 1000) p -= 950;
  if (p > 500) p -= 450;
  if (p > 100) p -= 95;
  if (p > 30) p -= 10;
  setPosition(p);
}

void TPlayer::DFWImageButton12MouseDown() {
  // Holding rewind repeats only from above 300 ms.
  if (position() > 300) timerup.setEnabled(true);
}
void TPlayer::DFWImageButton12MouseUp() { timerup.setEnabled(false); }
void TPlayer::DFWImageButton13MouseDown() { timerup2.setEnabled(true); }
void TPlayer::DFWImageButton13MouseUp() { timerup2.setEnabled(false); }

void TPlayer::timerupTimer() {
  const int64_t p = position();
  // 350 steps to 150 and then stops, so a held rewind never goes below the start.
  if (p > 300) setPosition(p - 200);
}

void TPlayer::timerup2Timer() { setPosition(position() + 200); }

void TPlayer::MMSliderX1Track() { SliderDragging = 1; }

void TPlayer::MMSliderX1TrackEnd(int64_t sliderPosition) {
  setPosition(sliderPosition);
  SliderDragging = 0;
}

void TPlayer::Timer1Timer() {
  // A dragged slider is not pulled back to the play position until the drag ends.
  if (!SliderDragging) view_.setSliderPosition(position());
}

void TPlayer::Timer6Timer() {
  const QString text = PlayTimeText(position());
  view_.setTimeText(text);
  // The running time is also mirrored into the indicator chosen with IndicatorMouseDown.
  if (IndicatorMode >= 1 && IndicatorMode <= 3) view_.setIndicatorText(IndicatorMode, text);
}

void TPlayer::Timer3Timer() {
  if (!validItem(FCurrentIndex)) return;
  const int image = list_.ImageIndex(FCurrentIndex);
  // Alternates the playing and blink images; any other image, such as idle, is left unchanged.
  if (image == kImagePlaying) list_.SetImageIndex(FCurrentIndex, kImageBlink);
  else if (image == kImageBlink) list_.SetImageIndex(FCurrentIndex, kImagePlaying);
}

// --- knob, cue memories, meters -------------------------------------------------------

void TPlayer::ImgBtn1Click() {
  KnobMode = KnobModes::Volume;
  view_.setKnobScale(0, 20768);
  // With no memory, the knob starts at 10384, the middle of 0 to 20768.
  view_.setKnobValue(VolumeMemory != 0 ? VolumeMemory : 10384);
}

void TPlayer::ImgBtn3Click() {
  KnobMode = KnobModes::Volumex;
  view_.setKnobScale(-32768, 32768);
  view_.setKnobValue(PanningMemory != 0 ? PanningMemory : 0);
}

void TPlayer::Knob1Enter() {
  const int count = list_.Count();
  // With zero or one item the knob's scale is left as it was.
  if (KnobMode == KnobModes::Selected && count != 0 && count != 1) {
    view_.setKnobMaximum(count - 1);
    list_.SetMultiSelect(false);
  }
}

void TPlayer::Knob1Turn() {
  const int count = list_.Count();
  if (KnobMode == KnobModes::Selected && count == 0) {
    list_.SetMultiSelect(true);
    return;
  }
  list_.SetMultiSelect(false);
  const double raw = view_.knobValue();
  // Truncated and clamped so the int conversion cannot overflow; NaN or infinity gives 0, and 3.7
  // gives 3.
  const int v = std::isfinite(raw) ? int(std::clamp(std::trunc(raw), -1e9, 1e9)) : 0;
  switch (KnobMode) {
    case KnobModes::Volume:
      MMAudioFileX1.setVolume(v);
      // The memory holds the value read back from the source, not v.
      VolumeMemory = MMAudioFileX1.Volume();
      break;
    case KnobModes::Volumex:
      MMAudioFileX1.setPanning(v);
      PanningMemory = MMAudioFileX1.Panning();
      break;
    case KnobModes::Selected:
      // A value naming no item (the list shrank since the scale was set) selects nothing.
      if (count != 1 && validItem(v)) list_.SetFocused(v);
      break;
  }
  // Multi-select is switched off during the change and restored afterwards.
  list_.SetMultiSelect(true);
}

void TPlayer::IndicatorMouseDown(int indicator) {
  if (indicator >= 1 && indicator <= 3) IndicatorMode = indicator;
}

void TPlayer::StoreCue(int memory) {
  // The store happens only while playing and when the matching indicator was picked first. Mode 0
  // then stops Timer6 from writing into any indicator.
  if (memory < 1 || memory > 3 || !FPlaying || IndicatorMode != memory) return;
  CueMemory[memory - 1] = position();
  IndicatorMode = 0;
}

void TPlayer::RecallCue(int memory) {
  if (memory < 1 || memory > 3 || !FPlaying) return;
  setPosition(CueMemory[memory - 1]);
}

void TPlayer::ImageButton5Click() {
  // Level1's flag stands for all three: they are attached and enabled together, or detached and
  // disabled together.
  if (!MMLevel1.Enabled) {
    MMConnector1.Level1 = &MMLevel1;
    MMConnector1.Level2 = &MMLevel2;
    MMConnector1.Spectrum1 = &MMSpectrum1;
    MMLevel1.Enabled = MMSpectrum1.Enabled = MMLevel2.Enabled = true;
  } else {
    MMConnector1.Level1 = MMConnector1.Level2 = MMConnector1.Spectrum1 = nullptr;
    MMSpectrum1.Enabled = MMLevel2.Enabled = MMLevel1.Enabled = false;
  }
}

void TPlayer::DFWImageButton17Click() {
  // Any kind other than Bars becomes Bars; Bars becomes Lines.
  MMSpectrum1.Kind = MMSpectrum1.Kind != SpectrumKind::Bars ? SpectrumKind::Bars : SpectrumKind::Lines;
  if (MMSpectrum1.onChanged) MMSpectrum1.onChanged();
}

// --- output settings ------------------------------------------------------------------

void TPlayer::setOutputBufferSize(int bytes) {
  // An open output is left as it is and the size is not applied.
  if (MMWaveOutx1.isOpen()) return;
  MMWaveOutx1.Stop();
  MMWaveOutx1.Close();
  MMWaveOutx1.setBufferSize(bytes);
}

void TPlayer::setOutputNumBuffers(int count) {
  // Cleared before the stop, so the stop event does not advance to the next item.
  if (MMWaveOutx1.isOpen()) FPlaying = 0;
  MMWaveOutx1.Stop();
  MMWaveOutx1.Close();
  MMWaveOutx1.setNumBuffers(count);
}

void TPlayer::setOutputDevice(int device) {
  // Same reason as for the buffer count: the device change stops without advancing.
  if (MMWaveOutx1.isOpen()) FPlaying = 0;
  MMWaveOutx1.Stop();
  MMWaveOutx1.Close();
  MMWaveOutx1.setDeviceID(device);
}

}  // namespace qv
