#pragma once
// The main window's player: the audio chain (source, equalizer, volume, output, the
// connector with its meters and spectrum), the transport commands, the automatic advance,
// the knob and the cue memories. It is not a window: the main window owns one, forwards
// its controls' events to the handlers below (named after those controls) and shows what
// the player reports through PlayerView; the playlist is reached through PlayerPlaylist.
// Every timer runs on the output's clock.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

#include "app/media/audioinfo.h"
#include "app/player/playerplaylist.h"
#include "app/player/playertimer.h"
#include "app/player/playerview.h"
#include "platform/audio/levelanalyzer.h"
#include "platform/audio/mmaudiofile.h"
#include "platform/audio/mmconnector.h"
#include "platform/audio/mmequalizer.h"
#include "platform/audio/mpegfile.h"
#include "platform/audio/mmwaveout.h"
#include "platform/audio/spectrumanalyzer.h"

namespace qv {

enum class KnobModes { Selected, Volume, Volumex };

// "%d:%2.2d.%3.3d" below an hour, with hours and then days in front above.
QString PlayTimeText(int64_t ms);
// The fifteen "MP3 TrackINF" captions: reset, and filled from a frame header.
QStringList TrackInfResetCaptions();
QStringList TrackInfCaptions(const TAudioInfo& info, const QString& fileName);
// The file name part of a path: the text after its last "\", "/" or ":".
QString PathFileName(const QString& path);

class TPlayer : public QObject {
  Q_OBJECT
 public:
  TPlayer(PlayerPlaylist& list, PlayerView& view, QObject* parent = nullptr);
  ~TPlayer() override;

  // The clock of the output and of every timer; the system clock when null.
  void setClock(AudioClock* clock);

  // The chain, named as the main window names its components.
  TMMAudioFile MMAudioFileX1;
  TMMEqualizer eq;
  TMMVolume MMVolumex1;
  TMMWaveOut MMWaveOutx1;
  TMMConnector MMConnector1{&MMWaveOutx1};
  LevelAnalyzer MMLevel1;  // right channel
  LevelAnalyzer MMLevel2;  // left channel
  SpectrumAnalyzer MMSpectrum1;
  TMPEGFile mpegfile;

  // Play state.
  int FPlaying = 0;
  int FCurrentIndex = 0;
  QString FPlayingPath;
  QString FPlayingItemId;
  TAudioInfo FAudioInfo;
  // Open ID3 editors: while any is open the end of a track does not advance the list.
  int FStopRequested = 0;
  int FImporting = 0;
  KnobModes KnobMode = KnobModes::Selected;
  int SliderDragging = 0;
  int PauseToggle = 0;
  int IndicatorMode = 1;
  int VolumeMemory = 0;
  int PanningMemory = 0;
  std::array<int64_t, 3> CueMemory{};

  // Play entries.
  void PlaySelectedTrack();
  void DFWImageButton11Click() { PlaySelectedTrack(); }
  void mainlistDblClick();
  void Knob1DblClick();
  // Transport.
  void DFWImageButton14Click();  // stop
  void DFWImageButton16Click();  // pause / resume
  void DFWImageButton13Click();  // forward
  void DFWImageButton12Click();  // rewind
  void DFWImageButton12MouseDown();
  void DFWImageButton12MouseUp();
  void DFWImageButton13MouseDown();
  void DFWImageButton13MouseUp();
  void MMSliderX1Track();
  void MMSliderX1TrackEnd(int64_t sliderPosition);
  // For the commands that must not run while a track plays.
  void StopForCommand();

  // Knob, cue memories, meters.
  void ImgBtn1Click();
  void ImgBtn3Click();
  void Knob1Enter();
  void Knob1Turn();
  void IndicatorMouseDown(int indicator);  // 1 to 3
  void StoreCue(int memory);               // 1 to 3
  void RecallCue(int memory);
  void ImageButton5Click();                // meters and spectrum on / off
  void DFWImageButton17Click();            // spectrum style

  // Output rows of the settings: buffer size only while the output is closed; the others
  // stop and close the output first.
  void setOutputBufferSize(int bytes);
  void setOutputNumBuffers(int count);
  void setOutputDevice(int device);

  // Timers, exposed for the window's and the tests' inspection.
  PlayerTimer Timer1, Timer3, Timer5, Timer6, timerup, timerup2;

  // The source's position; 0 when no file can be opened.
  int64_t position();
  void setPosition(int64_t ms);

 private:
  enum class Entry { PlayButton, KnobDoubleClick, ListDoubleClick, Advance };
  void playEntry(Entry entry);
  // Starts item `index`, skipping items that cannot be played. False when none from
  // `index` on could be played; the player is then idle.
  bool startFrom(int index, Entry entry);
  void goIdle();
  void resetDisplay();

  void MMWaveOutX1Start();
  void MMWaveOutX1Stop();
  void Timer1Timer();
  void Timer3Timer();
  void Timer6Timer();
  void timerupTimer();
  void timerup2Timer();

  bool validItem(int i) const { return i >= 0 && i < list_.Count(); }
  void setImage(int i, int image);
  void allImagesIdle();

  PlayerPlaylist& list_;
  PlayerView& view_;
  AudioClock* clock_ = nullptr;
};

}  // namespace qv
