// Burning the playlist from the real main window (offscreen) to a virtual recorder
// through the real ASPI layer: the capacity boxes, the refusals that stop a request
// before anything is burned, the normalize menu and the normalizer window, and a mixed
// playlist (44,100 and 22,050 Hz, mono and stereo, gapless, two tracks normalized) whose
// exported disc is cut by bchunk and compared with mpg123's decode of every file.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <functional>

#include "app/mainwindow/master.h"
#include "app/mainwindow/mp3towav.h"
#include "app/mp3tools/mp3towav.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/layoutlistview.h"
#include "engine/ui/statusform.h"
#include "engine/ui/visualcueburner.h"
#include "engine/ui/visualcueform.h"
#include "platform/audio/wavfile.h"
#include "platform/paths/apppath.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/engine/burn/jobwindow.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/support/window_gate.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/qtest_main.h"
#include "tests/support/stepper.h"

using qv::test::Stepper;

namespace {

QString base() {
  static const QString dir = qv::test::tempDir();
  return dir;
}

struct Fixture {
  const char* name;
  int rate, channels;
  double seconds;
  const char* volume;
  QStringList lame;
};

// Every track but the short ones is longer than the four seconds a disc track needs.
const Fixture kFixtures[] = {
    {"stereo.mp3", 44100, 2, 4.4, "0.8", {"-b", "160"}},
    {"mono22.mp3", 22050, 1, 4.3, "0.8", {"-b", "64", "-m", "m"}},
    {"stereo22.mp3", 22050, 2, 4.2, "0.8", {"-b", "96"}},
    {"a/quiet.mp3", 44100, 2, 4.5, "0.25", {"-b", "128"}},
    {"b/quiet.mp3", 22050, 1, 4.1, "0.25", {"-b", "64", "-m", "m"}},
    {"short.mp3", 44100, 2, 2.0, "0.8", {"-b", "128"}},
    {"short1.mp3", 44100, 2, 1.0, "0.8", {"-b", "128"}},
    {"short35.mp3", 44100, 2, 3.5, "0.8", {"-b", "192"}},
    {"shortmono.mp3", 22050, 1, 2.5, "0.8", {"-b", "64", "-m", "m"}},
    {"long.mp3", 44100, 2, 90.0, "0.5", {"-b", "32"}},
};

QString fixture(const QString& name) { return base() + "mp3/" + name; }

TPlaylistItem track(const QString& path, int64_t ms, int id) {
  TPlaylistItem item;
  item.Text = QStringLiteral("%1. t").arg(id + 1);
  item.ColumnText = {"t", "[notag]", path, QString::number(ms), QString::number(id), QString()};
  return item;
}


QByteArray mpg123(const QStringList& args) {
  QByteArray out;
  if (!qv::test::RunTool("mpg123", QStringList{"-q"} + args, &out)) qWarning("mpg123 %s failed", qPrintable(args.join(' ')));
  return out;
}

// The RMS of a - b against the RMS of b, over b's length.
double relativeDifference(const QByteArray& a, const QByteArray& b) {
  double diff = 0, signal = 0;
  for (qsizetype i = 0; i + 1 < b.size() && i + 1 < a.size(); i += 2) {
    const double x = qFromLittleEndian<int16_t>(a.constData() + i), y = qFromLittleEndian<int16_t>(b.constData() + i);
    diff += (x - y) * (x - y);
    signal += y * y;
  }
  return signal > 0 ? std::sqrt(diff / signal) : 1.0;
}

// Each track's INDEX 01 and the start of what follows it (the next pregap or the end).
struct CueTrack {
  int32_t start = 0, end = 0;
};
std::vector<CueTrack> cueTracks(const QString& cue, int64_t discSectors) {
  std::vector<CueTrack> tracks;
  static const QRegularExpression index(QStringLiteral("INDEX (\\d+) (\\d+):(\\d+):(\\d+)"));
  auto it = index.globalMatch(QString::fromUtf8(qv::test::ReadAll(cue)));
  while (it.hasNext()) {
    const auto m = it.next();
    const int32_t at = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * 75 + m.captured(4).toInt();
    if (!tracks.empty() && tracks.back().end == 0) tracks.back().end = at;
    if (m.captured(1).toInt() == 1) tracks.push_back({at, 0});
  }
  if (!tracks.empty() && tracks.back().end == 0) tracks.back().end = int32_t(discSectors);
  return tracks;
}

}  // namespace

class MasterBurnTest : public QObject {
  Q_OBJECT
  std::unique_ptr<Tmaster> w;
  std::unique_ptr<TStatusForm> jobWindow;
  std::shared_ptr<qv::aspi::VirtualRecorder> recorder;
  QString vrFolder;

  void setPlaylist(const std::vector<TPlaylistItem>& items) {
    w->Playlist()->SetItems(items);
    w->FTotalTimeMs = 0;
  }
  void selectRow(int row) {
    w->mainlist->setCurrentIndex(w->Playlist()->index(row, 0));
    w->mainlist->selectionModel()->select(w->Playlist()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  bool burnStarted() const { return w->VisualCueBurner1->DriveSelector != nullptr; }
  QStringList boxes() const { return qv::test::dialogs().shownTexts(); }
  // Runs a command that shows the layout window modally; closes it once shown and gives
  // the tracks it held then (-1: it never showed).
  static int tracksWhenShown(TVisualCueForm& layout, const std::function<void()>& command) {
    int tracksShown = -1;
    Stepper close([&] {
      if (!layout.isVisible()) return false;
      tracksShown = layout.VisualCueBurner->LayoutListView->Model().Count();
      layout.hide();
      return true;
    });
    command();
    return tracksShown;
  }

 private slots:
  void initTestCase() {
    Tmaster::SplashTime = 0;
    for (const Fixture& f : kFixtures) {
      const QString mp3 = fixture(f.name);
      QDir().mkpath(QFileInfo(mp3).path());
      const QString wav = mp3 + ".wav";
      QVERIFY(qv::test::RunTool("sox", {"-n", "-r", QString::number(f.rate), "-c", QString::number(f.channels), "-b",
                                        "16", wav, "synth", QString::number(f.seconds), "sine", "440", "sine", "700",
                                        "vol", f.volume}));
      QVERIFY(!qv::test::MakeMp3(mp3, wav, f.lame).isEmpty());
      QFile::remove(wav);
    }
    QFile marker(Tmaster::FirstRunFileName());
    QVERIFY(marker.open(QIODevice::WriteOnly));
    vrFolder = base() + "vr/";
    recorder = qv::test::makeRecorder(vrFolder, "[identity]\nproduct=MASTER BURN\n");
    QVERIFY(recorder);
    qv::test::discover({recorder});
    QCOMPARE(RecorderList.Count(), 1);
    jobWindow = qv::test::installJobWindow();
  }
  void cleanupTestCase() {
    qv::test::removeJobWindow(jobWindow);
  }
  void init() {
    QFile::remove(Tmaster::AutosaveFileName());
    w = std::make_unique<Tmaster>();
    setPlaylist({});
    qv::test::dialogs().clear();
  }
  void cleanup() {
    qv::test::closeJobWindow(*jobWindow);
    w->SaveSettingsOnClose = false;
    w.reset();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    qv::test::dialogs().clear();
  }

  void emptyPlaylistIsRefused() {
    qv::test::dialogs().expect("Please add MP3 tracks to your playlist for burning!");
    w->FlatButton4Click();
    QVERIFY(!burnStarted());
  }

  // The capacity boxes at their boundaries, on the total as the list stands at the
  // request; the warning closed from its title bar answers Cancel. A track that cannot be measured then ends every request that goes on, so
  // the last box tells whether it went on.
  void capacityBoundaries_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("answer");
    const QString need80 = "You will need a 80Min-CD-R to record this CD!";
    const QString over = "Your selections are currently over the Max CD-R time for 80Min and 74Min Length-\r\nPlease "
                         "remove some tracks-";
    const QString measured = "The CD will not be burned.";
    QTest::newRow("4,380,000") << qint64(4380000) << QStringList{measured} << int(qv::MsgResult::OK);
    QTest::newRow("4,380,001") << qint64(4380001) << QStringList{need80, measured} << int(qv::MsgResult::OK);
    QTest::newRow("4,740,000") << qint64(4740000) << QStringList{need80, measured} << int(qv::MsgResult::OK);
    QTest::newRow("4,740,001 OK") << qint64(4740001) << QStringList{over} << int(qv::MsgResult::OK);
    QTest::newRow("4,740,001 title bar") << qint64(4740001) << QStringList{over, measured} << int(qv::MsgResult::Cancel);
  }
  void capacityBoundaries() {
    QFETCH(qint64, total);
    QFETCH(QStringList, shown);
    QFETCH(int, answer);
    // Two tracks; the total kept by the window is stale on purpose: the boxes follow the
    // list's own total.
    setPlaylist({track(base() + "missing1.mp3", total - 1000, 0), track(base() + "missing2.mp3", 1000, 1)});
    w->FTotalTimeMs = 1;
    for (const QString& text : shown) qv::test::dialogs().expectContaining(text, qv::MsgResult(answer));
    w->FlatButton4Click();
    QCOMPARE(boxes().size(), shown.size());
    // The request measured the list itself; the kept total (and its display) is not its to
    // change.
    QCOMPARE(w->FTotalTimeMs, 1);
    QVERIFY(!burnStarted());
    QCOMPARE(w->VisualCueBurner1->LayoutListView->Model().Count(), 0);
  }

  // More than 99 tracks are refused before a file is measured.
  void moreThan99TracksAreRefused() {
    std::vector<TPlaylistItem> items;
    for (int i = 0; i < 100; ++i) items.push_back(track(base() + "missing.mp3", 1000, i));
    setPlaylist(items);
    qv::test::dialogs().expectContaining("an audio CD holds at most 99");
    w->FlatButton4Click();
    QCOMPARE(boxes().size(), 1);
    QVERIFY(!burnStarted());
  }

  // A track that cannot be measured or that the layout refuses stops the request before
  // the burn: nothing of the playlist reaches a disc.
  void failuresStopTheRequestBeforeTheBurn() {
    const QString text = base() + "text.mp3";
    qv::test::WriteAll(text, QByteArray(30000, 'x'));
    setPlaylist({track(fixture("stereo.mp3"), 4400, 0), track(text, 4000, 1)});
    qv::test::dialogs().expectContaining(text);
    w->FlatButton4Click();
    QVERIFY(boxes().last().endsWith("The CD will not be burned."));
    QVERIFY(!burnStarted());
    QCOMPARE(w->VisualCueBurner1->LayoutListView->Model().Count(), 0);
    QVERIFY(w->isEnabled());

    // Two seconds are too short for a disc track: the layout says so and the rest stops;
    // nothing of the request stays in the layout.
    qv::test::dialogs().clear();
    setPlaylist({track(fixture("stereo.mp3"), 4400, 0), track(fixture("short.mp3"), 2000, 1),
                 track(fixture("mono22.mp3"), 4300, 2)});
    qv::test::dialogs().expectContaining("a track needs at least 300");
    w->FlatButton4Click();
    QCOMPARE(boxes().size(), 1);
    QVERIFY(boxes().front().startsWith(fixture("short.mp3") + " holds "));
    QVERIFY(!burnStarted());
    QCOMPARE(w->VisualCueBurner1->LayoutListView->Model().Count(), 0);
  }

  // "Burn CD" on a playlist with several tracks too short for a disc, and one that cannot
  // be measured, among good ones: one box names every one of them in playlist order, each
  // with its reason, and nothing else happens: no burn, the playlist as it was, the main
  // window alive and enabled.
  void everyRefusedTrackIsNamedInOneBox() {
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    const QString noise = base() + "noise4.mp3";
    qv::test::WriteAll(noise, QByteArray(30000, 'z'));
    const QStringList refused = {fixture("short1.mp3"), fixture("short.mp3"), noise, fixture("shortmono.mp3"),
                                 fixture("short35.mp3")};
    setPlaylist({track(refused[0], 1000, 0), track(fixture("stereo.mp3"), 4400, 1), track(refused[1], 2000, 2),
                 track(refused[2], 4000, 3), track(refused[3], 2500, 4), track(fixture("mono22.mp3"), 4300, 5),
                 track(refused[4], 3500, 6)});
    const std::vector<TPlaylistItem> before = w->Playlist()->Items();
    qv::test::dialogs().expectContaining("5 tracks of the playlist cannot be burned:");
    QTest::mouseClick(w->FlatButton4, Qt::LeftButton);
    QCOMPARE(boxes().size(), 1);
    const QString box = boxes().front();
    QVERIFY2(box.endsWith("\n\nThe CD will not be burned."), qPrintable(box));
    // In playlist order, each track once, the good ones not at all.
    qsizetype at = 0;
    for (const QString& file : refused) {
      const qsizetype found = box.indexOf(file, at);
      QVERIFY2(found > at, qPrintable(file));
      QCOMPARE(box.count(file), 1);
      at = found;
    }
    QCOMPARE(box.count("a track needs at least 300 (4 seconds)"), 4);
    QVERIFY(!box.contains(fixture("stereo.mp3")) && !box.contains(fixture("mono22.mp3")));
    QVERIFY(!burnStarted());
    QCOMPARE(w->VisualCueBurner1->LayoutListView->Model().Count(), 0);
    QCOMPARE(w->Playlist()->Count(), int(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
      QCOMPARE(w->Playlist()->Item(int(i)).Text, before[i].Text);
      QCOMPARE(w->Playlist()->Item(int(i)).ColumnText, before[i].ColumnText);
    }
    QVERIFY(w->isVisible() && w->isEnabled());
  }

  // A long list of refused tracks names the first ones and counts the rest.
  void aLongListOfRefusalsIsShortened() {
    std::vector<TPlaylistItem> items;
    for (int i = 0; i < 30; ++i) items.push_back(track(base() + QStringLiteral("gone%1.mp3").arg(i), 1000, i));
    setPlaylist(items);
    qv::test::dialogs().expectContaining("30 tracks of the playlist cannot be burned:");
    w->FlatButton4Click();
    const QString box = boxes().front();
    QVERIFY2(box.contains(base() + "gone9.mp3") && !box.contains(base() + "gone10.mp3"), qPrintable(box));
    QVERIFY2(box.endsWith("... and 20 more.\n\nThe CD will not be burned."), qPrintable(box));
    QVERIFY(!burnStarted());
  }

  // A cancel or failure of an earlier request does not hold back the next one.
  void abortedFlagIsClearedAtEachRequest() {
    setPlaylist({track(base() + "missing.mp3", 5000, 0)});
    w->FBurnAborted = true;
    qv::test::dialogs().expectContaining("The CD will not be burned.");
    w->FlatButton4Click();
    QVERIFY(!w->FBurnAborted);
  }

  // Column 5 stands for the track only when it names a file in the work folder.
  void normalizedCopyOnlyFromTheWorkFolder() {
    const QString inWork = TAppPath::WorkPath() + "copy.mp3";
    QVERIFY(QFile::copy(fixture("stereo.mp3"), inWork));
    const QString outside = fixture("mono22.mp3");
    std::vector<TPlaylistItem> items;
    const QString columns[] = {QString(), inWork, TAppPath::WorkPath() + "gone.mp3", outside, TAppPath::WorkPath()};
    for (int i = 0; i < 5; ++i) {
      items.push_back(track(fixture("stereo.mp3"), 4400, i));
      items.back().SetColumn(kColNormalized, columns[i]);
    }
    setPlaylist(items);
    const QString own = fixture("stereo.mp3");
    QCOMPARE(w->BurnFileOf(0), own);
    QCOMPARE(w->BurnFileOf(1), inWork);
    QCOMPARE(w->BurnFileOf(2), own);
    QCOMPARE(w->BurnFileOf(3), own);
    QCOMPARE(w->BurnFileOf(4), own);
    QFile::remove(inWork);
  }

  void normalizeMenu() {
    setPlaylist({track(fixture("stereo.mp3"), 4400, 0), track(fixture("mono22.mp3"), 4300, 1)});
    QCOMPARE(w->Normalize1->title(), QString("Normalize"));
    QCOMPARE(w->NormalizeQueFile1->text(), QString("Que File"));
    // Nothing selected: nothing changes.
    w->mainlist->selectionModel()->clear();
    w->NormalizeQueFile1->trigger();
    QVERIFY(!w->Playlist()->Item(0).ShowCheckBox);
    selectRow(1);
    w->NormalizeQueFile1->trigger();
    const TPlaylistItem& queued = w->Playlist()->Item(1);
    QVERIFY(queued.ShowCheckBox && queued.CheckBoxEnabled && queued.CheckBoxState == 1);
    QCOMPARE(w->Playlist()->data(w->Playlist()->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    w->Playlist()->EditItem(1, [](TPlaylistItem& item) { item.SetColumn(kColNormalized, "copy"); });
    w->Playlist()->EditItem(0, [](TPlaylistItem& item) { item.SetColumn(kColNormalized, "copy0"); });
    w->NormalizeRefreshList1->trigger();
    QVERIFY(!w->Playlist()->Item(1).ShowCheckBox && w->Playlist()->Item(1).CheckBoxState == 0);
    QCOMPARE(w->Playlist()->Item(1).Column(kColNormalized), QString("copy"));
    // "Clear File" empties column 5 of a track that was not ticked, too.
    selectRow(0);
    w->NormalizeClearFile1->trigger();
    QCOMPARE(w->Playlist()->Item(0).Column(kColNormalized), QString());
    QCOMPARE(w->Playlist()->Item(1).Column(kColNormalized), QString("copy"));
  }

  // Cancelling the normalizer ends the request: nothing is burned and the cancelled
  // track gets no copy.
  void normalizerCancelled() {
    setPlaylist({track(fixture("long.mp3"), 90000, 0)});
    selectRow(0);
    w->NormalizeQueFile1Click();
    Stepper cancel([&] {
      auto* window = w->findChild<Tmp3towavx*>();
      if (!window || window->ListBox4.isEmpty()) return false;
      window->Button4->click();
      return true;
    });
    w->FlatButton4Click();
    QVERIFY(w->FBurnAborted);
    QVERIFY(!w->FNormalizePending);
    QVERIFY(!burnStarted());
    QCOMPARE(w->Playlist()->Item(0).Column(kColNormalized), QString());
    QVERIFY(QDir(TAppPath::WorkPath()).entryList({"long*"}).isEmpty());
  }

  // The normalizer's own converter, reached from the burn button with the keyboard as the
  // window offers it (below its visible area): an MP3 and a WAV become WAV files beside
  // the run, the run's "&Cancel" then ends both, and the main window is back as it was.
  void normalizerConverter() {
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    setPlaylist({track(fixture("long.mp3"), 90000, 0)});
    selectRow(0);
    w->NormalizeQueFile1Click();
    const QString out = base() + "converted/";
    QDir().mkpath(out);
    const QString fromMp3 = out + "stereo.wav", fromWav = out + "again.wav";
    QFile::remove(fromMp3);
    QFile::remove(fromWav);
    QStringList sources{fixture("stereo.mp3"), fromMp3}, targets{fromMp3, fromWav};
    int converted = 0;
    bool reachedByKeys = false, hiddenBelow = false;
    Stepper steps([&] {
      auto* window = qobject_cast<Tmp3towavx*>(QApplication::activeModalWidget());
      if (!window || !window->isActiveWindow()) return false;
      if (window->Trigger.Running()) return false;
      if (converted < 2 && !window->btnConvert->isEnabled()) return false;
      if (converted == 2) {
        // Both done: the run's "&Cancel" ends the window.
        QTest::mouseClick(window->Button4, Qt::LeftButton);
        return true;
      }
      if (converted == 1 && !QFile::exists(fromMp3)) return false;
      hiddenBelow = window->btnConvert->geometry().top() >= window->height();
      window->OpenDialog = [&, i = converted](const QString&) { return sources[i]; };
      window->SaveDialog = [&, i = converted](const QString&) { return targets[i]; };
      // From "&Cancel" the tab key reaches the converter.
      window->Button4->setFocus();
      for (int tab = 0; tab < 4 && QApplication::focusWidget() != window->btnConvert; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reachedByKeys = QApplication::focusWidget() == window->btnConvert;
      if (!reachedByKeys) return true;
      QTest::keyClick(window->btnConvert, Qt::Key_Space);
      ++converted;
      return false;
    });
    QTest::mouseClick(w->FlatButton4, Qt::LeftButton);
    QVERIFY(reachedByKeys);
    QVERIFY(hiddenBelow);
    QCOMPARE(converted, 2);
    QVERIFY(w->FBurnAborted);
    QVERIFY(!burnStarted());
    // The decode is mpg123's, sample for sample; the WAV's conversion is its copy.
    const std::optional<qv::WavDataChunk> wav = qv::FindWavData(fromMp3);
    QVERIFY(wav && wav->SampleRate == 44100 && wav->Channels == 2);
    const QByteArray audio = qv::test::ReadAll(fromMp3).mid(wav->DataOffset, wav->DataSize);
    QCOMPARE(audio, mpg123({"-s", fixture("stereo.mp3")}));
    QCOMPARE(qv::test::ReadAll(fromWav), qv::test::ReadAll(fromMp3));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"again.wav", "stereo.wav"}));
    QVERIFY(w->isVisible() && w->isEnabled());
    QCOMPARE(w->Playlist()->Count(), 1);
    QCOMPARE(w->Playlist()->Item(0).Column(kColPath), fixture("long.mp3"));
  }

  // "&Cancel" while the converter runs stops it with the target as it was, and the run
  // with it; Escape does the same once the run itself has ended.
  void normalizerConverterCancelled() {
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    setPlaylist({track(fixture("long.mp3"), 90000, 0)});
    selectRow(0);
    w->NormalizeQueFile1Click();
    const QString target = base() + "kept.wav";
    qv::test::WriteAll(target, "old");
    qv::test::dialogs().expectContaining("kept.wav already exists", qv::MsgResult::Yes);
    bool started = false;
    // The conversion waits at the gate until "&Cancel" was clicked, however fast it would
    // otherwise run to its end.
    qv::test::WindowGate gate;
    Stepper steps([&] {
      auto* window = qobject_cast<Tmp3towavx*>(QApplication::activeModalWidget());
      if (!window || !window->isActiveWindow()) return false;
      window->OpenDialog = [](const QString&) { return fixture("long.mp3"); };
      window->SaveDialog = [&](const QString&) { return target; };
      window->Convert = [&gate](const QString& audio, const QString& wav, qv::TMMTrigger::Control& c) {
        gate.WaitOnce();
        qv::ConvertToWav(audio, wav, c);
      };
      window->btnConvert->setFocus();
      QTest::keyClick(window->btnConvert, Qt::Key_Space);
      started = window->Trigger.Running() && !window->btnConvert->isEnabled();
      QTest::mouseClick(window->Button4, Qt::LeftButton);
      gate.Open();
      return true;
    });
    QTest::mouseClick(w->FlatButton4, Qt::LeftButton);
    QVERIFY(started);
    QVERIFY2(gate.Fault().isEmpty(), qPrintable(gate.Fault()));
    QVERIFY(w->FBurnAborted);
    QVERIFY(!burnStarted());
    QCOMPARE(qv::test::ReadAll(target), QByteArray("old"));
    // No temporary file of the conversion stays beside it.
    QCOMPARE(QDir(base()).entryList(QDir::Files | QDir::Hidden).filter("kept"), QStringList{"kept.wav"});
    QVERIFY(w->isVisible() && w->isEnabled());
  }

  // A track the normalizer cannot decode aborts the burn with a message.
  void normalizerFailureAbortsTheBurn() {
    const QString text = base() + "noise.mp3";
    qv::test::WriteAll(text, QByteArray(30000, 'y'));
    setPlaylist({track(fixture("stereo.mp3"), 4400, 0), track(text, 4000, 1)});
    selectRow(1);
    w->NormalizeQueFile1Click();
    qv::test::dialogs().expectContaining(text);
    w->FlatButton4Click();
    QVERIFY(boxes().last().endsWith("The CD will not be burned."));
    QVERIFY(w->FBurnAborted);
    QVERIFY(!burnStarted());
    QCOMPARE(w->Playlist()->Item(1).Column(kColNormalized), QString());
  }

  // The layout window with a cue sheet: shown modally with the sheet loaded, cleared
  // when it closes, and nothing handed over is left behind; a cancelled dialog opens
  // nothing.
  void layoutWindowWithACueSheet() {
    TVisualCueForm layout;
    w->VisualCueForm = &layout;
    w->OpenDialog1 = [] { return QString(); };
    w->FileBINCUE1Click();
    QVERIFY(!layout.isVisible());
    QCOMPARE(w->Handover().FImagePath, QString());
    QCOMPARE(int(w->Handover().FBinCueMode), 0);

    const QString wav = base() + "cue/tone.wav";
    QDir().mkpath(base() + "cue");
    QVERIFY(!qv::test::MakeWav(wav, 44100, 2, 4.5).isEmpty());
    const QString cue = base() + "cue/tone.cue";
    qv::test::WriteAll(cue, "FILE \"tone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    w->OpenDialog1 = [cue] { return cue; };
    QCOMPARE(tracksWhenShown(layout, [&] { w->FileBINCUE1Click(); }), 1);
    QCOMPARE(layout.VisualCueBurner->LayoutListView->Model().Count(), 0);
    QCOMPARE(w->Handover().FImagePath, QString());
    QCOMPARE(int(w->Handover().FBinCueMode), 0);
    QCOMPARE(layout.windowModality(), Qt::NonModal);
    w->VisualCueForm = nullptr;
  }

  // A pipe chosen from File > ISO or File > BIN/CUE: the layout window opens, names it in a
  // box and stays empty; nothing opened the pipe (the watch would have had to release the
  // window's thread), and the main window is left as it was.
  void layoutWindowRefusesAPipe() {
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    TVisualCueForm layout;
    w->VisualCueForm = &layout;
    QDir().mkpath(base() + "pipes");
    qv::test::FifoWatch iso(base() + "pipes/pipe.iso"), cue(base() + "pipes/pipe.cue");
    QVERIFY(iso.Made() && cue.Made());
    w->OpenDialog5 = [&] { return iso.Path(); };
    w->OpenDialog1 = [&] { return cue.Path(); };
    const int rows = w->Playlist()->Count();
    for (QAction* command : {w->FileISO1, w->FileBINCUE1}) {
      qv::test::dialogs().expectContaining(" is a named pipe (FIFO), not a regular file");
      QCOMPARE(tracksWhenShown(layout, [&] { command->trigger(); }), 0);
      QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    }
    QVERIFY(boxes().last().startsWith("Unable to load Cue file.  " + cue.Path()));
    QCOMPARE(iso.Opened() + cue.Opened(), 0);
    QVERIFY(w->isVisible() && w->isEnabled());
    QCOMPARE(w->Playlist()->Count(), rows);
    w->VisualCueForm = nullptr;
  }

  // The data CD builder opens modally while a drive exists.
  void dataCdWindow() {
    QWidget builder;
    w->FileSystemBuilderForm = &builder;
    bool modal = false;
    Stepper close([&] {
      if (!builder.isVisible()) return false;
      modal = builder.windowModality() == Qt::ApplicationModal;
      builder.close();
      return true;
    });
    w->DFWImageButton21->click();
    QVERIFY(modal);
    QVERIFY(!builder.isVisible());
  }

  // The whole road: five tracks of mixed rates and channels, two of the same file name
  // ticked for normalizing, burned from the main window; the disc reads back with five
  // tracks, each the decode of the file it was burned from.
  void burnsAMixedPlaylist() {
    QString error;
    QVERIFY2(recorder->insertBlank(80, &error), qPrintable(error));
    const char* names[] = {"stereo.mp3", "mono22.mp3", "stereo22.mp3", "a/quiet.mp3", "b/quiet.mp3"};
    std::vector<TPlaylistItem> items;
    for (int i = 0; i < 5; ++i) items.push_back(track(fixture(names[i]), 4300, i));
    setPlaylist(items);
    for (int row : {3, 4}) {
      selectRow(row);
      w->NormalizeQueFile1Click();
    }
    Stepper ok([&] {
      TDriveSelectorForm* selector = w->VisualCueBurner1->DriveSelector;
      if (!selector || !selector->isVisible()) return false;
      selector->EjectCDCheckBox->setChecked(false);
      QTimer::singleShot(0, selector->OKButton, [selector] { selector->OKButton->click(); });
      return true;
    });
    w->FlatButton4Click();
    QVERIFY2(burnStarted(), qPrintable(boxes().join('\n')));
    const QString log = jobWindow->debug->toPlainText();
    QVERIFY2(log.endsWith("Recording complete"), qPrintable(log));
    QCOMPARE(w->VisualCueBurner1->LayoutListView->Model().Count(), 5);

    // The copies: two, apart, in the work folder.
    const QString copyA = w->Playlist()->Item(3).Column(kColNormalized);
    const QString copyB = w->Playlist()->Item(4).Column(kColNormalized);
    QVERIFY(copyA.startsWith(TAppPath::WorkPath()) && QFile::exists(copyA));
    QVERIFY(copyB.startsWith(TAppPath::WorkPath()) && QFile::exists(copyB));
    QVERIFY(copyA != copyB);
    QVERIFY(w->DeleteFiles.contains(copyA) && w->DeleteFiles.contains(copyB));

    QVERIFY2(recorder->exportDisc(&error), qPrintable(error));
    const QString judged = base() + "bchunk/";
    QDir().mkpath(judged);
    QVERIFY(qv::test::RunTool("bchunk", {vrFolder + "disc.bin", vrFolder + "disc.cue", judged + "track"}));
    const QStringList cut = QDir(judged).entryList({"track*"}, QDir::Files, QDir::Name);
    QCOMPARE(cut.size(), 5);
    const QByteArray disc = qv::test::ReadAll(vrFolder + "disc.bin");
    const std::vector<CueTrack> tracks = cueTracks(vrFolder + "disc.cue", disc.size() / 2352);
    QCOMPARE(int(tracks.size()), 5);

    for (int i = 0; i < 5; ++i) {
      const QString source = fixture(names[i]);
      const QString burned = i >= 3 ? (i == 3 ? copyA : copyB) : source;
      const int rate = i == 0 || i == 3 ? 44100 : 22050;
      const int channels = i == 1 || i == 4 ? 1 : 2;
      // What mpg123 makes of the source, in CD samples: 22,050 Hz doubles, mono doubles.
      const QByteArray own = mpg123({"-s", source});
      const int64_t cdBytes = int64_t(own.size()) / (2 * channels) * (44100 / rate) * 4;
      const QByteArray bchunked = qv::test::ReadAll(judged + cut[i]);
      QVERIFY2(bchunked.size() >= cdBytes, qPrintable(cut[i]));
      const QByteArray audio = bchunked.left(cdBytes);
      // The track is exactly as long as the decode, padded to whole sectors.
      QCOMPARE(tracks[size_t(i)].end - tracks[size_t(i)].start, int32_t((cdBytes + 2351) / 2352));
      QCOMPARE(disc.mid(qsizetype(tracks[size_t(i)].start) * 2352, cdBytes), audio);
      QVERIFY(bchunked.mid(cdBytes).count('\0') == bchunked.size() - cdBytes);
      if (i >= 3) {
        // Burned from the copy, which mpg123 decodes to CD audio itself.
        QCOMPARE(audio, mpg123({"-s", burned}));
        // Normalized to full scale before the MP3 coding, whose loss (and the fixture's
        // dither, which differs per run) moves the peak by a few steps: the quarter-scale
        // source must come back within 0.2 dB of full scale.
        QVERIFY2(qv::test::PeakOf(audio) >= 32000, qPrintable(QString::number(qv::test::PeakOf(audio))));
      } else if (rate == 44100 && channels == 2) {
        QCOMPARE(audio, own);
      } else {
        // Our rate conversion next to sox's on mpg123's decode.
        const QString raw = judged + QStringLiteral("own%1.raw").arg(i), cd = judged + QStringLiteral("cd%1.raw").arg(i);
        qv::test::WriteAll(raw, own);
        QVERIFY(qv::test::RunTool("sox", {"-t", "raw", "-r", QString::number(rate), "-c", QString::number(channels), "-e",
                                          "signed", "-b", "16", raw, "-t", "raw", "-r", "44100", "-c", "2", cd, "rate", "-h"}));
        const double difference = relativeDifference(audio, qv::test::ReadAll(cd));
        QVERIFY2(difference < 0.02, qPrintable(QString::number(difference)));
      }
    }
  }
};

QV_QTEST_MAIN(MasterBurnTest)
#include "master_burn_test.moc"
