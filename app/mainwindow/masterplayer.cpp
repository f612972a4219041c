// The main window's player: its controls and what each is bound to, the two interfaces
// the player talks through, the equalizer state loaded at start, the band editor, the
// settings grid's rows that drive the meters, the spectrum and the output, and the
// playlist's view handlers.
#include "app/mainwindow/masterplayer.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterlayout.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mainwindow/themetrack.h"
#include "app/media/eqinifile.h"
#include "app/player/playlistviewhandlers.h"
#include "app/playerwin/eqtoolbar.h"
#include "app/playerwin/palvexwindow.h"
#include "app/widgets/alscrollingtext.h"
#include "app/widgets/knob.h"
#include "app/widgets/lcdindicator.h"
#include "app/widgets/mmlevel.h"
#include "app/widgets/mmspectrum.h"
#include "platform/audio/equalizerdialog.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/paths/apppath.h"
#include "platform/text/caption.h"

namespace {

using qv::masterlayout::Place;

// Every player button takes its hint as tooltip and accessible job, even when hint and caption
// match ("Play", "Play"); its place and object name come from the layout table, so a name the
// table lacks leaves the button with an empty rectangle.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint) {
  QPushButton* b = qv::masterlayout::PlaceButton(parent, name, text);
  b->setToolTip(hint);
  // Named by its caption, as voice control calls it, and by its job; captions such as
  // "<<" and "||" say nothing read aloud: such a button is named by its job.
  b->setAccessibleName(qv::CaptionAndJob(text, hint));
  return b;
}

// Actions made here start checked, so a cleared mark later means the column it stands for is
// hidden; the key is only set on the action, and it acts only after the caller adds the action to
// the window as well.
QAction* checkedAction(QObject* owner, const char* name, const QString& text, const QKeySequence& key = {}) {
  auto* a = new QAction(text, owner);
  a->setObjectName(QLatin1String(name));
  a->setCheckable(true);
  a->setChecked(true);
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

// The menu of the main menu bar with this name, made when no command has made it yet.
QMenu* barMenu(QMenuBar* bar, const char* name, const QString& title) {
  if (auto* menu = bar->findChild<QMenu*>(QLatin1String(name))) return menu;
  // The title is used only when this builder makes the menu first; ArrangeMenus later sets every
  // listed bar menu's title from its own table, so "V&iew" given below ends up as "Vie&w".
  QMenu* menu = bar->addMenu(title);
  menu->setObjectName(QLatin1String(name));
  return menu;
}

// The design-time captions of "MP3 TrackINF", by item name.
const char* const kTrackInfNames[] = {
    "MP3TrackINFTitle1",       "MP3TrackINFTrackVersion2", "MP3TrackINFLayer1",        "MP3TrackINFCRCExists1",
    "MP3TrackINFKBitRate1",    "MP3TrackINFBitRate1",      "MP3TrackINFSamplingRate1", "MP3TrackINFPadding1",
    "MP3TrackINFPaddingLen1",  "MP3TrackINFChannelMode1",  "MP3TrackINFChannelModeExt1", "MP3TrackINFCopyright2",
    "MP3TrackINFOriginal1",    "MP3TrackINFEmphasis1",     "MP3TrackINFFrameLen1"};

// ---- the settings grid's rows that reach the meters, the spectrum and the output -----

qv::DecayMode decayMode(const QString& text) {
  // Any text that is none of the three names ends as StepUp, so a misspelt or empty value also
  // selects it.
  if (text == QLatin1String("None")) return qv::DecayMode::None;
  if (text == QLatin1String("Exponential")) return qv::DecayMode::Exponential;
  if (text == QLatin1String("Uniform")) return qv::DecayMode::Uniform;
  return qv::DecayMode::StepUp;  // "StepUp", and "Stepup" as the spectrum's row spells it
}

qv::MeterChannel channel(const QString& text) {
  // Anything but "Left" or "Right", an empty value included, drives both channels.
  if (text == QLatin1String("Left")) return qv::MeterChannel::Left;
  if (text == QLatin1String("Right")) return qv::MeterChannel::Right;
  return qv::MeterChannel::Both;
}

// A setter that stores the row's value, converted, in a field of a display and shows
// the display again with it.
template <class T, class Convert>
TSettingsTargets::Setter store(T& field, Convert convert, QWidget* display) {
  // The setter keeps a reference to the field and a pointer to the display, so both must live as
  // long as the settings targets may call it; it always answers true, since no converter here can
  // refuse a value.
  return [&field, convert, display](const QVariant& v) {
    field = convert(v);
    display->update();
    return true;
  };
}
// QVariant's conversions give 0 or false for a value that is not a number or flag, so such a row
// stores that rather than being refused.
const auto toInt = [](const QVariant& v) { return v.toInt(); };
const auto toBool = [](const QVariant& v) { return v.toBool(); };
const auto toDecay = [](const QVariant& v) { return decayMode(v.toString()); };
const auto toChannel = [](const QVariant& v) { return channel(v.toString()); };

// Row names are "prop", the side letter and the setting, e.g. side "r" with "samples" gives
// "proprsamples"; each call connects twelve rows to one meter's analyzer and repaints its display
// on every change.
void connectMeterRows(TSettingsTargets& targets, const QString& side, qv::LevelAnalyzer& meter, QWidget* display) {
  auto row = [&](const char* rest) { return QStringLiteral("prop") + side + QLatin1String(rest); };
  targets.Connect(row("samples"), store(meter.Samples, toInt, display));
  targets.Connect(row("point2"), store(meter.Point2, toInt, display));
  targets.Connect(row("point1"), store(meter.Point1, toInt, display));
  targets.Connect(row("peakspeed"), store(meter.PeakSpeed, toInt, display));
  targets.Connect(row("peakdelay"), store(meter.PeakDelay, toInt, display));
  targets.Connect(row("logamp"), store(meter.LogAmp, toBool, display));
  targets.Connect(row("inactivedoted"), store(meter.InactiveDoted, toBool, display));
  targets.Connect(row("decaymode"), store(meter.Decay, toDecay, display));
  targets.Connect(row("decay"), store(meter.DecayAmount, toInt, display));
  targets.Connect(row("channel"), store(meter.Channel, toChannel, display));
  targets.Connect(row("activedoted"), store(meter.ActiveDoted, toBool, display));
  targets.Connect(row("sensitivity"), store(meter.Sensitivity, toInt, display));
}

// The spectrum's rows carry no side letter, so "propinactivedoted" here stays apart from the
// meters' "proprinactivedoted" and "proplinactivedoted".
void connectSpectrumRows(TSettingsTargets& targets, qv::SpectrumAnalyzer& spectrum, QWidget* display) {
  auto& s = spectrum;
  targets.Connect(QStringLiteral("propdrawinactive"), store(s.DrawInactive, toBool, display));
  targets.Connect(QStringLiteral("propdrawgrid"), store(s.DrawGrid, toBool, display));
  targets.Connect(QStringLiteral("propinactivedoted"), store(s.InactiveDoted, toBool, display));
  targets.Connect(QStringLiteral("propeqkind"), [&s, display](const QVariant& v) {
    static const QStringList kinds = {"Dots", "Lines", "VLines", "Bars", "Peaks", "Scroll"};
    // The text's position in the list becomes the kind's value ("Dots" gives 0, "Scroll" gives 5);
    // an unknown text gives -1 and is refused with the kind left as it was.
    const int kind = int(kinds.indexOf(v.toString()));
    if (kind < 0) return false;
    s.Kind = qv::SpectrumKind(kind);
    display->update();
    return true;
  });
  targets.Connect(QStringLiteral("propdecaymode"), store(s.Decay, toDecay, display));
  targets.Connect(QStringLiteral("propgain"), store(s.GainDb, [](const QVariant& v) {
                    const QString gain = v.toString();  // "None", "3DB" .. "12DB"
                    // "None" gives 0 dB; otherwise the last two letters are cut off, so "6DB"
                    // gives 6, and text that is no number then gives 0.
                    return gain == QLatin1String("None") ? 0 : gain.chopped(2).toInt();
                  }, display));
  targets.Connect(QStringLiteral("propsamplerate"), store(s.SampleRate, toInt, display));
  targets.Connect(QStringLiteral("propreffrequency"), store(s.RefFrequency, toInt, display));
  targets.Connect(QStringLiteral("proppoint2"), store(s.Point2, toInt, display));
  targets.Connect(QStringLiteral("proppoint1"), store(s.Point1, toInt, display));
  targets.Connect(QStringLiteral("proppeakspeed"), store(s.PeakSpeed, toInt, display));
  targets.Connect(QStringLiteral("proppeakdelay"), store(s.PeakDelay, toInt, display));
  targets.Connect(QStringLiteral("propeqmode"), store(s.Mode, [](const QVariant& v) {
                    return v.toString() == QLatin1String("Stereo") ? qv::SpectrumMode::Stereo : qv::SpectrumMode::Mono;
                  }, display));
  targets.Connect(QStringLiteral("propLogFreq"), store(s.LogFreq, toBool, display));
  targets.Connect(QStringLiteral("propLogAmp"), store(s.LogAmp, toBool, display));
  targets.Connect(QStringLiteral("propdecay"), store(s.DecayAmount, toInt, display));
  targets.Connect(QStringLiteral("propfrequencyscale"), store(s.FrequencyScale, [](const QVariant& v) {
                    // The scale is kept at 1 or more: "0", a negative or a non-number text all
                    // give 1.
                    return std::max(1, v.toString().toInt());
                  }, display));
  // The display takes 32 points and more; the row's "8" is not taken.
  targets.Connect(QStringLiteral("propfftlength"), [&s, display](const QVariant& v) {
    // The analyzer decides which lengths it takes; a refused length keeps the old one, reports
    // false and skips the repaint.
    if (!s.setFFTLength(v.toString().toInt())) return false;
    display->update();
    return true;
  });
  targets.Connect(QStringLiteral("propeqchannel"), store(s.Channel, toChannel, display));
  targets.Connect(QStringLiteral("propactivedoted"), store(s.ActiveDoted, toBool, display));
}

// The output's pick rows: each value's name, in the order of its enumeration.
const QStringList kCallBackModes = {"Window", "CallBack", "Thread"};
// Each list's index is cast to the matching output enumeration when a row is set, and read back by
// the same index when the row is shown.
const QStringList kPriorities = {"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest", "TimeCritical"};
const QStringList kTimeFormats = {"Millisecond", "Byte", "Sample"};
// The grid names the output's rows only by their position, so these names are the sole link
// between a row and the setting it drives.
const QString kCallBackRow = QStringLiteral("dxInspector1Row7");
const QString kPriorityRow = QStringLiteral("dxInspector1Row8");
const QString kTimeFormatRow = QStringLiteral("dxInspector1Row9");
const QString kAutoConvertRow = QStringLiteral("dxInspector1Row10");

}  // namespace

// ---- ownership --------------------------------------------------------------------------

std::unique_ptr<TMasterPlayer, Tmaster::PlayerDeleter> Tmaster::MakePlayer(Tmaster* window) {
  // The deleter below is defined in this file, where TMasterPlayer is a complete type, so the
  // window's owner deletes the player through it with its destructor run.
  return std::unique_ptr<TMasterPlayer, PlayerDeleter>(new TMasterPlayer(window));
}

void Tmaster::PlayerDeleter::operator()(TMasterPlayer* player) const { delete player; }

qv::TPlayer& Tmaster::Player() const { return player_->player; }

// Order matters here: the displays stop reading the analyzers before the members holding them are
// destroyed.
TMasterPlayer::~TMasterPlayer() {
  // The displays outlive the player (they are the window's children): they let go first.
  if (controls.MMLevel1) controls.MMLevel1->setAnalyzer(nullptr);
  if (controls.MMLevel2) controls.MMLevel2->setAnalyzer(nullptr);
  if (controls.MMSpectrum1) controls.MMSpectrum1->setAnalyzer(nullptr);
  // The wave output is closed last, once no display can still ask the analyzers for data.
  player.MMWaveOutx1.Close();
}

// ---- the playlist control as the player sees it ----------------------------------------

int TMasterPlaylist::Count() const { return w_->Playlist()->Count(); }

// The current row counts when it is selected; otherwise the lowest selected row, so with rows 5
// and 2 selected and the current index on unselected row 7 the answer is 2; nothing selected gives
// -1.
int TMasterPlaylist::SelectedIndex() const {
  const QItemSelectionModel* selection = w_->mainlist->selectionModel();
  const QModelIndex current = selection->currentIndex();
  if (current.isValid() && selection->isRowSelected(current.row())) return current.row();
  const QModelIndexList rows = selection->selectedRows();
  if (rows.isEmpty()) return -1;
  return std::min_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.row() < b.row(); })->row();
}

// Counts whole rows, not cells, so a row with several selected columns counts once.
int TMasterPlaylist::SelectedCount() const { return int(w_->mainlist->selectionModel()->selectedRows().size()); }
QString TMasterPlaylist::Caption(int item) const { return w_->Playlist()->Item(item).Text; }
QString TMasterPlaylist::Column(int item, int column) const { return w_->Playlist()->Item(item).Column(column); }
int TMasterPlaylist::ImageIndex(int item) const { return w_->Playlist()->Item(item).ImageIndex; }

// An unchanged image returns early, so no edit of the item, and nothing that editing sets off,
// happens for it.
void TMasterPlaylist::SetImageIndex(int item, int image) {
  if (w_->Playlist()->Item(item).ImageIndex == image) return;
  w_->Playlist()->EditItem(item, [image](TPlaylistItem& i) { i.ImageIndex = image; });
}

void TMasterPlaylist::SetSelected(int item, bool selected) {
  // The Rows flag selects or clears the whole row from its first column's index.
  w_->mainlist->selectionModel()->select(w_->Playlist()->index(item, 0), (selected ? QItemSelectionModel::Select
                                                                                   : QItemSelectionModel::Deselect) |
                                                                              QItemSelectionModel::Rows);
}

void TMasterPlaylist::DeselectAll() { w_->mainlist->selectionModel()->clearSelection(); }

void TMasterPlaylist::SetFocused(int item) {
  // In single selection the focused item also becomes the only selected one (ClearAndSelect); in
  // the multi modes it is added to what is already selected.
  const bool multi = w_->mainlist->selectionMode() != QAbstractItemView::SingleSelection;
  w_->mainlist->selectionModel()->setCurrentIndex(
      w_->Playlist()->index(item, 0),
      (multi ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows);
}

void TMasterPlaylist::SetMultiSelect(bool on) {
  // Extended selection is the multi mode used here, so shift and ctrl clicks extend the selection
  // while it is on.
  w_->mainlist->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// ---- the player's displays -------------------------------------------------------------

namespace {
// Milliseconds are clamped to the slider's int range: a negative time shows as 0 and e.g.
// 3,000,000,000 ms shows as 2,147,483,647.
int sliderValue(int64_t ms) { return int(std::clamp<int64_t>(ms, 0, std::numeric_limits<int>::max())); }
}  // namespace

void TMasterView::setSliderMax(int64_t ms) { w_->PlayerControls->MMSliderx1->setMaximum(sliderValue(ms)); }
void TMasterView::setSliderPosition(int64_t ms) { w_->PlayerControls->MMSliderx1->setValue(sliderValue(ms)); }
// The slider's value is in the same milliseconds the setters above write, so the player reads back
// what it set or what the user dragged.
int64_t TMasterView::sliderPosition() const { return w_->PlayerControls->MMSliderx1->value(); }
void TMasterView::setTimeText(const QString& text) { w_->PlayerControls->quorvanex->setText(text); }
void TMasterView::setIndicatorText(int indicator, const QString& text) {
  w_->PlayerControls->ToolWindow973->setIndicatorText(indicator, text);
}
void TMasterView::setNowPlaying(const QString& text) { w_->PlayerControls->ALScrollingText1->setText(text); }
void TMasterView::showNowPlaying() {
  // The title has a place of its own beside the time: showing it covers nothing.
  w_->PlayerControls->ALScrollingText1->setVisible(true);
}
void TMasterView::setBitRateText(const QString& text) { w_->PlayerControls->Label7->setText(text); }
void TMasterView::setSampleRateText(const QString& text) { w_->PlayerControls->Label8->setText(text); }

// Captions pair with items only up to the shorter list; TrackInf is empty when the File menu was
// not there at build time, and then nothing changes.
void TMasterView::setTrackInfCaptions(const QStringList& captions) {
  const auto& items = w_->PlayerControls->TrackInf;
  for (size_t i = 0; i < items.size() && int(i) < captions.size(); ++i) items[i]->setText(qv::text::LiteralCaption(captions[int(i)]));
}

void TMasterView::setKnobScale(double minimum, double maximum) {
  w_->PlayerControls->Knob1->setScaleMaxValue(maximum);
  w_->PlayerControls->Knob1->setScaleMinValue(minimum);
}
// Only the top of the scale moves; the minimum stays as setKnobScale last left it.
void TMasterView::setKnobMaximum(double maximum) { w_->PlayerControls->Knob1->setScaleMaxValue(maximum); }
void TMasterView::setKnobValue(double value) { w_->PlayerControls->Knob1->setKnobValue(value); }
double TMasterView::knobValue() const { return w_->PlayerControls->Knob1->KnobValue(); }
void TMasterView::setStatusText(const QString& text) { w_->PlayerControls->StatusPanel1->setText(text); }

// ---- controls ----------------------------------------------------------------------------

void Tmaster::buildPlayerControls() {
  // PlayerControls points into the player object, so it stays valid only as long as player_ holds
  // that object.
  TPlayerControls& c = player_->controls;
  PlayerControls = &c;
  qv::TPlayer& p = Player();
  // Every connection below uses this object as context, so Qt cuts all of them when the player and
  // its context are destroyed, even though the controls, as window children, may outlive it.
  QObject* ctx = &player_->context;
  // Windows that work on audio of their own switch the meters' feed off while they run.
  SetConnector = [&p](bool on) { p.MMConnector1.setEnabled(on); };

  // Position, time and the transport.
  c.MMSliderx1 = Place(new QSlider(Qt::Horizontal, this), "MMSliderx1");
  // A range of 0 to 0 keeps the thumb still until setSliderMax gives it a track length.
  c.MMSliderx1->setRange(0, 0);
  c.quorvanex = Place(new TLCDIndicator(12, this), "quorvanex");
  c.Knob1 = Place(new TKnob(this), "Knob1");
  c.ImgBtn1 = button(this, "ImgBtn1", QStringLiteral("Vol"), QStringLiteral("IDE Volume"));
  c.ImgBtn3 = button(this, "ImgBtn3", QStringLiteral("Pan"), QStringLiteral("Panning"));
  c.DFWImageButton12 = button(this, "DFWImageButton12", QStringLiteral("<<"), QStringLiteral("Rewind"));
  c.DFWImageButton11 = button(this, "DFWImageButton11", QStringLiteral("Play"), QStringLiteral("Play"));
  c.DFWImageButton16 = button(this, "DFWImageButton16", QStringLiteral("||"), QStringLiteral("Pause"));
  c.DFWImageButton14 = button(this, "DFWImageButton14", QStringLiteral("Stop"), QStringLiteral("Stop"));
  c.DFWImageButton13 = button(this, "DFWImageButton13", QStringLiteral(">>"), QStringLiteral("Forward"));
  c.Label7 = Place(new QLabel(this), "Label7");
  c.Label8 = Place(new QLabel(this), "Label8");
  // Plain text keeps a rate string from being read as rich text markup.
  c.Label7->setTextFormat(Qt::PlainText);
  c.Label8->setTextFormat(Qt::PlainText);
  // The displays show only figures: their names say what the figures are.
  c.quorvanex->setAccessibleName(QStringLiteral("Track Time"));
  c.MMSliderx1->setAccessibleName(QStringLiteral("Track Position"));
  c.Knob1->setAccessibleName(QStringLiteral("Track, Volume and Panning"));
  c.Label7->setAccessibleName(QStringLiteral("Bit Rate"));
  c.Label8->setAccessibleName(QStringLiteral("Sample Rate"));
  c.ALScrollingText1 = Place(new TALScrollingText(this), "ALScrollingText1");
  c.ALScrollingText1->setText(QString());
  // Hidden until the first track plays.
  c.ALScrollingText1->setVisible(false);

  // Meters and spectrum, fed by the player's connector.
  c.MMLevel2 = Place(new TMMLevel(this), "MMLevel2");
  c.MMLevel1 = Place(new TMMLevel(this), "MMLevel1");
  c.MMSpectrum1 = Place(new TMMSpectrum(this), "MMSpectrum1");
  // The analyzers are the player's; the displays only read them, and the player's destructor
  // detaches them again.
  c.MMLevel1->setAnalyzer(&p.MMLevel1);
  c.MMLevel2->setAnalyzer(&p.MMLevel2);
  c.MMSpectrum1->setAnalyzer(&p.MMSpectrum1);
  c.ImageButton5 = button(this, "ImageButton5", QStringLiteral("Meters"), QStringLiteral("Meters"));
  c.DFWImageButton17 = button(this, "DFWImageButton17", QStringLiteral("Style"), QStringLiteral("Spectrum style"));
  c.ImageButton8 = button(this, "ImageButton8", QStringLiteral("Tools"), QStringLiteral("Tool windows"));
  c.FlatButton9 = button(this, "FlatButton9", QStringLiteral("XMon"), QStringLiteral("XMonitor"));
  c.DFWImageButton5 = button(this, "DFWImageButton5", QStringLiteral("Art"), QStringLiteral("Artist column"));
  c.DFWImageButton8 = button(this, "DFWImageButton8", QStringLiteral("Time"), QStringLiteral("Track time column"));
  c.id3but = button(this, "id3but", QStringLiteral("ID3"), QStringLiteral("ID3"));
  c.ElStatusBar1 = Place(new QStatusBar(this), "ElStatusBar1");
  c.ElStatusBar1->setSizeGripEnabled(false);
  // Three panels; the status texts go to the middle one, 300 pixels wide.
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(c.ElStatusBar1);
    panel->setObjectName(QStringLiteral("ElStatusBar1Panel%1").arg(i));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    // The first two keep their widths; the last takes the rest.
    if (i < 2) panel->setFixedWidth(i == 0 ? 150 : 300);
    // Stretch 1 on the third panel only, so the first two keep 150 and 300 pixels when the bar
    // resizes.
    c.ElStatusBar1->addWidget(panel, i == 2 ? 1 : 0);
    // The middle panel is the one setStatusText, the hover text and a playlist reset write to.
    if (i == 1) c.StatusPanel1 = panel;
  }
  c.Timer8 = new QTimer(this);
  c.Timer8->setObjectName(QStringLiteral("Timer8"));
  // Each timeout flips the ID3 button's enabled state, so while the timer runs the button blinks
  // with a full cycle of 1.6 seconds.
  c.Timer8->setInterval(800);

  // The tool windows: "Palvex-Interface" with the cue memories, and the equalizer.
  c.ToolWindow973 = new TPalvexToolWindow(&p, this);
  c.EqToolbar = new TEqToolbar(&p.eq, this);
  ToolWindow973 = c.ToolWindow973;
  EqToolbar = c.EqToolbar;

  // Menus: "MP3 TrackINF" under "File", the band editor under "Digital Options", the column
  // toggles under "View" and in the playlist's context menu.
  if (QMenu* file = MainMenu->findChild<QMenu*>(QStringLiteral("File1"))) {
    c.MP3TrackINF1 = new QMenu(QStringLiteral("MP3 TrackINF"), file);
    c.MP3TrackINF1->setObjectName(QStringLiteral("MP3TrackINF1"));
    // The submenu goes in front of the "Delete All Files" item; Qt appends it when that item is
    // not in the menu.
    file->insertMenu(FileDeleteAllFiles1, c.MP3TrackINF1);
    const QStringList captions = qv::TrackInfResetCaptions();
    for (int i = 0; i < int(std::size(kTrackInfNames)); ++i) {
      // The first item always reads "Title-"; the others take the reset captions by index, so that
      // list must hold at least as many entries as kTrackInfNames, fifteen.
      auto* item = new QAction(i == 0 ? QStringLiteral("Title-") : captions[i], this);
      item->setObjectName(QLatin1String(kTrackInfNames[i]));
      c.MP3TrackINF1->addAction(item);
      c.TrackInf.push_back(item);
    }
  }
  c.DigitalOptionsEqualizerConfigurator1 = new QAction(QStringLiteral("Equalizer Configurator"), this);
  c.DigitalOptionsEqualizerConfigurator1->setObjectName(QStringLiteral("DigitalOptionsEqualizerConfigurator1"));
  barMenu(MainMenu, "DigitalOptions1", QStringLiteral("Digital Options"))->addAction(c.DigitalOptionsEqualizerConfigurator1);
  // The dialog's run is kept as a function in the controls, so it can be replaced; by default it
  // calls Execute.
  c.RunEqualizerDialog = [](qv::TMMEqualizerDialog& dialog) { dialog.Execute(); };
  c.ViewLayoutArtist1 = checkedAction(this, "ViewLayoutArtist1", QStringLiteral("Layout - Artist"), QKeySequence(Qt::Key_F4));
  c.ViewLayoutTrackTime1 =
      checkedAction(this, "ViewLayoutTrackTime1", QStringLiteral("Layout - Track Time"), QKeySequence(Qt::Key_F3));
  QMenu* view = barMenu(MainMenu, "View1", QStringLiteral("V&iew"));
  view->addAction(c.ViewLayoutArtist1);
  view->addAction(c.ViewLayoutTrackTime1);
  // Added to the window as well as to the menu, so F4 and F3 act while the View menu is closed.
  addAction(c.ViewLayoutArtist1);
  addAction(c.ViewLayoutTrackTime1);
  c.ViewArtist1 = checkedAction(this, "ViewArtist1", QStringLiteral("View Artist"));
  c.ViewTrackTime1 = checkedAction(this, "ViewTrackTime1", QStringLiteral("View Track Time"));
  // ArrangeMenus drops all separators and makes them anew from its own list, so this one only
  // lasts until then.
  PopupMenu20001->addSeparator();
  PopupMenu20001->addAction(c.ViewArtist1);
  PopupMenu20001->addAction(c.ViewTrackTime1);

  // Transport. A held rewind or forward ends with its click, as the release completes it.
  connect(c.DFWImageButton11, &QPushButton::clicked, ctx, [&p] { p.DFWImageButton11Click(); });
  connect(c.DFWImageButton14, &QPushButton::clicked, ctx, [&p] { p.DFWImageButton14Click(); });
  connect(c.DFWImageButton16, &QPushButton::clicked, ctx, [&p] { p.DFWImageButton16Click(); });
  connect(c.DFWImageButton12, &QPushButton::pressed, ctx, [&p] { p.DFWImageButton12MouseDown(); });
  connect(c.DFWImageButton12, &QPushButton::released, ctx, [&p] { p.DFWImageButton12MouseUp(); });
  // Qt emits released and then clicked when the button is let go over itself; let go elsewhere,
  // only released comes and the click step is skipped.
  connect(c.DFWImageButton12, &QPushButton::clicked, ctx, [&p] { p.DFWImageButton12Click(); });
  connect(c.DFWImageButton13, &QPushButton::pressed, ctx, [&p] { p.DFWImageButton13MouseDown(); });
  connect(c.DFWImageButton13, &QPushButton::released, ctx, [&p] { p.DFWImageButton13MouseUp(); });
  connect(c.DFWImageButton13, &QPushButton::clicked, ctx, [&p] { p.DFWImageButton13Click(); });
  connect(c.MMSliderx1, &QSlider::sliderPressed, ctx, [&p] { p.MMSliderX1Track(); });
  // The position is taken at release, so dragging moves only the thumb and the player seeks once,
  // to where it was dropped.
  connect(c.MMSliderx1, &QSlider::sliderReleased, ctx, [&p, s = c.MMSliderx1] { p.MMSliderX1TrackEnd(s->value()); });

  // Knob, meters, tool windows.
  connect(c.Knob1, &TKnob::OnEnter, ctx, [&p] { p.Knob1Enter(); });
  connect(c.Knob1, &TKnob::OnTurn, ctx, [&p] { p.Knob1Turn(); });
  connect(c.Knob1, &TKnob::OnDblClick, ctx, [&p] { p.Knob1DblClick(); });
  connect(c.ImgBtn1, &QPushButton::clicked, ctx, [&p] { p.ImgBtn1Click(); });
  connect(c.ImgBtn3, &QPushButton::clicked, ctx, [&p] { p.ImgBtn3Click(); });
  connect(c.ImageButton5, &QPushButton::clicked, ctx, [&p, &c] {
    p.ImageButton5Click();
    // After the meters button the three displays repaint at once rather than waiting for their
    // next feed.
    for (QWidget* display : {static_cast<QWidget*>(c.MMLevel1), static_cast<QWidget*>(c.MMLevel2),
                             static_cast<QWidget*>(c.MMSpectrum1)})
      display->update();
  });
  connect(c.DFWImageButton17, &QPushButton::clicked, ctx, [&p] { p.DFWImageButton17Click(); });
  connect(c.ImageButton8, &QPushButton::clicked, ctx, [&c] {
    // Both windows follow the equalizer toolbar's state: with the toolbar hidden and the Palvex
    // window shown, one click shows both.
    const bool show = !c.EqToolbar->isVisible();
    c.EqToolbar->setVisible(show);
    c.ToolWindow973->setVisible(show);
  });
  connect(c.FlatButton9, &QPushButton::clicked, ctx, [&c] {
    // XMon only ever shows: with the toolbar already visible it does nothing, even when the Palvex
    // window is hidden.
    if (c.EqToolbar->isVisible()) return;
    c.EqToolbar->show();
    c.ToolWindow973->show();
  });

  // The band editor acts on the equalizer at once; the displays rest while it is open.
  connect(c.DigitalOptionsEqualizerConfigurator1, &QAction::triggered, ctx, [this, &p, &c] {
    // The connector stays off for the whole modal run, then comes back on; the toolbar's sliders
    // are then reset from the bands the editor may have changed.
    p.MMConnector1.setEnabled(false);
    qv::TMMEqualizerDialog dialog(this);
    dialog.Source = &p.eq;
    dialog.AllowBandChanges = true;
    dialog.Title = QStringLiteral("Equalizer Editor");
    c.RunEqualizerDialog(dialog);
    p.MMConnector1.setEnabled(true);
    c.EqToolbar->SetSlidersFromBands();
  });

  // The playlist's view handlers.
  connect(mainlist, &QAbstractItemView::doubleClicked, ctx, [&p] { p.mainlistDblClick(); });
  // A single click goes to the shared playlist handler with the player and its view interfaces.
  connect(mainlist, &QAbstractItemView::clicked, ctx, [this, &p] { qv::PlaylistClicked(player_->list, p, player_->view); });
  connect(mainlist->selectionModel(), &QItemSelectionModel::selectionChanged, ctx,
          [this, &c](const QItemSelection& selected, const QItemSelection&) {
            for (const QModelIndex& index : selected.indexes()) {
              // Only column-0 indexes count, so each newly selected row is handled once however
              // many of its columns came with it.
              if (index.column() != 0) continue;
              switch (qv::SelectionChanged(player_->list, index.row(), true, &FSelectedPath)) {
                // Stop also disables the button, so a blink cut mid-cycle never leaves it enabled;
                // Start only restarts the timer.
                case qv::Id3Blink::Stop:
                  c.id3but->setEnabled(false);
                  c.Timer8->stop();
                  break;
                case qv::Id3Blink::Start: c.Timer8->start(); break;
                case qv::Id3Blink::Unchanged: break;
              }
            }
          });
  connect(c.Timer8, &QTimer::timeout, ctx, [&c] { c.id3but->setEnabled(!c.id3but->isEnabled()); });
  connect(mainlist, &QAbstractItemView::entered, ctx,
          [this, &c](const QModelIndex& index) { c.StatusPanel1->setText(qv::HotTrackText(player_->list, index.row())); });
  // A track named there belongs to the list it came from: a cleared or newly loaded list
  // takes the text with it.
  connect(playlist_, &QAbstractItemModel::modelReset, ctx, [&c] { c.StatusPanel1->clear(); });
  // A right click switches the displays on again; the menu then rests them while it is open.
  connect(mainlist, &QWidget::customContextMenuRequested, ctx, [this, &p] {
    // When the menu is already open the connector is left off, so a second right click does not
    // wake the displays behind it.
    if (!PopupMenu20001->isVisible()) p.MMConnector1.setEnabled(true);
  });
  connect(PopupMenu20001, &QMenu::aboutToShow, ctx, [this, &p] {
    // Items are enabled from the list's total and selected counts; Clearall2 is touched only when
    // the helper gives it a value, otherwise it keeps its state.
    const qv::PopupItems items = qv::PlaylistPopupItems(player_->list.Count(), player_->list.SelectedCount());
    auto enable = [this](const char* name, bool on) {
      if (auto* a = findChild<QAction*>(QLatin1String(name))) a->setEnabled(on);
    };
    enable("DeleteSelectedFiles1", items.DeleteSelectedFiles1);
    if (items.Clearall2) enable("Clearall2", *items.Clearall2);
    enable("EditID31", items.EditID31);
    enable("ScanDecodeFile1", items.ScanDecodeFile1);
    enable("DigitalCompile1", items.DigitalCompile1);
    enable("Normalize1", items.Normalize1);
    // The displays rest while the menu is open; aboutToHide below switches them on again.
    p.MMConnector1.setEnabled(false);
  });
  connect(PopupMenu20001, &QMenu::aboutToHide, ctx, [&p] { p.MMConnector1.setEnabled(true); });

  // Column toggles: the flag first takes the state the check mark showed before the click.
  auto toggle = [this](bool artist, bool checkedBefore, std::initializer_list<QAction*> marks) {
    for (QAction* mark : marks) mark->setChecked(!checkedBefore);
    (artist ? FArtistColumnShown : FTrackTimeColumnShown) = checkedBefore;
    int artistShown = FArtistColumnShown, timeShown = FTrackTimeColumnShown;
    const qv::SectionWidths w = artist ? qv::ToggleArtistColumn(&artistShown, timeShown)
                                       : qv::ToggleTrackTimeColumn(&timeShown, artistShown);
    FArtistColumnShown = artistShown != 0;
    FTrackTimeColumnShown = timeShown != 0;
    QHeaderView* header = mainlist->header();
    // No width leaves the section alone; 0 hides it; a positive width shows it and sets that
    // width.
    auto apply = [header](int section, const std::optional<int>& width) {
      if (!width) return;
      header->setSectionHidden(section, *width == 0);
      if (*width > 0) header->resizeSection(section, *width);
    };
    apply(TPlaylistModel::kSectionTitle, w.TitleWidth);
    apply(TPlaylistModel::kSectionTime, w.TimeWidth);
    apply(TPlaylistModel::kSectionArtist, w.ArtistWidth);
    // The title gives way where the other shown columns would be pushed past the list's
    // right edge (a title of 352 beside the artist would).
    int room = mainlist->contentsRect().width() - mainlist->verticalScrollBar()->sizeHint().width();
    for (int section : {TPlaylistModel::kSectionTime, TPlaylistModel::kSectionArtist})
      if (!header->isSectionHidden(section)) room -= header->sectionSize(section);
    if (header->sectionSize(TPlaylistModel::kSectionTitle) > room) header->resizeSection(TPlaylistModel::kSectionTitle, room);
    mainlist->viewport()->update();
  };
  // For menu actions Qt has already flipped the check when triggered fires, so !checked recovers
  // the state before the click.
  connect(c.ViewArtist1, &QAction::triggered, ctx,
          [toggle, &c](bool checked) { toggle(true, !checked, {c.ViewArtist1, c.ViewLayoutArtist1}); });
  connect(c.ViewLayoutArtist1, &QAction::triggered, ctx,
          [toggle, &c](bool checked) { toggle(true, !checked, {c.ViewArtist1, c.ViewLayoutArtist1}); });
  // A button click does not touch the mark, so the mark's present state is the state before.
  connect(c.DFWImageButton5, &QPushButton::clicked, ctx,
          [toggle, &c] { toggle(true, c.ViewArtist1->isChecked(), {c.ViewArtist1}); });
  connect(c.ViewTrackTime1, &QAction::triggered, ctx,
          [toggle, &c](bool checked) { toggle(false, !checked, {c.ViewTrackTime1, c.ViewLayoutTrackTime1}); });
  connect(c.ViewLayoutTrackTime1, &QAction::triggered, ctx,
          [toggle, &c](bool checked) { toggle(false, !checked, {c.ViewTrackTime1, c.ViewLayoutTrackTime1}); });
  connect(c.DFWImageButton8, &QPushButton::clicked, ctx,
          [toggle, &c] { toggle(false, c.ViewTrackTime1->isChecked(), {c.ViewTrackTime1}); });

  // The window's seams reach the player's chain.
  StopPlayback = [&p] { p.StopForCommand(); };
  SetKnobScaleMax = [&c](int maximum) { c.Knob1->setScaleMaxValue(maximum); };
  // The "r" rows drive MMLevel1 and the "l" rows MMLevel2, each repainting its own display.
  connectMeterRows(SettingsTargets, QStringLiteral("r"), p.MMLevel1, c.MMLevel1);
  connectMeterRows(SettingsTargets, QStringLiteral("l"), p.MMLevel2, c.MMLevel2);
  connectSpectrumRows(SettingsTargets, p.MMSpectrum1, c.MMSpectrum1);
  // The output's and the connector's rows, by row name; false when not taken.
  qv::TMMWaveOut* out = &p.MMWaveOutx1;
  auto setOutput = [&p, out](const QString& row, const QVariant& v) {
    if (row == QLatin1String("dxInspector1Row4")) {
      p.setOutputBufferSize(v.toInt());
      // The buffer-size row counts as taken only when the output then holds exactly the asked
      // size; a size it adjusts reports false.
      return out->BufferSize() == v.toInt();
    }
    // These rows always report true once their name matches; the pick rows' text is turned into a
    // value by its position in the lists above.
    if (row == QLatin1String("dxInspector1Row5")) p.setOutputNumBuffers(v.toInt());
    else if (row == kCallBackRow) out->setCallBackMode(qv::TMMCallBackMode(kCallBackModes.indexOf(v.toString())));
    else if (row == kPriorityRow) out->setPriority(qv::TMMThreadPriority(kPriorities.indexOf(v.toString())));
    else if (row == kTimeFormatRow) out->setTimeFormat(qv::TMMTimeFormat(kTimeFormats.indexOf(v.toString())));
    else if (row == kAutoConvertRow) p.MMConnector1.AutoConvert = v.toBool();
    else return false;
    return true;
  };
  for (const QString& row : {QStringLiteral("dxInspector1Row4"), QStringLiteral("dxInspector1Row5"), kCallBackRow,
                             kPriorityRow, kTimeFormatRow, kAutoConvertRow})
    SettingsTargets.Connect(row, [setOutput, row](const QVariant& v) { return setOutput(row, v); });
  OutputOpen = [&p] { return p.MMWaveOutx1.isOpen(); };
  CloseOutput = [&p] {
    // Stop comes before Close, so a playing output is halted before it is released.
    p.MMWaveOutx1.Stop();
    p.MMWaveOutx1.Close();
  };
  // At start the output and the connector take their stored settings, and the rows show
  // what they hold.
  OutputValue = [this, &p, out, setOutput](const QString& row) -> QString {
    // The device name is only read; this row sets nothing.
    if (row == QLatin1String("dxInspector1Row6")) return out->ProductName();
    const TSettingsRow* settingsRow = FindSettingsRow(row);
    if (!settingsRow) return QString();
    const QVariant stored = RowValue(*settingsRow, RowText(row));
    // A stored value is applied first, so the text returned is what the output then holds, and a
    // refused value shows the output's own setting rather than the stored one.
    if (stored.isValid()) setOutput(row, stored);
    if (row == QLatin1String("dxInspector1Row4")) return QString::number(out->BufferSize());
    if (row == QLatin1String("dxInspector1Row5")) return QString::number(out->NumBuffers());
    // value() gives an empty string for an index outside the list, so an unexpected mode shows a
    // blank row.
    if (row == kCallBackRow) return kCallBackModes.value(int(out->CallBackMode()));
    if (row == kPriorityRow) return kPriorities.value(int(out->Priority()));
    if (row == kTimeFormatRow) return kTimeFormats.value(int(out->TimeFormat()));
    if (row == kAutoConvertRow) return p.MMConnector1.AutoConvert ? QStringLiteral("True") : QStringLiteral("False");
    return QString();
  };
}

// ---- the equalizer state at start ------------------------------------------------------

void Tmaster::loadEqualizerState() {
  // An existing state file is never overwritten; only a missing one is made.
  const QString path = EqualizerFileName();
  if (!QFile::exists(path)) {
    // The shipped file when it can be read, else the built-in one; written whole or not
    // at all (a failure ends the start-up with its cause).
    QFile shipped(TAppPath::InstallPath() + qv::kEqStateFileName);
    QByteArray bytes;
    if (shipped.open(QIODevice::ReadOnly)) bytes = shipped.readAll();
    // An unreadable or empty shipped file makes the built-in state the one written.
    WriteStoredFile(path, bytes.isEmpty() ? DefaultEqualizerIni() : bytes);
  }
  qv::TMMEqualizer& eq = Player().eq;
  qv::LoadFromIniFile(eq, path, qv::kEqStateName);
  const std::vector<qv::TMMEQFilter> bands = eq.Filters();
  // A file with fewer bands than sliders stops start-up with the path and the count found in the
  // message.
  if (bands.size() < EqualizerSliders.size())
    throw std::runtime_error(
        QStringLiteral("The equalizer in \"%1\" has %2 bands, 16 are needed").arg(path).arg(bands.size()).toStdString());
  for (size_t i = 0; i < EqualizerSliders.size(); ++i)
    EqualizerSliders[i] = int(std::trunc(std::clamp(double(bands[i].Gain), -1000.0, 1000.0)));
  // Reads PlayerControls, so buildPlayerControls must have run before this method.
  PlayerControls->EqToolbar->SetSlidersFromBands(true);
}
