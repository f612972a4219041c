// The roads a user takes from the real main window, shown and active, with real clicks:
// "Burn CD" again and again (each drive selector usable, closed by Cancel, Escape and its
// title bar, then OK burns the playlist to a virtual recorder, twice), the MP3 explorer
// opened without waiting and modally, sending a file and closed every way it offers
// while the program runs on, and the layout window from "CD Layout" through a track
// check, a sector browser visit and a burn, staying modal with its tracks after each.
// After every road the main window is there, enabled and active, with the user's work
// as it was.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <utility>

#include "app/mainwindow/master.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/tools/forms/explorer.h"
#include "engine/ui/cdexplorer.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/fylesystembuilder.h"
#include "engine/ui/filesectorbrowser.h"
#include "engine/ui/hostedwindow.h"
#include "engine/ui/layoutlistview.h"
#include "engine/ui/statusform.h"
#include "engine/ui/visualcueburner.h"
#include "engine/ui/visualcueform.h"
#include "platform/paths/apppath.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/engine/burn/jobwindow.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/support/qtest_main.h"

namespace {

QString base() {
  static const QString dir = qv::test::tempDir();
  return dir;
}
QString fixture(const QString& name) { return base() + "mp3/" + name; }

// Steps a user takes while the program sits in one of its own modal calls: each step
// waits until its condition holds, then acts from a fresh pass of the event loop (so an
// act that itself blocks, like OK starting a burn, never holds the next step back).
// A step that never comes is reported, and every modal window is then closed, so the
// road ends instead of hanging.
class Road : public QObject {
 public:
  struct Step {
    QString what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  QStringList failures;

  Road& then(const QString& what, std::function<bool()> ready, std::function<void()> act = {}) {
    steps_.push_back({what, std::move(ready), std::move(act)});
    return *this;
  }
  void start(int timeoutMs = 90000) {
    deadline_.start();
    timeoutMs_ = timeoutMs;
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(10);
  }
  bool done() const { return next_ >= steps_.size() || gaveUp_; }
  // Checks made inside the road land here; the test verifies them afterwards.
  void check(bool ok, const QString& what) {
    if (!ok) failures << what;
  }

 private:
  void tick() {
    if (gaveUp_) {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
      return;
    }
    if (next_ >= steps_.size()) {
      // The road's last act closes the modal windows; one that stays open fails the road
      // and is closed here, so the test goes on.
      if (!QApplication::activeModalWidget()) {
        timer_.stop();
      } else if (!sinceLast_.isValid()) {
        sinceLast_.start();
      } else if (sinceLast_.hasExpired(10000)) {
        failures << QStringLiteral("a modal window stays open: ") + QApplication::activeModalWidget()->windowTitle();
        gaveUp_ = true;
      }
      return;
    }
    if (deadline_.hasExpired(timeoutMs_)) {
      const auto title = [](QWidget* window) { return window ? window->windowTitle() : QStringLiteral("none"); };
      failures << QStringLiteral("never came: %1 (active window: %2, modal window: %3)")
                      .arg(steps_[next_].what, title(QApplication::activeWindow()), title(QApplication::activeModalWidget()));
      gaveUp_ = true;
      return;
    }
    const Step& step = steps_[next_];
    if (!step.ready()) return;
    ++next_;
    if (step.act) QTimer::singleShot(0, this, step.act);
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  bool gaveUp_ = false;
  QTimer timer_;
  QElapsedTimer deadline_;
  QElapsedTimer sinceLast_;
  int timeoutMs_ = 90000;
};

// The program ends when its main window closes or the application is asked to quit.
class EndWatch : public QObject {
 public:
  explicit EndWatch(QWidget* mainWindow) : main_(mainWindow) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { ended = true; });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { ended = true; });
  }
  ~EndWatch() override { qApp->removeEventFilter(this); }
  bool ended = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Quit || (watched == main_ && event->type() == QEvent::Close)) ended = true;
    return false;
  }

 private:
  QWidget* main_;
};

void clickMenuItem(QMenuBar* bar, QMenu* menu, QAction* item) {
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  QTRY_VERIFY(menu->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// The layout list's pop-up menu, as a right click on a row opens it, and one of its items.
void clickLayoutMenuItem(TVisualCueBurner* burner, QAction* item) {
  QWidget* viewport = burner->LayoutListView->viewport();
  const QPoint at = burner->LayoutListView->visualItemRect(burner->LayoutListView->topLevelItem(0)).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
  if (!burner->PopupMenu->isVisible()) return;
  QTest::mouseClick(burner->PopupMenu, Qt::LeftButton, {}, burner->PopupMenu->actionGeometry(item).center());
}

// The window is back and holds every other window. It is asked for the focus, as a
// click on it would; whether an X desktop grants that to synthetic input is the
// desktop's affair (offscreen it always does, and the road runs there in the suite).
bool backModal(QWidget* window) {
  if (!window || !window->isVisible() || !window->isEnabled() || QApplication::activeModalWidget() != window) return false;
  if (!window->isActiveWindow()) window->activateWindow();
  return true;
}

bool activeModal(QWidget* window) {
  return window && window->isVisible() && window->isEnabled() && QApplication::activeModalWidget() == window &&
         QApplication::activeWindow() == window;
}

// Every track of the exported disc, as the cue sheet places it.
QList<int> discTrackSectors(const QString& cue, int64_t discSectors) {
  QList<int> starts;
  static const QRegularExpression index(QStringLiteral("INDEX 01 (\\d+):(\\d+):(\\d+)"));
  auto it = index.globalMatch(QString::fromUtf8(qv::test::ReadAll(cue)));
  while (it.hasNext()) {
    const auto m = it.next();
    starts << (m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 75 + m.captured(3).toInt();
  }
  QList<int> lengths;
  for (qsizetype i = 0; i < starts.size(); ++i)
    lengths << int((i + 1 < starts.size() ? starts[i + 1] : discSectors) - starts[i]);
  return lengths;
}

}  // namespace

class MasterRoadTest : public QObject {
  Q_OBJECT
  std::unique_ptr<Tmaster> w;
  std::unique_ptr<TStatusForm> jobWindow;
  std::unique_ptr<TVisualCueForm> layoutWindow;
  std::shared_ptr<qv::aspi::VirtualRecorder> recorder;
  QString vrFolder;
  QStringList tracks;

  QStringList playlistPaths() const {
    QStringList paths;
    for (const TPlaylistItem& item : w->Playlist()->Items()) paths << item.Column(kColPath);
    return paths;
  }
  void playlistOf(const QStringList& paths) {
    std::vector<TPlaylistItem> items;
    for (int i = 0; i < paths.size(); ++i) {
      TPlaylistItem item;
      item.Text = QStringLiteral("%1. t").arg(i + 1);
      item.ColumnText = {"0:04.500", "[notag]", paths[i], "4500", QString::number(i), QString()};
      items.push_back(item);
    }
    w->Playlist()->SetItems(std::move(items));
    w->FTotalTimeMs = 4500 * paths.size();
    w->RefreshTotals();
  }
  // The main window as the user finds it after a road: there, enabled, held by no
  // other window; a click on it makes it active again for the next road.
  void mainWindowIsBack() {
    QTRY_VERIFY(w->isVisible());
    QVERIFY(w->isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
  }
  // The disc in the recorder holds the playlist: one track per file, each exactly the
  // decode of its MP3 file.
  void judgeDisc(const QStringList& files) {
    QString error;
    QVERIFY2(recorder->exportDisc(&error), qPrintable(error));
    const QByteArray disc = qv::test::ReadAll(vrFolder + "disc.bin");
    const QList<int> lengths = discTrackSectors(vrFolder + "disc.cue", disc.size() / 2352);
    QCOMPARE(lengths.size(), files.size());
    const QString cut = base() + QStringLiteral("bchunk%1/").arg(++judged_);
    QDir().mkpath(cut);
    QVERIFY(qv::test::RunTool("bchunk", {vrFolder + "disc.bin", vrFolder + "disc.cue", cut + "track"}));
    const QStringList pieces = QDir(cut).entryList({"track*"}, QDir::Files, QDir::Name);
    QCOMPARE(pieces.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
      QByteArray decoded;
      QVERIFY(qv::test::RunTool("mpg123", {"-q", "-s", files[i]}, &decoded));
      const QByteArray audio = qv::test::ReadAll(cut + pieces[i]);
      QVERIFY(audio.size() >= decoded.size());
      QCOMPARE(audio.left(decoded.size()), decoded);
    }
  }
  int judged_ = 0;

 private slots:
  void initTestCase() {
    Tmaster::SplashTime = 0;
    QDir().mkpath(base() + "mp3");
    for (int i = 0; i < 2; ++i) {
      const QString wav = base() + QStringLiteral("t%1.wav").arg(i);
      QVERIFY(!qv::test::MakeWav(wav, 44100, 2, 4.2 + 0.3 * i).isEmpty());
      tracks << fixture(QStringLiteral("track%1.mp3").arg(i));
      QVERIFY(!qv::test::MakeMp3(tracks.last(), wav, {"-b", "128"}).isEmpty());
    }
    QFile marker(Tmaster::FirstRunFileName());
    QVERIFY(marker.open(QIODevice::WriteOnly));
    vrFolder = base() + "vr/";
    recorder = qv::test::makeRecorder(vrFolder, "[identity]\nproduct=ROAD BURNER\n");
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
    layoutWindow = std::make_unique<TVisualCueForm>();
    w->VisualCueForm = layoutWindow.get();
    playlistOf(tracks);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    qv::test::dialogs().clear();
  }
  void cleanup() {
    qv::test::closeJobWindow(*jobWindow);
    w->VisualCueForm = nullptr;
    w->SaveSettingsOnClose = false;
    w->hide();
    w.reset();
    layoutWindow.reset();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    qv::test::dialogs().clear();
  }

  // "Burn CD", closed by Cancel, Escape and the title bar, then burned with OK, then
  // burned again: every drive selector is enabled and active, every burn reaches the disc.
  // The first burn's job window is ended from the keyboard: when the job is done OK has
  // the keyboard, "Copy to Clipboard" above it comes before it in the Tab order, and
  // Return presses OK; the second is ended with a click.
  void burnCdAgainAndAgain() {
    const QStringList before = playlistPaths();
    auto selector = [this] { return w->VisualCueBurner1->DriveSelector; };
    enum Way { CancelButton, Escape, TitleBar, OK };
    bool byKeys = true;
    for (Way way : {CancelButton, Escape, TitleBar, OK, CancelButton, OK}) {
      if (way == OK) {
        QString error;
        QVERIFY2(recorder->insertBlank(80, &error), qPrintable(error));
      }
      Road road;
      road.then("the drive selector", [&] { return selector() && selector()->isVisible(); });
      road.then("the drive selector active", [&] { return QApplication::activeWindow() == selector(); }, [&, way] {
        TDriveSelectorForm* s = selector();
        road.check(activeModal(s), "the drive selector is not the active modal window");
        road.check(s->OKButton->isEnabled() && s->CancelButton->isEnabled(), "its buttons are disabled");
        switch (way) {
          case CancelButton: QTest::mouseClick(s->CancelButton, Qt::LeftButton); break;
          case Escape: QTest::keyClick(s, Qt::Key_Escape); break;
          case TitleBar: s->close(); break;
          case OK:
            s->EjectCDCheckBox->setChecked(false);
            QTest::mouseClick(s->OKButton, Qt::LeftButton);
            break;
        }
      });
      if (way == OK) {
        road.then("the burn's end", [&] { return jobWindow->isVisible() && jobWindow->OKButton->isVisible(); }, [&] {
          road.check(!w->isVisible(), "the main window shows during its burn");
          if (!std::exchange(byKeys, false)) {
            QTest::mouseClick(jobWindow->OKButton, Qt::LeftButton);
            return;
          }
          road.check(QApplication::activeWindow() == jobWindow.get(), "the job window is not active at its end");
          road.check(QApplication::focusWidget() == jobWindow->OKButton, "OK has not the keyboard at the job's end");
          QTest::keyClick(jobWindow->OKButton, Qt::Key_Backtab, Qt::ShiftModifier);
          road.check(QApplication::focusWidget() == jobWindow->CopyBtn, "Copy to Clipboard does not come before OK");
          QTest::keyClick(jobWindow->CopyBtn, Qt::Key_Tab);
          road.check(QApplication::focusWidget() == jobWindow->OKButton, "Tab from Copy to Clipboard does not reach OK");
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
          road.check(!jobWindow->isVisible(), "Return on OK leaves the job window open");
        });
      }
      road.start();
      QTest::mouseClick(w->FlatButton4, Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(road.done(), 90000);
      QVERIFY2(road.failures.isEmpty(), qPrintable(road.failures.join('\n')));
      QVERIFY(!selector()->isVisible());
      mainWindowIsBack();
      if (way == OK) {
        const QString log = jobWindow->debug->toPlainText();
        QVERIFY2(log.endsWith("Recording complete"), qPrintable(log));
        judgeDisc(tracks);
      }
    }
    QCOMPARE(playlistPaths(), before);
    QCOMPARE(w->VisualCueBurner1->LayoutListView->Model().Count(), tracks.size());
    QVERIFY(qv::test::dialogs().shown().empty());
  }

  // "CD Layout": the layout window, modal, checks a track, shows a track in the sector
  // browser and burns; after each it is back, modal, with its tracks; its title bar ends
  // the showing, which clears it.
  void layoutWindowKeepsItsTracksAndModality() {
    const QString wavs[] = {base() + "layout0.wav", base() + "layout1.wav"};
    for (int i = 0; i < 2; ++i) QVERIFY(!qv::test::MakeWav(wavs[i], 44100, 2, 4.0 + i).isEmpty());
    TVisualCueForm* layout = layoutWindow.get();
    TVisualCueBurner* burner = layout->VisualCueBurner;
    auto backWithTracks = [&](Road& road, const QString& after) {
      road.check(backModal(layout), "the layout window is not back and modal after " + after);
      road.check(burner->LayoutListView->Model().Count() == 2, "the layout lost its tracks after " + after);
    };
    auto selectFirst = [&] {
      burner->LayoutListView->clearSelection();
      burner->LayoutListView->topLevelItem(0)->setSelected(true);
    };
    QString error;
    QVERIFY2(recorder->insertBlank(80, &error), qPrintable(error));
    Road road;
    road.then("the layout window", [&] { return activeModal(layout); }, [&] {
      burner->AddFile(wavs[0]);
      burner->AddFile(wavs[1]);
      selectFirst();
      clickLayoutMenuItem(burner, burner->ScanTrackItem);
    });
    road.then("the track check's end", [&] { return jobWindow->isVisible() && jobWindow->OKButton->isVisible(); }, [&] {
      road.check(!layout->isVisible() && qv::HiddenForJob(layout), "the layout window shows during the check");
      road.check(jobWindow->debug->toPlainText().trimmed().endsWith("Verification complete (No errors found)"),
                 "the check: " + jobWindow->debug->toPlainText());
      QTest::mouseClick(jobWindow->OKButton, Qt::LeftButton);
    });
    road.then("the layout window after the check", [&] { return backModal(layout); }, [&] {
      backWithTracks(road, "the check");
      selectFirst();
      clickLayoutMenuItem(burner, burner->TrackSectorBrowserItem);
    });
    road.then("the sector browser", [&] { return qobject_cast<TFileSectorBrowserForm*>(QApplication::activeModalWidget()); },
              [&] {
                road.check(!layout->isVisible(), "the layout window shows beside the sector browser");
                QApplication::activeModalWidget()->close();
              });
    road.then("the layout window after the sector browser", [&] { return backModal(layout); }, [&] {
      backWithTracks(road, "the sector browser");
      clickLayoutMenuItem(burner, burner->BurnItem);
    });
    road.then("the drive selector", [&] { return burner->DriveSelector && activeModal(burner->DriveSelector); }, [&] {
      burner->DriveSelector->EjectCDCheckBox->setChecked(false);
      QTest::mouseClick(burner->DriveSelector->OKButton, Qt::LeftButton);
    });
    road.then("the burn's end", [&] { return jobWindow->isVisible() && jobWindow->OKButton->isVisible(); }, [&] {
      road.check(!layout->isVisible(), "the layout window shows during its burn");
      road.check(jobWindow->debug->toPlainText().endsWith("Recording complete"), "the burn: " + jobWindow->debug->toPlainText());
      QTest::mouseClick(jobWindow->OKButton, Qt::LeftButton);
    });
    road.then("the layout window after the burn", [&] { return backModal(layout); }, [&] {
      backWithTracks(road, "the burn");
      layout->close();
    });
    road.start();
    const QStringList before = playlistPaths();
    QTest::mouseClick(w->DFWImageButton25, Qt::LeftButton);
    QVERIFY(road.done());
    QVERIFY2(road.failures.isEmpty(), qPrintable(road.failures.join('\n')));
    QVERIFY(!layout->isVisible());
    QCOMPARE(layout->windowModality(), Qt::NonModal);
    QCOMPARE(burner->LayoutListView->Model().Count(), 0);
    mainWindowIsBack();
    QCOMPARE(playlistPaths(), before);

    // The disc holds the two WAV tracks, each its file's audio.
    QVERIFY2(recorder->exportDisc(&error), qPrintable(error));
    const QByteArray disc = qv::test::ReadAll(vrFolder + "disc.bin");
    const QList<int> lengths = discTrackSectors(vrFolder + "disc.cue", disc.size() / 2352);
    QCOMPARE(lengths.size(), 2);
    for (int i = 0; i < 2; ++i) {
      const QByteArray pcm = qv::test::ReadAll(wavs[i]).mid(44);
      QVERIFY(disc.contains(pcm));
    }
    QVERIFY(qv::test::dialogs().shown().empty());
  }

  // The engine's windows the main window hosts, opened by a real click on their button or
  // menu item ("Data CD", "CD Explorer", "BIN/CUE>", "ISO"): each comes up active and
  // modal (an image with its track), closes by its title bar and, where it offers it, by
  // Escape; then the main window is back with its playlist, and nothing was asked.
  void engineWindowsOpenFromTheMainWindow() {
    TCDExplorerForm cdExplorer;
    TFileSystemBuilderForm builder;
    w->CDExplorerForm = &cdExplorer;
    w->FileSystemBuilderForm = &builder;
    const QString folder = base() + "images/";
    QDir().mkpath(folder + "tree");
    qv::test::WriteAll(folder + "tree/readme.txt", "a file on the disc\n");
    // A track is at least 4 seconds (300 sectors) long.
    qv::test::WriteAll(folder + "tree/filler.bin", QByteArray(400 * 2048, 'x'));
    QVERIFY(qv::test::RunTool("genisoimage", {"-quiet", "-o", folder + "tree.iso", folder + "tree"}));
    QVERIFY(!qv::test::MakeWav(folder + "tone.wav", 44100, 2, 4.5).isEmpty());
    qv::test::WriteAll(folder + "tone.cue", "FILE \"tone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    w->OpenDialog1 = [&] { return folder + "tone.cue"; };
    w->OpenDialog5 = [&] { return folder + "tree.iso"; };
    struct Command {
      const char* name;
      std::function<void()> trigger;
      QWidget* window;
      int layoutTracks;  // -1: not the layout window
    };
    auto viaMenu = [this](QAction* item) {
      return [this, item] {
        for (QAction* top : w->MainMenu->actions())
          if (top->menu() && top->menu()->actions().contains(item)) clickMenuItem(w->MainMenu, top->menu(), item);
      };
    };
    const Command commands[] = {
        {"Data CD", [this] { QTest::mouseClick(w->DFWImageButton21, Qt::LeftButton); }, &builder, -1},
        {"CD Explorer", viaMenu(w->FileCDExplorer1), &cdExplorer, -1},
        {"BIN/CUE>", viaMenu(w->FileBINCUE1), layoutWindow.get(), 1},
        {"ISO", viaMenu(w->FileISO1), layoutWindow.get(), 1},
    };
    const QStringList before = playlistPaths();
    for (const Command& c : commands) {
      const bool escape = qobject_cast<QDialog*>(c.window) != nullptr;
      for (bool byEscape : {false, true}) {
        if (byEscape && !escape) continue;
        const QString what = QString::fromLatin1(c.name) + (byEscape ? " (Escape)" : " (title bar)");
        Road road;
        road.then(what, [&] { return activeModal(c.window); }, [&] {
          if (c.layoutTracks >= 0)
            road.check(layoutWindow->VisualCueBurner->LayoutListView->Model().Count() == c.layoutTracks,
                       what + ": the image's track is not in the layout");
          if (byEscape) QTest::keyClick(c.window, Qt::Key_Escape);
          else c.window->close();
        });
        road.start(30000);
        c.trigger();
        QTRY_VERIFY2(road.done(), qPrintable(what));
        QVERIFY2(road.failures.isEmpty(), qPrintable(road.failures.join('\n')));
        QVERIFY2(!c.window->isVisible(), qPrintable(what));
        mainWindowIsBack();
        QCOMPARE(playlistPaths(), before);
      }
    }
    QCOMPARE(w->Handover().FImagePath, QString());
    QVERIFY(qv::test::dialogs().shown().empty());
    w->CDExplorerForm = nullptr;
    w->FileSystemBuilderForm = nullptr;
  }

  // The MP3 explorer, kept for the run: "Explorer Interface" opens it without waiting,
  // the modal showing waits for it; a file sent from it reaches the playlist; Cancel, the
  // title bar, Escape and "&End Session" each close it with its close handling (its
  // settings are saved), and the program runs on.
  void mp3ExplorerComesAndGoes() {
    const QString folder = base() + "explore/";
    QDir().mkpath(folder);
    QVERIFY(QFile::copy(tracks[0], folder + "send.mp3") || QFile::exists(folder + "send.mp3"));
    const QString settings = TAppPath::GetPath() + "explorer.gex";
    EndWatch end(w.get());
    QMenu* file = w->MainMenu->findChild<QMenu*>("File1");
    QAction* explorerItem = w->findChild<QAction*>("FileExplorerInterface2");
    QVERIFY(file && explorerItem);

    // Without waiting: the main window stays usable beside it.
    clickMenuItem(w->MainMenu, file, explorerItem);
    Texplorerx* explorer = w->Mp3Explorer();
    QTRY_VERIFY(explorer->isVisible());
    QVERIFY(!explorer->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(QTest::qWaitForWindowActive(explorer));
    QVERIFY(explorer->isEnabled());

    // Send one file with "Load >".
    explorer->OpenFolder(folder);
    QTRY_COMPARE(explorer->PTShellList1->model()->rowCount(explorer->PTShellList1->rootIndex()), 1);
    const QModelIndex row = explorer->PTShellList1->model()->index(0, 0, explorer->PTShellList1->rootIndex());
    QTest::mouseClick(explorer->PTShellList1->viewport(), Qt::LeftButton, {},
                      explorer->PTShellList1->visualRect(row).center());
    QTRY_VERIFY(explorer->KamButton4->isEnabled());
    QTest::mouseClick(explorer->KamButton4, Qt::LeftButton);
    QTRY_VERIFY(!explorer->isVisible());
    QCOMPARE(playlistPaths(), tracks + QStringList{folder + "send.mp3"});
    QCOMPARE(w->Label3->text(), QString("Total Tracks: 3"));
    QVERIFY(!w->Timer2->isActive());
    QTRY_VERIFY(!w->Timer7->isActive());
    QVERIFY(!end.ended);
    mainWindowIsBack();

    const QStringList afterSend = playlistPaths();
    enum Way { CancelButton, TitleBar, Escape, EndSession };
    for (bool modal : {false, true}) {
      for (Way way : {CancelButton, TitleBar, Escape, EndSession}) {
        QFile::remove(settings);
        QStringList problems;
        auto close = [&, way] {
          // A key goes to the active window; a desktop may still be handing the focus over.
          bool active = QTest::qWaitForWindowActive(explorer);
          QTest::qWait(200);
          active = active && QTest::qWaitForWindowActive(explorer);
          if (!active || !explorer->isEnabled()) problems << "the explorer is not active";
          switch (way) {
            case CancelButton: QTest::mouseClick(explorer->KamButton5, Qt::LeftButton); break;
            case TitleBar: explorer->close(); break;
            case Escape: QTest::keyClick(explorer->PTShellList1, Qt::Key_Escape); break;
            case EndSession: clickMenuItem(explorer->MainMenu1, explorer->File1, explorer->EndSession1); break;
          }
        };
        if (modal) {
          Road road;
          road.then("the modal explorer", [&] { return activeModal(explorer); }, [&] {
            road.check(explorer->isModal(), "the explorer is not modal");
            close();
          });
          road.start();
          w->ShowMp3Explorer(true);
          QVERIFY(road.done());
          QVERIFY2(road.failures.isEmpty(), qPrintable(road.failures.join('\n')));
          QVERIFY(!explorer->isModal());
        } else {
          QTest::mouseClick(w->Commands->ImgBtn2, Qt::LeftButton);
          QTRY_VERIFY(explorer->isVisible());
          QVERIFY(!explorer->isModal());
          close();
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QTRY_VERIFY2(!explorer->isVisible(), qPrintable(QStringLiteral("closed by way %1, %2").arg(int(way)).arg(modal ? "modal" : "modeless")));
        // Closed with its own handling: the settings are saved, and the totals refreshed
        // by the capacity timer, not the program closed by the close-retry timer.
        QVERIFY(QFile::exists(settings));
        QVERIFY(!w->Timer2->isActive());
        QTRY_VERIFY(!w->Timer7->isActive());
        QTest::qWait(300);
        QVERIFY2(!end.ended, modal ? "modal" : "modeless");
        mainWindowIsBack();
      }
    }
    QCOMPARE(playlistPaths(), afterSend);
    QVERIFY(qv::test::dialogs().shown().empty());
  }

  // Ctrl+A and Shift+End over 100 files keep the explorer's 70-file limit.
  void mp3ExplorerHoldsTheLimitForRanges() {
    const QString folder = base() + "hundred/";
    QDir().mkpath(folder);
    for (int i = 0; i < 100; ++i) qv::test::WriteAll(folder + QStringLiteral("f%1.mp3").arg(i, 3, 10, QChar('0')), "");
    QTest::mouseClick(w->Commands->ImgBtn2, Qt::LeftButton);
    Texplorerx* explorer = w->Mp3Explorer();
    QVERIFY(QTest::qWaitForWindowActive(explorer));
    explorer->OpenFolder(folder);
    QTreeView* list = explorer->PTShellList1;
    QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 100);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list->selectionModel()->selectedRows().size(), 70);
    QCOMPARE(explorer->Label12->text(), QString("Selected-70"));
    const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(list->selectionModel()->selectedRows().size(), 70);
    QVERIFY(list->selectionModel()->isRowSelected(0, list->rootIndex()));
    QTest::mouseClick(explorer->KamButton5, Qt::LeftButton);
    QTRY_VERIFY(!explorer->isVisible());
    mainWindowIsBack();
  }
};

QV_QTEST_MAIN(MasterRoadTest)
#include "master_road_test.moc"
