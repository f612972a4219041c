// The main window's commands for the MP3 tool windows: they need a selection, open the
// window on the selected track and leave the player as the commands promise.
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/mainwindow/master.h"
#include "app/mainwindow/mastermp3tools.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mp3toolswin/id3master.h"
#include "app/mp3toolswin/mp32wav.h"
#include "app/mp3toolswin/mpegscaner.h"
#include "app/mp3toolswin/offline.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/qtest_main.h"

namespace {

struct PlayerCalls {
  int stops = 0, closes = 0;
  void bind(Tmaster& m) {
    m.StopPlayback = [this] { ++stops; };
    m.CloseOutput = [this] { ++closes; };
  }
};

void Select(Tmaster& m, int row) {
  const QModelIndex index = m.Playlist()->index(row, 0);
  m.mainlist->setCurrentIndex(index);
  m.mainlist->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Closes the modal window the command opens, once it runs, and tells what it was.
template <class W>
void CloseModalWhenShown(QString* seen) {
  QTimer::singleShot(0, [seen] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      *seen = w->windowTitle();
      w->reject();
    }
  });
}

}  // namespace

class MasterMp3ToolsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { qputenv("QUORVANE_AUDIO_OUTPUT", "silent"); }

  void commandsOpenTheirWindowsOnTheSelectedTrack() {
    const QString wav = qv::test::MakeWav(qv::test::tempDir() + "t.wav", 44100, 2, 1.0);
    const QString mp3 = qv::test::MakeMp3(qv::test::tempDir() + "t.mp3", wav, {"-b", "64", "--id3v1-only", "--tt", "T"});
    QVERIFY(!mp3.isEmpty());
    Tmaster m;
    PlayerCalls player;
    player.bind(m);
    const int row = m.Playlist()->AppendTrack("x", mp3, 1000, "[notag]");
    m.mainlist->selectionModel()->clear();

    // Nothing selected: no command opens anything.
    QVERIFY(!OpenId3Editor(m));
    QVERIFY(!OpenMp3ScanWindow(m, false));
    QVERIFY(!OpenMp3ToWavWindow(m));
    QVERIFY(!OpenDigitalCompiler(m));
    QVERIFY(!m.FStopRequested);

    Select(m, row);
    QCOMPARE(SelectedTrackPath(m), mp3);
    Tid3x* editor = OpenId3Editor(m);
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->FileName(), mp3);
    QVERIFY(m.FStopRequested);
    editor->FlatButton1->click();
    QVERIFY(!m.FStopRequested);

    TMP3S* scan = nullptr;
    QVERIFY(OpenMp3ScanWindow(m, false, &scan));
    QPointer<TMP3S> kept(scan);
    QVERIFY(kept->isVisible());
    QCOMPARE(kept->label6->text(), "File Name: " + mp3);
    kept->close();
    QTRY_VERIFY(kept.isNull());

    QString seen;
    m.FPlaying = true;
    CloseModalWhenShown<Tmp3wav>(&seen);
    QVERIFY(OpenMp3ToWavWindow(m));
    QCOMPARE(seen, "MP3 to WAV Technology- Kestrava");
    QVERIFY(!m.FPlaying);
    QVERIFY(player.stops >= 1);
    QCOMPARE(player.closes, 1);

    seen.clear();
    CloseModalWhenShown<TMP3S>(&seen);
    QVERIFY(OpenMp3ScanWindow(m, true));
    QCOMPARE(seen, "Palvex  MP3 ENV");

    seen.clear();
    m.FPlaying = true;
    const int stopsBefore = player.stops;
    CloseModalWhenShown<TMpegEdit>(&seen);
    QVERIFY(OpenDigitalCompiler(m));
    QCOMPARE(seen, "MP3 Quorvane Digital Compiler");
    QVERIFY(!m.FPlaying);
    QCOMPARE(player.stops, stopsBefore + 1);
    QCOMPARE(player.closes, 2);
  }
};

QV_QTEST_MAIN(MasterMp3ToolsTest)
#include "master_mp3tools_test.moc"
