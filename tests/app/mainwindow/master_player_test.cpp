// The player through the real main window: its controls on the silent output with a
// virtual clock, the equalizer heard in the output's samples, the settings grid's rows
// reaching the meters, the spectrum and the output, and the playlist's view handlers.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <memory>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterplayer.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/media/eqinifile.h"
#include "app/playerwin/eqtoolbar.h"
#include "app/playerwin/palvexwindow.h"
#include "app/widgets/imagebutton.h"
#include "app/widgets/alscrollingtext.h"
#include "app/widgets/knob.h"
#include "app/widgets/lcdindicator.h"
#include "app/widgets/mlcheckbox.h"
#include "app/widgets/mmlevel.h"
#include "app/widgets/mmspectrum.h"
#include "platform/audio/equalizerdialog.h"
#include "platform/paths/apppath.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/qtest_main.h"

namespace {

QString base() {
  static const QString dir = qv::test::tempDir();
  return dir;
}

// A stereo sine of `hz` at a tenth of full scale, encoded at 128 kbit/s, made once.
QString tone(const QString& name, double seconds, int hz = 440, const QStringList& lame = {}) {
  const QString mp3 = base() + name + ".mp3";
  if (QFile::exists(mp3)) return mp3;
  const QString wav = base() + name + ".wav";
  if (!qv::test::RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", QString::number(seconds), "sine",
                                 QString::number(hz), "vol", "0.1"}))
    return {};
  return qv::test::MakeMp3(mp3, wav, QStringList{"--cbr", "-b", "128"} + lame);
}

// The program folder as a later start finds it: first run done, no playlist, no settings.
void resetHome() {
  QDir dir(TAppPath::GetPath());
  for (const QString& name : dir.entryList(QDir::Files))
    if (name != "quorvane.mp3") dir.remove(name);
  QFile f(Tmaster::FirstRunFileName());
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("done");
  qv::test::dialogs().clear();
}

// The RMS of the output's latest `frames` frames.
double outputRms(qv::TPlayer& p, int frames = 4096) {
  std::vector<float> buffer(size_t(frames) * 2);
  const int got = p.MMWaveOutx1.latestFrames(buffer.data(), frames);
  double sum = 0;
  for (int i = 0; i < got * 2; ++i) sum += double(buffer[size_t(i)]) * buffer[size_t(i)];
  return got > 0 ? std::sqrt(sum / (got * 2)) : 0;
}

// `frames` frames of a constant level on each channel.
std::vector<float> block(float left, float right, int frames) {
  std::vector<float> v(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    v[size_t(2 * i)] = left;
    v[size_t(2 * i + 1)] = right;
  }
  return v;
}

// A sine in the middle of bin `bin` of the spectrum's FFT, on either channel.
std::vector<float> binTone(const qv::SpectrumAnalyzer& s, int bin, float left, float right) {
  const int n = s.FFTLength();
  std::vector<float> v(size_t(n) * 2);
  for (int i = 0; i < n; ++i) {
    const float x = float(std::sin(2 * M_PI * bin * i / n));
    v[size_t(2 * i)] = left * x;
    v[size_t(2 * i + 1)] = right * x;
  }
  return v;
}

bool near(double a, double b, double within = 0.01) { return std::abs(a - b) <= within; }

// What a display shows, drawn offscreen.
QImage drawn(QWidget* display) { return display->grab().toImage(); }

bool isBlack(const QColor& c) { return c == QColor(Qt::black); }

}  // namespace

class MasterPlayerTest : public QObject {
  Q_OBJECT

  qv::VirtualAudioClock* clock = nullptr;
  std::unique_ptr<Tmaster> w;
  TPlayerControls* c = nullptr;

  qv::TPlayer& player() { return w->Player(); }

  // A new window on a virtual clock with the listed files imported.
  void open(const QStringList& files) {
    w.reset();
    delete clock;
    clock = new qv::VirtualAudioClock;
    QFile::remove(Tmaster::AutosaveFileName());  // each test names its own list
    w = std::make_unique<Tmaster>();
    player().setClock(clock);
    c = w->PlayerControls;
    w->ListBox2 = files;
    w->ImportListedFiles();
    QCOMPARE(w->Playlist()->Count(), int(files.size()));
  }
  void select(int row) {
    w->mainlist->setCurrentIndex(w->Playlist()->index(row, 0));
    w->mainlist->selectionModel()->select(w->Playlist()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  std::vector<int> selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : w->mainlist->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<int> images() const {
    std::vector<int> v;
    for (const TPlaylistItem& item : w->Playlist()->Items()) v.push_back(item.ImageIndex);
    return v;
  }
  void run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      clock->advance(10);
      QCoreApplication::sendPostedEvents();
    }
  }

 private slots:
  void initTestCase() {
    Tmaster::SplashTime = 0;
    QVERIFY(!tone("a", 1.0).isEmpty());
    QVERIFY(!tone("b", 1.0, 440, {"--ta", "Band"}).isEmpty());
    QVERIFY(!tone("long", 8.0).isEmpty());
    QVERIFY(!tone("centre", 6.0, 1209).isEmpty());
  }
  void init() { resetHome(); }
  void cleanup() {
    w.reset();
    delete clock;
    clock = nullptr;
  }

  // Play, the advance to the next track, pause, seeking by the buttons and the slider, stop.
  void transportButtons() {
    open({tone("a", 1.0), tone("b", 1.0), tone("long", 8.0)});
    select(0);
    c->DFWImageButton11->click();
    QCOMPARE(w->FPlaying, 1);
    QCOMPARE(w->FCurrentIndex, 0);
    QCOMPARE(images(), (std::vector<int>{0, 3, 3}));
    QCOMPARE(c->Label7->text(), QString("128"));
    QCOMPARE(c->Label8->text(), QString("44100"));
    QCOMPARE(c->ALScrollingText1->Text(), QString("Playing -a.mp3"));
    QCOMPARE(c->Knob1->ScaleMaxValue(), 2.0);
    QCOMPARE(c->Knob1->KnobValue(), 0.0);
    QVERIFY(std::abs(c->MMSliderx1->maximum() - 1000) < 60);

    // The first track ends: the next one plays, alone selected, its header in the menu.
    run(1300);
    QCOMPARE(w->FCurrentIndex, 1);
    QCOMPARE(w->FPlayingItemId, w->Playlist()->Item(1).Column(kColId));
    QCOMPARE(selectedRows(), std::vector<int>{1});
    QCOMPARE(images()[0], 3);
    QCOMPARE(c->TrackInf[0]->text(), QString("[b.mp3]"));
    QCOMPARE(c->TrackInf[6]->text(), QString("SamplingRate-44100"));

    // The long track, paused: only the buttons move the position.
    select(2);
    c->DFWImageButton11->click();
    c->DFWImageButton16->click();
    QCOMPARE(player().PauseToggle, 1);
    const int64_t paused = player().position();
    run(500);
    QCOMPARE(player().position(), paused);
    player().setPosition(1000);
    c->DFWImageButton13->click();
    QCOMPARE(player().position(), int64_t(3000));
    c->DFWImageButton12->click();  // 3000 -> 1000 -> 550 -> 455 -> 445
    QCOMPARE(player().position(), int64_t(445));
    // Held forward: 200 ms a tick until released, then the click's 2000.
    c->DFWImageButton13->pressed();
    run(500);
    c->DFWImageButton13->released();
    c->DFWImageButton13->clicked();
    QCOMPARE(player().position(), int64_t(445 + 2000 + 2000));
    // The slider and the time follow the position; a drag seeks where it is let go.
    run(1000);
    QCOMPARE(c->MMSliderx1->value(), 4445);
    QCOMPARE(c->quorvanex->Text(), QString("0:04.445"));
    c->MMSliderx1->sliderPressed();
    c->MMSliderx1->setValue(6000);
    c->MMSliderx1->sliderReleased();
    QCOMPARE(player().position(), int64_t(6000));
    c->DFWImageButton16->click();
    QCOMPARE(player().PauseToggle, 0);
    run(300);
    QVERIFY(player().position() > 6000);

    c->DFWImageButton14->click();
    QCOMPARE(w->FPlaying, 0);
    // The list was imported since the last stop: this stop leaves the images to the
    // rebuilt list, and ends that.
    QCOMPARE(w->FImporting, 0);
    c->DFWImageButton11->click();
    c->DFWImageButton14->click();
    QCOMPARE(images(), (std::vector<int>{3, 3, 3}));
    QCOMPARE(c->TrackInf[0]->text(), QString("[Title]"));
    QCOMPARE(c->quorvanex->Text(), QString("0:00:00"));
    QCOMPARE(c->MMSliderx1->value(), 0);
    QVERIFY(w->FPlayingItemId.isEmpty());
    QVERIFY(!player().Timer1.Enabled() && !player().Timer3.Enabled() && !player().Timer6.Enabled());
  }

  // The last track ends into the ended state; a stop completes the reset; a double click
  // on the list and one on the knob start the selected track.
  void endOfListAndDoubleClicks() {
    open({tone("a", 1.0), tone("b", 1.0)});
    select(1);
    c->DFWImageButton11->click();
    QCOMPARE(w->FCurrentIndex, 1);
    run(1300);
    QCOMPARE(w->FPlaying, 1);
    QCOMPARE(images(), (std::vector<int>{3, 3}));
    QCOMPARE(c->quorvanex->Text(), QString("0:00:00"));
    QVERIFY(!player().Timer1.Enabled());
    QVERIFY(!w->FPlayingItemId.isEmpty());
    c->DFWImageButton14->click();
    QVERIFY(w->FPlayingItemId.isEmpty());
    QCOMPARE(c->TrackInf[0]->text(), QString("[Title]"));

    select(0);
    emit w->mainlist->doubleClicked(w->Playlist()->index(0, 0));
    QCOMPARE(w->FPlaying, 1);
    QCOMPARE(w->FCurrentIndex, 0);
    QCOMPARE(c->TrackInf[0]->text(), QString("[a.mp3]"));
    // A double click while playing stops before the source is pointed at the new track.
    select(1);
    emit w->mainlist->doubleClicked(w->Playlist()->index(1, 0));
    QCOMPARE(w->FCurrentIndex, 1);
    QCOMPARE(images(), (std::vector<int>{3, 0}));
    // Two selected items: the list's double click does nothing; the knob's plays.
    w->mainlist->selectionModel()->select(w->Playlist()->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    emit w->mainlist->doubleClicked(w->Playlist()->index(0, 0));
    QCOMPARE(w->FCurrentIndex, 1);
    select(0);
    emit c->Knob1->OnDblClick();
    QCOMPARE(w->FCurrentIndex, 0);
    QCOMPARE(w->FPlaying, 1);
  }

  // A file that cannot be opened is passed over, also by the advance; after the last the
  // player is idle.
  void unplayableFilesAreSkipped() {
    const QString gone = base() + "gone.mp3";
    QFile::remove(gone);
    QVERIFY(QFile::copy(tone("a", 1.0), gone));
    open({tone("a", 1.0), gone, tone("b", 1.0), gone});
    QFile::remove(gone);
    select(1);
    c->DFWImageButton11->click();
    QCOMPARE(w->FCurrentIndex, 2);
    QCOMPARE(w->FPlaying, 1);
    QCOMPARE(w->PlayerControls->StatusPanel1->text(), QString("Cannot play gone.mp3 - skipped"));
    select(0);
    c->DFWImageButton11->click();
    run(1300);
    QCOMPARE(w->FCurrentIndex, 2);  // through the missing one to b
    QCOMPARE(selectedRows(), std::vector<int>{2});
    run(1300);
    // Only the missing one is left: idle, and consistent.
    QCOMPARE(w->FPlaying, 0);
    QCOMPARE(c->StatusPanel1->text(), QString("No playable track left"));
    QCOMPARE(images(), (std::vector<int>{3, 3, 3, 3}));
    QCOMPARE(c->TrackInf[0]->text(), QString("[Title]"));
    QVERIFY(!player().MMWaveOutx1.isOpen());
  }

  // Band 9 of the shipped equalizer spans 974 to 1500 Hz: a tone at its centre comes out
  // 12 dB louder when its slider, or a preset, raises it 12 dB, and unchanged while off.
  void equalizerIsHeard() {
    open({tone("centre", 6.0, 1209)});
    TEqToolbar* eq = c->EqToolbar;
    QCOMPARE(eq->GSlider[9]->Value(), 0.0);
    select(0);
    c->DFWImageButton11->click();
    run(400);
    const double flat = outputRms(player());
    QVERIFY(flat > 0.05);
    eq->GSlider[9]->setValue(12.0);
    run(400);
    const auto gainDb = [&] { return 20 * std::log10(outputRms(player()) / flat); };
    QVERIFY(std::abs(gainDb()) < 0.1);  // the box is off: nothing is filtered
    eq->MLCheckBox1->click();
    QVERIFY(player().eq.isOpen());
    run(400);
    QVERIFY2(std::abs(gainDb() - 12) < 1, qPrintable(QString::number(gainDb())));

    // Saved as a preset, flattened, loaded again.
    const QString preset = base() + "boost.ksq";
    eq->ChooseSaveFile = [preset] { return preset; };
    eq->FlatButton2->click();
    eq->GSlider[9]->setValue(0.0);
    run(400);
    QVERIFY(std::abs(gainDb()) < 1);
    eq->ChooseOpenFile = [preset] { return preset; };
    eq->FlatButton1->click();
    QCOMPARE(eq->GSlider[9]->Value(), 12.0);
    run(400);
    QVERIFY2(std::abs(gainDb() - 12) < 1, qPrintable(QString::number(gainDb())));

    // The band editor works on the same equalizer, the displays resting while it is open.
    bool connectorOff = false;
    c->RunEqualizerDialog = [&](qv::TMMEqualizerDialog& dialog) {
      connectorOff = !player().MMConnector1.Enabled();
      QCOMPARE(dialog.Source, &player().eq);
      dialog.Source->setGain(9, -6);
    };
    c->DigitalOptionsEqualizerConfigurator1->trigger();
    QVERIFY(connectorOff);
    QVERIFY(player().MMConnector1.Enabled());
    QCOMPARE(eq->GSlider[9]->Value(), -6.0);
    run(400);
    QVERIFY2(std::abs(gainDb() + 6) < 1, qPrintable(QString::number(gainDb())));
  }

  // At start the equalizer takes "eqdata.ini"; the sliders show the gains truncated.
  void startTakesTheEqualizerFile() {
    QFile::remove(Tmaster::EqualizerFileName());
    open({});
    QVERIFY(QFile::exists(Tmaster::EqualizerFileName()));
    qv::TMMEqualizer::Settings s = player().eq.settings();
    s.Filters[3].Gain = 5.7f;
    s.Filters[4].Gain = -2.5f;
    player().eq.assign(s);
    qv::SaveToIniFile(player().eq, Tmaster::EqualizerFileName(), qv::kEqStateName);
    open({});
    QCOMPARE(player().eq.Filters()[3].Gain, 5.7f);
    QCOMPARE(c->EqToolbar->GSlider[3]->Value(), 5.0);
    QCOMPARE(c->EqToolbar->GSlider[4]->Value(), -2.0);
    QCOMPARE(w->EqualizerSliders[3], 5);
    QVERIFY(!c->EqToolbar->MLCheckBox1->isChecked());
    QVERIFY(!player().eq.isOpen());

    // A band value that is no number ends the start-up with its warning; the equalizer
    // keeps what it had rather than half of the file.
    QByteArray text = qv::test::ReadAll(Tmaster::EqualizerFileName());
    text.replace(QRegularExpression("Band2 Gain=[^\\r\\n]*").match(QString::fromLatin1(text)).captured().toLatin1(),
                 "Band2 Gain=loud");
    QVERIFY(text.contains("Band2 Gain=loud"));
    qv::test::WriteAll(Tmaster::EqualizerFileName(), text);
    qv::test::dialogs().expectContaining("Band2 Gain");
    open({});
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QCOMPARE(player().eq.FilterCount(), 0);
    QFile::remove(Tmaster::EqualizerFileName());
  }

  // The grid's rows reach the meters, the spectrum and the output, and come back after a
  // restart; the meters and the spectrum are fed while a track plays.
  void settingsRowsReachTheComponents() {
    open({tone("long", 8.0)});
    QVERIFY(w->dxInspector1Edited("proprdecaymode", "Uniform"));
    QVERIFY(w->dxInspector1Edited("propldecaymode", "None"));
    QVERIFY(w->dxInspector1Edited("proplsamples", "500"));
    QVERIFY(w->dxInspector1Edited("propeqkind", "Lines"));
    QVERIFY(w->dxInspector1Edited("propfftlength", "512"));
    QVERIFY(w->dxInspector1Edited("propgain", "6DB"));
    QCOMPARE(player().MMLevel1.Decay, qv::DecayMode::Uniform);
    QCOMPARE(player().MMLevel2.Decay, qv::DecayMode::None);
    QCOMPARE(player().MMLevel2.Samples, 500);
    QCOMPARE(player().MMSpectrum1.Kind, qv::SpectrumKind::Lines);
    QCOMPARE(player().MMSpectrum1.FFTLength(), 512);
    QCOMPARE(player().MMSpectrum1.GainDb, 6);
    // The display cannot take 8 points: the row keeps what the display has.
    QVERIFY(!w->dxInspector1Edited("propfftlength", "8"));
    QCOMPARE(w->RowText("propfftlength"), QString("512"));
    QCOMPARE(player().MMSpectrum1.FFTLength(), 512);

    // Meters and spectrum are fed while playing, and not while switched off.
    select(0);
    c->DFWImageButton11->click();
    run(500);
    QVERIFY(player().MMLevel1.Readings() > 10);
    QVERIFY(player().MMLevel2.Readings() > 10);
    QVERIFY(player().MMSpectrum1.Readings() > 10);
    QVERIFY(player().MMLevel1.Level() > 0);
    c->ImageButton5->click();
    const int readings = player().MMLevel1.Readings();
    run(300);
    QCOMPARE(player().MMLevel1.Readings(), readings);
    QVERIFY(!player().MMSpectrum1.Enabled);
    c->ImageButton5->click();
    run(300);
    QVERIFY(player().MMLevel1.Readings() > readings);
    c->DFWImageButton17->click();
    QCOMPARE(player().MMSpectrum1.Kind, qv::SpectrumKind::Bars);

    // Output rows: the buffer size is not taken while the output is open; the number of
    // buffers stops and closes it first; then the buffer size is taken.
    QVERIFY(player().MMWaveOutx1.isOpen());
    QVERIFY(!w->dxInspector1Edited("dxInspector1Row4", "4096"));
    QCOMPARE(player().MMWaveOutx1.BufferSize(), 8192);
    QCOMPARE(w->FPlaying, 1);
    QVERIFY(w->dxInspector1Edited("dxInspector1Row5", "10"));
    QCOMPARE(w->FPlaying, 0);
    QVERIFY(!player().MMWaveOutx1.isOpen());
    QCOMPARE(player().MMWaveOutx1.NumBuffers(), 10);
    QCOMPARE(c->TrackInf[0]->text(), QString("[Title]"));
    QVERIFY(w->dxInspector1Edited("dxInspector1Row4", "4096"));
    QCOMPARE(player().MMWaveOutx1.BufferSize(), 4096);
    // "AutoConvert" leaves a playing track alone.
    c->DFWImageButton11->click();
    QVERIFY(w->dxInspector1Edited("dxInspector1Row10", "False"));
    QCOMPARE(w->FPlaying, 1);
    QVERIFY(player().MMWaveOutx1.isOpen());

    QVERIFY(w->close());
    open({});
    QCOMPARE(player().MMLevel1.Decay, qv::DecayMode::Uniform);
    QCOMPARE(player().MMLevel2.Decay, qv::DecayMode::None);
    QCOMPARE(player().MMSpectrum1.Kind, qv::SpectrumKind::Lines);
    QCOMPARE(player().MMWaveOutx1.BufferSize(), 4096);
    QCOMPARE(player().MMWaveOutx1.NumBuffers(), 10);
    QCOMPARE(w->RowText("dxInspector1Row4"), QString("4096"));
  }

  // Every meter, spectrum and output row, edited away from its default, changes what its
  // component does: each row's effect is measured on the window's own components.
  void settingsRowsTakeEffect() {
    open({tone("long", 8.0)});
    qv::TPlayer& p = player();
    struct Case {
      QString row, text;
      std::function<bool()> effect;
    };
    std::vector<Case> cases;
    // The two meters: the right one listens to the right channel at start, the left one
    // to the left; each row is measured by feeding the meter itself.
    for (const QString side : {"r", "l"}) {
      qv::LevelAnalyzer& m = side == "r" ? p.MMLevel1 : p.MMLevel2;
      TMMLevel* widget = side == "r" ? c->MMLevel1 : c->MMLevel2;
      auto feed = [&m](float l, float r) {
        const auto b = block(l, r, m.framesWanted());
        m.feed(b.data(), m.framesWanted(), 44100);
        return m.Level();
      };
      // The channel the meter listens to after the channel row has been edited.
      auto loud = [side](float v) { return side == "r" ? std::pair{v, 0.f} : std::pair{0.f, v}; };
      const QString row = "prop" + side;
      cases.push_back({row + "samples", "500", [&m] { return m.framesWanted() == 500; }});
      cases.push_back({row + "logamp", "False", [&m, feed] {
                         m.clear();
                         return near(feed(0.5f, 0.5f), 0.5 * std::pow(10, -35 / 20.0), 1e-4);
                       }});
      cases.push_back({row + "sensitivity", "-9", [&m, feed] {
                         m.clear();
                         return near(feed(0.5f, 0.5f), 0.5 * std::pow(10, -9 / 20.0), 1e-4);
                       }});
      cases.push_back({row + "channel", side == "r" ? "Left" : "Right", [&m, feed, loud] {
                         m.clear();
                         const auto [l, r] = loud(0.5f);
                         return feed(l, r) > 0.1 && (m.clear(), feed(r, l) == 0);
                       }});
      cases.push_back({row + "decaymode", "None", [&m, feed, loud] {
                         m.clear();
                         feed(loud(0.5f).first, loud(0.5f).second);
                         return feed(0, 0) == 0;
                       }});
      cases.push_back({row + "decaymode", "Uniform", [&m, feed, loud] {
                         m.clear();
                         const double top = feed(loud(0.5f).first, loud(0.5f).second);
                         return near(feed(0, 0), top - 0.07, 1e-6);
                       }});
      cases.push_back({row + "decay", "10", [&m, feed, loud] {
                         m.clear();
                         const double top = feed(loud(0.5f).first, loud(0.5f).second);
                         return near(feed(0, 0), top - 0.10, 1e-6);
                       }});
      cases.push_back({row + "peakdelay", "2", [&m, feed, loud] {
                         m.clear();
                         feed(loud(0.5f).first, loud(0.5f).second);
                         const double held = m.Peak();
                         feed(0, 0);
                         feed(0, 0);
                         return m.Peak() == held && (feed(0, 0), m.Peak() < held);
                       }});
      cases.push_back({row + "peakspeed", "5", [&m, feed, loud] {
                         m.clear();
                         feed(loud(0.5f).first, loud(0.5f).second);
                         const double held = m.Peak();
                         for (int i = 0; i < 3; ++i) feed(0, 0);
                         return near(m.Peak(), held - 0.05, 1e-6);
                       }});
      // The look: with the colour points at 10 and 20 %, a quarter of the bar is red.
      cases.push_back({row + "point1", "10", [&m] { return m.Point1 == 10; }});
      cases.push_back({row + "point2", "20", [&m, widget, feed, loud] {
                         m.clear();
                         feed(loud(1.f).first, loud(1.f).second);
                         const QImage image = drawn(widget);
                         const QColor quarter = image.pixelColor(5, image.height() * 3 / 4 - 1);
                         return quarter.red() > 200 && quarter.green() < 100;
                       }});
      // Doted: the lit bar has dark rows between its segments, the unlit part dim ones.
      auto column = [widget] {
        const QImage image = drawn(widget);
        std::vector<QColor> rows;
        for (int y = 0; y < image.height(); ++y) rows.push_back(image.pixelColor(5, y));
        return rows;
      };
      cases.push_back({row + "activedoted", "False", [&m, feed, loud, column] {
                         m.clear();
                         feed(loud(1.f).first, loud(1.f).second);
                         const auto rows = column();
                         const int lit = int(m.Level() * rows.size());
                         for (int y = int(rows.size()) - lit + 1; y < int(rows.size()); ++y)
                           if (isBlack(rows[size_t(y)])) return false;
                         return true;
                       }});
      cases.push_back({row + "inactivedoted", "False", [&m, column] {
                         m.clear();
                         return isBlack(column()[2]);
                       }});
    }

    // The spectrum, measured with sines in the middle of bin 32.
    qv::SpectrumAnalyzer& s = p.MMSpectrum1;
    auto tone = [&s](float l, float r) {
      const auto t = binTone(s, 32, l, r);
      s.feed(t.data(), s.FFTLength(), 44100);
      return s.Bins()[32];
    };
    auto silence = [&s] {
      const auto b = block(0, 0, s.FFTLength());
      s.feed(b.data(), s.FFTLength(), 44100);
    };
    auto level = [](double amplitude) { return (20 * std::log10(amplitude) + 80) / 80; };
    cases.push_back({"propeqkind", "Lines", [&s] { return s.Kind == qv::SpectrumKind::Lines; }});
    cases.push_back({"propfftlength", "512", [&s] { return s.framesWanted() == 512; }});
    cases.push_back({"propgain", "12DB", [&s, tone, level] {
                       s.clear();
                       return near(tone(0.1f, 0.1f), level(0.1 * std::pow(10, 12 / 20.0)));
                     }});
    cases.push_back({"propLogAmp", "False", [&s, tone] {
                       s.clear();
                       return near(tone(0.1f, 0.1f), 0.1 * std::pow(10, 12 / 20.0));
                     }});
    cases.push_back({"propeqchannel", "Left", [&s, tone] {
                       s.clear();
                       return tone(0, 0.1f) < 0.001 && tone(0.1f, 0) > 0.1;
                     }});
    cases.push_back({"propeqmode", "Stereo", [&s, tone] {
                       s.clear();
                       tone(0, 0.1f);
                       return s.Bins()[32] < 0.001 && s.RightBins()[32] > 0.1;
                     }});
    cases.push_back({"propeqmode", "Mono", [&s, tone] {
                       s.clear();
                       tone(0, 0.1f);
                       return s.RightBins()[32] == 0;
                     }});
    cases.push_back({"propdecaymode", "None", [&s, tone, silence] {
                       s.clear();
                       tone(0.1f, 0.1f);
                       silence();
                       return s.Bins()[32] == 0;
                     }});
    cases.push_back({"propdecaymode", "Uniform", [&s, tone, silence] {
                       s.clear();
                       const float top = tone(0.1f, 0.1f);
                       silence();
                       return near(s.Bins()[32], top - 0.07, 1e-5);
                     }});
    cases.push_back({"propdecay", "20", [&s, tone, silence] {
                       s.clear();
                       const float top = tone(0.1f, 0.1f);
                       silence();
                       return near(s.Bins()[32], top - 0.20, 1e-5);
                     }});
    cases.push_back({"proppeakdelay", "1", [&s, tone, silence] {
                       s.clear();
                       const float top = tone(0.1f, 0.1f);
                       silence();
                       return s.Peaks()[32] == top && (silence(), s.Peaks()[32] < top);
                     }});
    cases.push_back({"proppeakspeed", "10", [&s, tone, silence] {
                       s.clear();
                       const float top = tone(0.1f, 0.1f);
                       silence();
                       silence();
                       return near(s.Peaks()[32], top - 0.10, 1e-5);
                     }});
    cases.push_back({"propsamplerate", "22050", [&s] {
                       const auto b = block(0, 0, s.FFTLength());
                       s.feed(b.data(), s.FFTLength(), 0);
                       return s.Rate() == 22050;
                     }});
    // The axis ends at a quarter of the rate, 5512.5 Hz: one grid line.
    cases.push_back({"propfrequencyscale", "2", [&s] { return near(s.AxisPosition(s.Rate() / 4.0), 1.0, 1e-9); }});
    cases.push_back({"propreffrequency", "3000", [&s] { return s.GridFrequencies() == QVector<double>{3000}; }});
    cases.push_back({"propLogFreq", "True", [&s] {
                       return near(s.AxisPosition(2000) - s.AxisPosition(1000), s.AxisPosition(4000) - s.AxisPosition(2000),
                                   1e-9) &&
                              s.AxisPosition(1000) > 0.25;
                     }});
    // The look, on the drawn display: bars of silence.
    auto bars = [&s, this] {
      s.clear();
      s.Kind = qv::SpectrumKind::Bars;
      return drawn(c->MMSpectrum1);
    };
    const QColor gridLine(60, 60, 60);
    auto hasGrid = [bars, gridLine] {
      const QImage image = bars();
      for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(image.width() / 2, y) == gridLine || image.pixelColor(3, y) == gridLine) return true;
      return false;
    };
    cases.push_back({"propdrawgrid", "False", [hasGrid] { return !hasGrid(); }});
    cases.push_back({"propdrawgrid", "True", [hasGrid] { return hasGrid(); }});
    cases.push_back({"propdrawgrid", "False", [hasGrid] { return !hasGrid(); }});
    // x = 5 lies inside the first bar.
    cases.push_back({"propdrawinactive", "True", [bars] { return !isBlack(bars().pixelColor(5, 40)); }});
    cases.push_back({"propinactivedoted", "True", [bars] {
                       const QImage image = bars();
                       int dark = 0;
                       for (int y = 0; y < image.height(); ++y) dark += isBlack(image.pixelColor(5, y));
                       return dark >= image.height() / 4;
                     }});
    cases.push_back({"propinactivedoted", "False", [bars] {
                       const QImage image = bars();
                       for (int y = 0; y < image.height(); ++y)
                         if (isBlack(image.pixelColor(5, y))) return false;
                       return true;
                     }});
    cases.push_back({"proppoint1", "1", [&s] { return s.Point1 == 1; }});
    cases.push_back({"proppoint2", "2", [bars] {
                       const QColor c = bars().pixelColor(5, 40);
                       return c.red() > c.blue() && c.green() < c.red();
                     }});
    cases.push_back({"propactivedoted", "False", [&s] { return !s.ActiveDoted; }});

    // The output and the connector.
    qv::TMMWaveOut& out = p.MMWaveOutx1;
    cases.push_back({"dxInspector1Row7", "Window", [&out] { return out.CallBackMode() == qv::TMMCallBackMode::Window; }});
    cases.push_back({"dxInspector1Row8", "Idle", [&out] { return out.Priority() == qv::TMMThreadPriority::Idle; }});
    cases.push_back({"dxInspector1Row9", "Byte", [&out, this] {
                       select(0);
                       c->DFWImageButton11->click();
                       run(300);
                       const int64_t bytes = out.Position();
                       out.setTimeFormat(qv::TMMTimeFormat::Sample);
                       const int64_t frames = out.Position();
                       out.setTimeFormat(qv::TMMTimeFormat::Millisecond);
                       const int64_t ms = out.Position();
                       out.setTimeFormat(qv::TMMTimeFormat::Byte);
                       return frames > 0 && bytes == 4 * frames && ms == frames * 1000 / 44100;
                     }});
    // Without AutoConvert the displays take the samples at their own rate.
    cases.push_back({"dxInspector1Row10", "False", [&s, this] {
                       c->DFWImageButton11->click();
                       run(100);
                       return s.Rate() == 22050 && w->FPlaying == 1;
                     }});
    cases.push_back({"dxInspector1Row10", "True", [&s, this] {
                       run(100);
                       return s.Rate() == 44100;
                     }});
    cases.push_back({"propstyle", "Standard", [this] { return w->dxInspector1->alternatingRowColors(); }});
    cases.push_back({"propstyle", "Simple", [this] { return !w->dxInspector1->alternatingRowColors(); }});

    for (const Case& k : cases) {
      const QString what = k.row + " = " + k.text;
      QVERIFY2(w->dxInspector1Edited(k.row, k.text), qPrintable(what));
      QCOMPARE(w->RowText(k.row), k.text);
      QVERIFY2(k.effect(), qPrintable(what));
    }

    // They come back after a restart.
    QVERIFY(w->close());
    open({});
    QCOMPARE(player().MMLevel1.PeakSpeed, 5);
    QCOMPARE(player().MMLevel2.Channel, qv::MeterChannel::Right);
    QVERIFY(!player().MMLevel2.InactiveDoted);
    QVERIFY(player().MMSpectrum1.LogFreq);
    QCOMPARE(player().MMSpectrum1.FrequencyScale, 2);
    QCOMPARE(player().MMSpectrum1.SampleRate, 22050);
    QCOMPARE(player().MMWaveOutx1.CallBackMode(), qv::TMMCallBackMode::Window);
    QCOMPARE(player().MMWaveOutx1.Priority(), qv::TMMThreadPriority::Idle);
    QCOMPARE(player().MMWaveOutx1.TimeFormat(), qv::TMMTimeFormat::Byte);
    QCOMPARE(w->RowText("dxInspector1Row8"), QString("Idle"));
    QVERIFY(player().MMConnector1.AutoConvert);
  }

  // Selection, the ID3 button's blink, the hot item, the context menu and the columns.
  void viewHandlers() {
    open({tone("a", 1.0), tone("b", 1.0, 440, {"--ta", "Band"})});
    select(1);
    QCOMPARE(w->FSelectedPath, tone("b", 1.0));
    QVERIFY(c->Timer8->isActive());
    select(0);  // a has no tag; leaving b does not point the windows back at it
    QCOMPARE(w->FSelectedPath, tone("a", 1.0));
    QVERIFY(!c->Timer8->isActive());
    QVERIFY(!c->id3but->isEnabled());
    w->mainlist->selectionModel()->clearSelection();
    QCOMPARE(w->FSelectedPath, tone("a", 1.0));

    // The click points the knob at the selection.
    select(1);
    emit w->mainlist->clicked(w->Playlist()->index(1, 0));
    QCOMPARE(player().KnobMode, qv::KnobModes::Selected);
    QCOMPARE(c->Knob1->ScaleMaxValue(), 1.0);
    QCOMPARE(c->Knob1->KnobValue(), 1.0);
    emit w->mainlist->entered(w->Playlist()->index(1, 0));
    QCOMPARE(c->StatusPanel1->text(), w->Playlist()->Item(1).Text);

    // The context menu: items by the list's state, the displays off while it is open.
    w->mainlist->selectionModel()->clearSelection();
    emit w->PopupMenu20001->aboutToShow();
    QVERIFY(!w->DeleteSelectedFiles1->isEnabled());
    QVERIFY(!player().MMConnector1.Enabled());
    emit w->PopupMenu20001->aboutToHide();
    QVERIFY(player().MMConnector1.Enabled());
    select(0);
    emit w->PopupMenu20001->aboutToShow();
    QVERIFY(w->DeleteSelectedFiles1->isEnabled());
    emit w->PopupMenu20001->aboutToHide();

    // Columns: artist off, then time off, then artist on again.
    QHeaderView* header = w->mainlist->header();
    c->ViewLayoutArtist1->trigger();
    QVERIFY(header->isSectionHidden(TPlaylistModel::kSectionArtist));
    QVERIFY(!c->ViewArtist1->isChecked());
    QVERIFY(!w->FArtistColumnShown);
    c->ViewTrackTime1->trigger();
    QVERIFY(header->isSectionHidden(TPlaylistModel::kSectionTime));
    QCOMPARE(header->sectionSize(TPlaylistModel::kSectionTitle), 352);
    c->DFWImageButton5->click();
    QVERIFY(!header->isSectionHidden(TPlaylistModel::kSectionArtist));
    QVERIFY(header->isSectionHidden(TPlaylistModel::kSectionTime));
    QCOMPARE(header->sectionSize(TPlaylistModel::kSectionTitle), 293);
    QCOMPARE(header->sectionSize(TPlaylistModel::kSectionArtist), 60);
    QVERIFY(c->ViewArtist1->isChecked());
    QVERIFY(!c->ViewLayoutArtist1->isChecked());  // the button sets only the context item
  }

  // The knob's volume and the cue memories of the tool window act on the playing track.
  void knobAndCueMemories() {
    open({tone("long", 8.0)});
    c->ImgBtn1->click();
    QCOMPARE(c->Knob1->ScaleMaxValue(), 20768.0);
    QCOMPARE(c->Knob1->KnobValue(), 10384.0);
    c->Knob1->setKnobValue(5000);
    emit c->Knob1->OnTurn();
    QCOMPARE(player().MMAudioFileX1.Volume(), 5000);
    select(0);
    c->DFWImageButton11->click();
    c->DFWImageButton16->click();
    player().setPosition(2500);
    auto* palvex = qobject_cast<TPalvexToolWindow*>(w->ToolWindow973);
    QVERIFY(palvex);
    palvex->ImageButton6->Click();  // indicator 1 is live after start
    QCOMPARE(player().CueMemory[0], int64_t(2500));
    QCOMPARE(player().IndicatorMode, 0);
    player().setPosition(7000);
    palvex->ImageButton7->Click();
    QCOMPARE(player().position(), int64_t(2500));
  }
};

QV_QTEST_MAIN(MasterPlayerTest)
#include "master_player_test.moc"
