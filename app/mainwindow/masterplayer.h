#pragma once
// The main window's player: the TPlayer the window owns, the window's side of the two
// interfaces the player talks through (its playlist control and its displays), and the
// player's controls on the window with what each one is bound to.
#include <QObject>
#include <QTimer>
#include <functional>

#include "app/player/player.h"
#include "app/player/playerplaylist.h"
#include "app/player/playerview.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QStatusBar;
class TALScrollingText;
class TEqToolbar;
class TKnob;
class TLCDIndicator;
class TMMLevel;
class TMMSpectrum;
class TPalvexToolWindow;
class Tmaster;

namespace qv {
class TMMEqualizerDialog;
}

// The playlist control "mainlist" as the player sees it.
class TMasterPlaylist : public qv::PlayerPlaylist {
 public:
  explicit TMasterPlaylist(Tmaster* window) : w_(window) {}
  int Count() const override;
  int SelectedIndex() const override;
  int SelectedCount() const override;
  QString Caption(int item) const override;
  QString Column(int item, int column) const override;
  int ImageIndex(int item) const override;
  void SetImageIndex(int item, int image) override;
  void SetSelected(int item, bool selected) override;
  void DeselectAll() override;
  void SetFocused(int item) override;
  void SetMultiSelect(bool on) override;

 private:
  Tmaster* w_;
};

// The controls the player writes to.
class TMasterView : public qv::PlayerView {
 public:
  explicit TMasterView(Tmaster* window) : w_(window) {}
  void setSliderMax(int64_t ms) override;
  void setSliderPosition(int64_t ms) override;
  int64_t sliderPosition() const override;
  void setTimeText(const QString& text) override;
  void setIndicatorText(int indicator, const QString& text) override;
  void setNowPlaying(const QString& text) override;
  void showNowPlaying() override;
  void setBitRateText(const QString& text) override;
  void setSampleRateText(const QString& text) override;
  void setTrackInfCaptions(const QStringList& captions) override;
  void setKnobScale(double minimum, double maximum) override;
  void setKnobMaximum(double maximum) override;
  void setKnobValue(double value) override;
  double knobValue() const override;
  void setStatusText(const QString& text) override;

 private:
  Tmaster* w_;
};

// The player's controls on the main window, named as the window names them.
struct TPlayerControls {
  // Transport: play, rewind, forward, stop, pause.
  QPushButton* DFWImageButton11 = nullptr;
  QPushButton* DFWImageButton12 = nullptr;
  QPushButton* DFWImageButton13 = nullptr;
  QPushButton* DFWImageButton14 = nullptr;
  QPushButton* DFWImageButton16 = nullptr;
  QSlider* MMSliderx1 = nullptr;
  TLCDIndicator* quorvanex = nullptr;
  TALScrollingText* ALScrollingText1 = nullptr;
  QLabel* Label7 = nullptr;  // bit rate
  QLabel* Label8 = nullptr;  // sample rate
  // The fifteen "MP3 TrackINF" items, in menu order.
  QMenu* MP3TrackINF1 = nullptr;
  std::vector<QAction*> TrackInf;
  // Knob with its volume and panning buttons.
  TKnob* Knob1 = nullptr;
  QPushButton* ImgBtn1 = nullptr;
  QPushButton* ImgBtn3 = nullptr;
  // Displays and their buttons: meters on/off, spectrum style, the tool windows.
  TMMLevel* MMLevel1 = nullptr;  // right
  TMMLevel* MMLevel2 = nullptr;  // left
  TMMSpectrum* MMSpectrum1 = nullptr;
  QPushButton* ImageButton5 = nullptr;
  QPushButton* DFWImageButton17 = nullptr;
  QPushButton* ImageButton8 = nullptr;
  QPushButton* FlatButton9 = nullptr;
  TEqToolbar* EqToolbar = nullptr;
  TPalvexToolWindow* ToolWindow973 = nullptr;
  // "Equalizer Configurator" and the band editor it runs (tests replace the run).
  QAction* DigitalOptionsEqualizerConfigurator1 = nullptr;
  std::function<void(qv::TMMEqualizerDialog&)> RunEqualizerDialog;
  // The playlist's view handlers: column toggles, the ID3 button's blink, the status bar.
  QAction* ViewArtist1 = nullptr;
  QAction* ViewTrackTime1 = nullptr;
  QAction* ViewLayoutArtist1 = nullptr;
  QAction* ViewLayoutTrackTime1 = nullptr;
  QPushButton* DFWImageButton5 = nullptr;
  QPushButton* DFWImageButton8 = nullptr;
  QPushButton* id3but = nullptr;
  QTimer* Timer8 = nullptr;
  QStatusBar* ElStatusBar1 = nullptr;
  QLabel* StatusPanel1 = nullptr;  // panel 1 of the status bar
};

// What the window owns for its player. The controls are the window's children; the
// connections to the player end with `context`, before the player goes.
struct TMasterPlayer {
  explicit TMasterPlayer(Tmaster* window) : list(window), view(window), player(list, view) {}
  ~TMasterPlayer();
  TMasterPlaylist list;
  TMasterView view;
  qv::TPlayer player;
  TPlayerControls controls;
  QObject context;
};
