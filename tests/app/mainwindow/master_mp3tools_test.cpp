// The main window's commands for the MP3 tool windows: they need a selection, open the
// window on the selected track and leave the player as the commands promise.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterplayer.h"
#include "app/mainwindow/mastermp3tools.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mp3toolswin/id32.h"
#include "app/mp3toolswin/id3master.h"
#include "app/mp3toolswin/mp32wav.h"
#include "app/mp3toolswin/mpegscaner.h"
#include "app/mp3toolswin/offline.h"
#include "platform/audio/mpegfile.h"
#include "platform/paths/apppath.h"
#include "tests/app/mainwindow/master_home.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/qtest_main.h"
#include "tests/support/stepper.h"

using qv::test::Stepper;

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


// Opens a menu of the menu bar with a click and clicks one of its items, as a user does.
void ClickMenuItem(Tmaster& m, const char* menuName, const char* actionName) {
  QMenu* menu = m.MainMenu->findChild<QMenu*>(menuName);
  QAction* action = m.findChild<QAction*>(actionName);
  QVERIFY(menu && action);
  QTest::mouseClick(m.MainMenu, Qt::LeftButton, {}, m.MainMenu->actionGeometry(menu->menuAction()).center());
  QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
  QVERIFY(action->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

QStringList WorkFiles() {
  return QDir(TAppPath::WorkPath()).entryList({"STORAGE*", "directive*"}, QDir::Files);
}

}  // namespace

class MasterMp3ToolsTest : public QObject {
  Q_OBJECT
 private slots:
  // No first run: its theme track would play through the real player, whose position
  // timer the stubbed stop below does not halt, and move the slider behind the test's back.
  void initTestCase() {
    qputenv("QUORVANE_AUDIO_OUTPUT", "silent");
    qv::test::resetHome();
  }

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
    // A second editor: closing either leaves the request while the other is open, and
    // each window is freed when it closes.
    QPointer<Tid3x> first(editor), second(OpenId3Editor(m));
    QVERIFY(second && second != first);
    first->FlatButton1->click();
    QTRY_VERIFY(first.isNull());
    QVERIFY(m.FStopRequested);
    second->close();
    QTRY_VERIFY(second.isNull());
    QVERIFY(!m.FStopRequested);

    TMP3S* scan = nullptr;
    QVERIFY(OpenMp3ScanWindow(m, false, &scan));
    QPointer<TMP3S> kept(scan);
    QVERIFY(kept->isVisible());
    // The whole name in the tip; the label keeps its start and the file's own name (the
    // random temporary folder may not fit).
    QCOMPARE(kept->label6->toolTip(), Qt::convertFromPlainText("File Name: " + mp3));
    QVERIFY2(kept->label6->text().startsWith("File Name: /") && kept->label6->text().endsWith("/t.mp3"),
             qPrintable(kept->label6->text()));
    kept->close();
    QTRY_VERIFY(kept.isNull());

    // A conversion run to its end closes the window and leaves the player stopped at
    // the start of its position slider.
    QString seen;
    m.FPlaying = true;
    QSlider* position = m.PlayerControls->MMSliderx1;
    position->setRange(0, 1000);
    position->setValue(600);
    const QString target = qv::test::tempDir() + "converted.wav";
    QTimer::singleShot(0, [&seen, target] {
      if (auto* w = qobject_cast<Tmp3wav*>(QApplication::activeModalWidget())) {
        seen = w->windowTitle();
        w->SaveDialog = [target](const QString&) { return target; };
        w->KamButton1->click();
        w->KamButton2->click();
      }
    });
    QVERIFY(OpenMp3ToWavWindow(m));
    QCOMPARE(seen, "MP3 to WAV Technology- Kestrava");
    QVERIFY(QFileInfo(target).size() > 44);
    QCOMPARE(position->value(), 0);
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

  // The Digital Compiler from the menu at 22,050 Hz: the bit-rate box offers only what the
  // encoder takes there, a bit rate chosen before the rate moves down to 160 and shows it,
  // and "Complie" then runs a VBR encode at 22,050 Hz through to the MP3 without a refusal.
  void digitalCompilerAt22050() {
    const QString wav = qv::test::MakeWav(qv::test::tempDir() + "dc.wav", 44100, 2, 2.0);
    const QString mp3 = qv::test::MakeMp3(qv::test::tempDir() + "dc.mp3", wav, {"-b", "128"});
    QVERIFY(!mp3.isEmpty());
    Tmaster m;
    PlayerCalls player;
    player.bind(m);
    const int row = m.Playlist()->AppendTrack("1. dc", mp3, 2000, "[notag]");
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    Select(m, row);
    const QString target = qv::test::tempDir() + "dc22.mp3";
    QStringList offered;
    QString shownAfterRate;
    int asked = 0;
    bool rendered = false, vbrAtOpen = false;
    enum { Decoding, Compiling } phase = Decoding;
    Stepper step([&] {
      auto* w = qobject_cast<TMpegEdit*>(QApplication::activeModalWidget());
      if (!w) return false;
      switch (phase) {
        case Decoding: {
          if (!w->FlatButton2->isEnabled()) return false;
          vbrAtOpen = w->EnableVBRBox->isChecked();
          // The bit rate first, then a rate that cannot carry it.
          w->FlatComboBox1->setCurrentIndex(w->FlatComboBox1->findText("192"));
          w->combobox1->setCurrentIndex(w->combobox1->findText("22050"));
          for (int i = 0; i < w->FlatComboBox1->count(); ++i) offered << w->FlatComboBox1->itemText(i);
          shownAfterRate = w->FlatComboBox1->currentText();
          w->SaveDialog1 = [&](const QString&) {
            ++asked;
            return target;
          };
          QTest::mouseClick(w->FlatButton2, Qt::LeftButton);
          rendered = w->Trigger.Running();
          phase = Compiling;
          return true;
        }
        case Compiling: return true;
      }
      return true;
    });
    ClickMenuItem(m, "DigitalOptions1", "DigitalOptionsDigitalCompile1");
    QCOMPARE(offered, (QStringList{"160", "128", "112", "96", "80", "64", "56", "48", "40", "32"}));
    QCOMPARE(shownAfterRate, QString("160"));
    QVERIFY(vbrAtOpen);
    QVERIFY(rendered);
    QCOMPARE(asked, 1);
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QVERIFY(!qobject_cast<TMpegEdit*>(QApplication::activeModalWidget()));
    TMPEGFile out;
    QVERIFY2(out.SetFileName(target), qPrintable(out.LastError()));
    QCOMPARE(out.SampleRate(), 22050);
    QVERIFY(out.IsVBR());
    QVERIFY(std::abs(out.Time() - 2000) < 100);
    QVERIFY(WorkFiles().isEmpty());
    // The main window is back, usable, its list as it was.
    QVERIFY(m.isVisible() && m.isEnabled());
    QCOMPARE(m.Playlist()->Count(), 1);
    QCOMPARE(m.Playlist()->Item(0).Column(kColPath), mp3);
  }

  void id3v2EditorOpensOnThePlayingTrack() {
    const QString wav = qv::test::MakeWav(qv::test::tempDir() + "p.wav", 44100, 1, 0.5);
    const QString mp3 = qv::test::MakeMp3(qv::test::tempDir() + "p.mp3", wav, {"-b", "32", "--add-id3v2", "--tt", "Playing"});
    QVERIFY(!mp3.isEmpty());
    Tmaster m;
    m.FPlayingPath = mp3;
    QString seen, title;
    QTimer::singleShot(0, [&] {
      if (auto* w = qobject_cast<TID3V2X*>(QApplication::activeModalWidget())) {
        seen = w->FileName();
        title = w->TitleEdit->text();
        w->CloseButton->click();
      }
    });
    ID3V21Click(m);
    QCOMPARE(seen, mp3);
    QCOMPARE(title, "Playing");
  }
};

QV_QTEST_MAIN(MasterMp3ToolsTest)
#include "master_mp3tools_test.moc"
