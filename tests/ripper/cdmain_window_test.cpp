// The ripper's main window against a virtual recorder holding an audio CD with CD-Text
// and ISRC codes: the drive list, the track rows, play controls, the rip of the
// selected track, what is refused while a rip runs, and the settings kept in the
// registry file and the settings file.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QAction>

#include "app/encoder/lamecoder.h"
#include "app/widgets/imagebutton.h"
#include "platform/registry/registry.h"
#include "ripper/cdmain.h"
#include "ripper/cdrip.h"
#include "ripper/waveformatdlg.h"
#include "tests/ripper/audio_disc.h"
#include "tests/ripper/ripper_window.h"
#include "tests/support/qtest_main.h"

using qv::test::AudioDisc;

// Each private slot is a Qt Test case, and init runs before each one.
class CDMainWindowTest : public QObject {
  Q_OBJECT

  static std::unique_ptr<TCDMainForm> open(AudioDisc& disc, const QString& ini = QString()) {
    // The disc is filled in by the helper, which is why tests pass an empty AudioDisc and read
    // disc.folder and disc.recorder afterwards.
    return qv::test::openRipperWindow(disc, ini);
  }

 private slots:
  // Removes the settings the previous test's form saved, so each test starts from defaults.
  void init() { QFile::remove(qv::test::homeDir() + "registry.ini"); }

  void showsItsCaptionOnTopAndCentred() {
    TCDMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kestrava - Zendrel Technology- & Ossaline"));
    QCOMPARE(form.size(), QSize(626, 380));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Horizontally centred on the available screen area, allowing one pixel for rounding.
    QVERIFY(qAbs(form.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(form.close());
  }

  void timeTextsAndProposedNames() {
    using qv::cd::PackedTime;
    // A PackedTime of 4 min 5 s 10 frames is shown as h:mm:ss.ff. 270000 frames / 75 = 3600 s,
    // which shows as one hour.
    QCOMPARE(FramesToTimeStr(PackedTime{4, 5, 10}, true), QStringLiteral("0:04:05.10"));
    QCOMPARE(FramesToTimeStr(PackedTime::fromFrames(270000), true), QStringLiteral("1:00:00.00"));
    // 74 frames are just under a second and show as 0:00:00 without the frame part: truncated, not
    // rounded.
    QCOMPARE(FramesToTimeStr(PackedTime::fromFrames(74), false), QStringLiteral("0:00:00"));
    const struct {
      QString in, out;
    } names[] = {{"(X)Y", "(X)Y"}, {"AC/DC", "AC-DC"}, {"..hidden", "hidden"}, {QString("a\tb\nc"), "abc"},
                 {"../../etc/passwd", "-..-etc-passwd"}, {"\"a\" \"b\"", "a b"}, {"~root", "root"},
                 {" . ~.x", "x"}, {QString::fromUtf8("a\u2028b\u2029c\u202Ed\u2066e"), "abcde"},
                 {QString::fromUtf8("Caf\u00e9 \U0001F3B5"), QString::fromUtf8("Caf\u00e9 \U0001F3B5")},
                 // Every direction mark, embedding, override and isolate goes.
                 {QString::fromUtf8("a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u202Ei\u2066j\u2067k\u2068l\u2069m"),
                  "abcdefghijklm"},
                 // Letters of right-to-left scripts and joiners stay.
                 {QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD"),
                  QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD")},
                 {QString::fromUtf8("\U0001F469\u200D\U0001F3A4"), QString::fromUtf8("\U0001F469\u200D\U0001F3A4")},
                 {"\"\"\"", ""}, {" . ", ""}, {QString::fromUtf8("\u061C\u200F\u2067"), ""}};
    // Slashes become dashes; quotes, control characters and direction controls are dropped;
    // leading dots, spaces and tildes go. Letters, joiners and emoji stay. In "../../etc/passwd"
    // only the leading ".." goes, and the inner ".." stays as part of "-..-".
    for (const auto& n : names) QCOMPARE(SafeFileName(n.in), n.out);
    // The name "Rip Track>>" proposes: a title that cleans to nothing is no title, and
    // the track is named as the track list names an untitled one.
    const struct {
      QString artist, title;
      int track;
      QString out;
    } proposals[] = {{"", "Y", 1, "Y"},
                     {"X", "Y", 1, "(X)Y"},
                     {"", "Track 3", 3, "Track 3"},
                     {"", "\"\"\"", 2, "Track 2"},
                     {"", " . ", 7, "Track 7"},
                     {"", QString::fromUtf8("\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069"), 12,
                      "Track 12"},
                     {"X", "\"\"\"", 4, "(X)Track 4"},
                     {"\"", "Y", 1, "Y"},
                     {QString::fromUtf8("\u061C"), " . ", 5, "Track 5"},
                     {"AC/DC", "..T.N.T.", 9, "(AC-DC)..T.N.T."}};
    // The result is "(artist)title". An artist that cleans to nothing is left out, and an empty
    // title becomes "Track N". The whole name is cleaned together, so the title's leading dots in
    // "(AC-DC)..T.N.T." are not leading and stay.
    for (const auto& p : proposals) QCOMPARE(ProposedMp3Name(p.artist, p.title, p.track), p.out);
    // 300 characters of two UTF-8 bytes each make 600 bytes, which must be cut below 200.
    QVERIFY(SafeFileName(QString(300, QChar(0x00E9))).toUtf8().size() < 200);
    // Cut to length between characters, never inside one.
    QString notes;
    // Each note is 4 UTF-8 bytes and a surrogate pair in UTF-16. A cut inside a pair would fail
    // the UTF-8 round trip or leave a high surrogate last.
    for (int i = 0; i < 100; ++i) notes += QString::fromUtf8("\U0001F3B5");
    const QString cut = SafeFileName(notes);
    QVERIFY(cut.toUtf8().size() < 200);
    QCOMPARE(QString::fromUtf8(cut.toUtf8()), cut);
    QVERIFY(!cut.back().isHighSurrogate());
  }

  void listsTheDiscWithCdTextAndIsrc() {
    AudioDisc disc;
    auto form = open(disc);
    QCOMPARE(form->Devcombo->count(), 1);
    QCOMPARE(form->Devcombo->itemText(0),
             QStringLiteral("<%1:>  QUORVANE VIRTUAL RECORDER").arg(QFileInfo(disc.folder).fileName()));
    QCOMPARE(form->edittitle->text(), QStringLiteral("Fixture Album"));
    QVERIFY(form->HasCDText);
    QCOMPARE(form->mainlist->topLevelItemCount(), 3);
    const QTreeWidgetItem* two = form->mainlist->topLevelItem(1);
    QCOMPARE(two->text(1), QStringLiteral("Track 2"));
    QCOMPARE(two->text(0), QStringLiteral("2"));
    // Track 2 starts at sector 225 (3.00 s) and runs 150 sectors (2.00 s); its size column is
    // shown as 0MB.
    QCOMPARE(two->text(2), QStringLiteral("0:00:03.00"));
    QCOMPARE(two->text(3), QStringLiteral("0:00:02.00"));
    QCOMPARE(two->text(4), QStringLiteral("0MB"));
    QCOMPARE(form->TrackListBox->count(), 3);
    QCOMPARE(form->TrackListBox->item(0)->text(),
             QStringLiteral("01\tFirst Light\t0:00:00.00\t0:00:03.00\t0.50 MB\tYes\tNo\tGBAYE0000001"));
    QVERIFY(form->TrackListBox->item(2)->text().endsWith("\t---"));
    QVERIFY(form->TrackListBox->item(0)->isSelected());
    QVERIFY(form->speedcombo->count() > 0);
    QVERIFY(form->ReadISRCCode1->isEnabled());

    // The timer slot is called directly, so the status is refreshed at a known point instead of on
    // the timer's schedule.
    form->Timer1Timer();
    QCOMPARE(form->StatusPanels[0]->text(), QStringLiteral("CD Inserted"));
    QVERIFY(form->StatusPanels[1]->text().startsWith("Playtime: 0:00:0"));
    QVERIFY(form->btnplay->isEnabled());
    QVERIFY(!form->btnstop->isEnabled());

    // Play the second track; the status follows.
    form->mainlist->topLevelItem(1)->setSelected(true);
    // Selecting a row in mainlist moves the selection in TrackListBox too.
    QVERIFY(!form->TrackListBox->item(0)->isSelected());
    form->btnplayClick();
    form->Timer1Timer();
    QVERIFY(!form->btnplay->isEnabled());
    QVERIFY(form->btnstop->isEnabled());
    QCOMPARE(form->StatusPanels[2]->text(), QStringLiteral("Track: 02 - Second Wind"));
    form->btnnextClick();
    form->Timer1Timer();
    QVERIFY(form->StatusPanels[2]->text().startsWith("Track: 03"));
    form->btnstopClick();
    form->Timer1Timer();
    QVERIFY(form->btnplay->isEnabled());

    // No audio row selected.
    for (int i = 0; i < 3; ++i) form->TrackListBox->item(i)->setSelected(false);
    // The next action must show exactly this box; pending() at the end checks that every expected
    // box was shown.
    qv::test::dialogs().expect("No Audio Track selected !");
    form->btnplayClick();

    // Eject empties the lists; loading shows the disc again.
    form->btnejectClick();
    form->Timer1Timer();
    QCOMPARE(form->StatusPanels[0]->text(), QStringLiteral("no CD Inserted"));
    QCOMPARE(form->mainlist->topLevelItemCount(), 0);
    QVERIFY(form->btneject->isEnabled());
    // A second eject closes the tray again, and the next tick shows the disc.
    form->btnejectClick();
    form->Timer1Timer();
    QCOMPARE(form->mainlist->topLevelItemCount(), 3);
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
  }

  void ripsTheSelectedTrackToMp3() {
    AudioDisc disc;
    auto form = open(disc);
    const QString dir = qv::test::tempDir() + "window/";
    QDir().mkpath(dir);
    QString proposed;
    // Stands in for the save dialog. The path it returns has no extension, and the rip adds
    // ".mp3".
    form->ChooseMp3File = [&](const QString& proposal) {
      proposed = proposal;
      return dir + "song";
    };
    form->combobox4->setCurrentText("Joint stereo");
    QCOMPARE(form->LameCoder1->Mode(), TLameMode::JSTEREO);
    form->mainlist->topLevelItem(0)->setSelected(true);

    // While the rip runs: a second rip and an eject are refused.
    bool tried = false;
    // A zero-time single shot runs only once the event loop turns, which here happens inside the
    // rip started below. tried proves the checks ran while the rip was running.
    QTimer::singleShot(0, form.get(), [&] {
      tried = true;
      QVERIFY(form->CDRIP1->Ripping());
      QVERIFY(form->FlatButton2->isEnabled());
      qv::test::dialogs().expect("A track is being ripped. Wait for it or cancel it first.");
      // The second rip click shows the box expected above; the eject is refused without a box, and
      // the timer keeps Eject disabled.
      form->FlatButton1Click();
      form->btnejectClick();
      form->Timer1Timer();
      QVERIFY(!form->btneject->isEnabled());
      QVERIFY(!form->Copy->isEnabled());
    });
    form->FlatButton1Click();
    QVERIFY(tried);
    QCOMPARE(proposed, QStringLiteral("Track 1"));
    QVERIFY(!disc.recorder->trayOpen());
    QVERIFY(QFile::exists(dir + "song.mp3"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Kestrava - Zendrel Technology- & Ossaline"));
    QCOMPARE(form->FlatProgressBar1->value(), 0);
    QVERIFY(!form->FlatButton2->isEnabled());
    const QByteArray pcm = qv::test::programOutput("mpg123", {"-q", "-s", dir + "song.mp3"});
    // mpg123 -s writes raw 16-bit stereo, 4 bytes per sample frame. A CD sector holds 2352 / 4 =
    // 588 frames, so track 1 must decode to at least 225 × 588 frames.
    QVERIFY(pcm.size() / 4 >= qv::test::kTrackSectors[0] * 588);

    // An existing ".mp3" file the dialog never confirmed is kept unless the user agrees.
    const QByteArray before = QFile(dir + "song.mp3").open(QIODevice::ReadOnly) ? QByteArray("x") : QByteArray();
    QVERIFY(!before.isEmpty());
    const qint64 size = QFileInfo(dir + "song.mp3").size();
    // The same name again: answering No to the overwrite question must leave the file's size
    // unchanged.
    qv::test::dialogs().expectContaining("exists already", qv::MsgResult::No);
    form->FlatButton1Click();
    QCOMPARE(QFileInfo(dir + "song.mp3").size(), size);

    // An unreadable area ends the rip with an error box.
    for (int32_t lba = 10; lba < 20; ++lba) disc.recorder->injectReadError(lba);
    form->ChooseMp3File = [&](const QString&) { return dir + "bad.mp3"; };
    qv::test::dialogs().expectContaining("Read error at sector");
    form->FlatButton1Click();
    QVERIFY(!form->CDRIP1->Ripping());
    QVERIFY(!form->FlatButton2->isEnabled());
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
  }

  void settingsRoundTrip() {
    {
      AudioDisc disc;
      auto form = open(disc);
      form->show();
      form->combobox1->setCurrentText("22050");
      form->ComboBox2->setCurrentText("96");
      form->combobox3->setCurrentIndex(3);
      form->combobox4->setCurrentIndex(3);
      form->combobox5->setCurrentIndex(2);
      form->CheckBox3->setChecked(true);
      form->CheckBox5->setChecked(false);
      form->CDDBSettings.Email = "me@example.org";
      form->CDReader->SetBlockCount(12);
      form->CDReader->SetIgnoreSpeed(true);
      form->CDReader->SetDeviceType(0, 14);
      form->ConverterFormat = {22050, 1, 16};
      QVERIFY(form->close());
    }
    qv::Registry reg;
    QVERIFY(reg.OpenKeyReadOnly(TCDMainForm::RegistryKey()));
    QCOMPARE(reg.ReadInteger("BlockCount"), 12);
    QCOMPARE(reg.ReadBool("IgnoreSpeed"), true);
    QCOMPARE(reg.ReadInteger("DeviceID"), 0);
    QCOMPARE(reg.ReadInteger("DeviceType0"), 14);
    // The location was not changed, so it reads back as the form's default.
    QCOMPARE(reg.ReadString("CDDBLocation"), QStringLiteral("MCAllen, TX USA"));
    QCOMPARE(reg.ReadString("CDDBEmail"), QStringLiteral("me@example.org"));

    AudioDisc disc;
    auto form = open(disc);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->CDReader->BlockCount(), 12);
    QVERIFY(form->CDReader->IgnoreSpeed());
    QCOMPARE(form->CDReader->DeviceType(0), 14);
    // Parentheses keep the brace list's commas out of the macro's argument split.
    QCOMPARE(form->ConverterFormat, (qv::WaveFormat{22050, 1, 16}));
    QCOMPARE(form->CDDBSettings.Email, QStringLiteral("me@example.org"));
    QCOMPARE(form->combobox1->currentText(), QStringLiteral("22050"));
    QCOMPARE(form->ComboBox2->currentText(), QStringLiteral("96"));
    QVERIFY(form->CheckBox3->isChecked());
    QVERIFY(!form->CheckBox5->isChecked());
    // What was restored reaches the encoder.
    QCOMPARE(form->LameCoder1->SampleRate(), 22050u);
    QCOMPARE(form->LameCoder1->Bitrate(), 96u);
    QCOMPARE(form->LameCoder1->MaxBitrate(), 160u);
    QCOMPARE(form->LameCoder1->Mode(), TLameMode::MONO);
    QCOMPARE(form->LameCoder1->Quality(), MPEG_QUALITY::HIGH_QUALITY);
    QVERIFY(form->LameCoder1->Copyright());
    QVERIFY(!form->LameCoder1->CRC());
    form->close();
  }

  void cddbTitlesAndTheProposedName() {
    AudioDisc disc;
    auto form = open(disc);
    form->CDDB.DiscTitle = "Server Album";
    form->CDDB.Artist = "AC/DC";
    form->CDDB.Titles = QStringList{"Thunder\x01", "..Struck"};
    form->DisplayTOC(false);
    QCOMPARE(form->edittitle->text(), QStringLiteral("Server Album"));
    QCOMPARE(form->CDDBArtist, QStringLiteral("AC/DC"));
    QCOMPARE(form->mainlist->topLevelItem(1)->text(1), QStringLiteral("..Struck"));
    // Fewer server titles than tracks: the rest show CD-Text in the hidden rows.
    QCOMPARE(form->mainlist->topLevelItem(2)->text(1), QStringLiteral("Track 3"));
    QVERIFY(form->TrackListBox->item(2)->text().startsWith("03\tThird Time\t"));
    QString proposed;
    form->ChooseMp3File = [&](const QString& proposal) {
      proposed = proposal;
      return QString();  // cancelled: nothing is ripped
    };
    form->mainlist->topLevelItem(1)->setSelected(true);
    form->FlatButton1Click();
    // The proposal uses the CDDB artist, with its slash turned into a dash.
    QCOMPARE(proposed, QStringLiteral("(AC-DC)..Struck"));
    QVERIFY(!form->CDRIP1->Ripping());
  }

  void aDataTrackMakesTheDiscUnrippable() {
    AudioDisc disc;
    auto form = open(disc);
    const QString dir = qv::test::tempDir() + "mixed/";
    QDir().mkpath(dir);
    QFile bin(dir + "m.bin");
    QVERIFY(bin.open(QIODevice::WriteOnly));
    // 600 zero sectors. The cue puts a data track at 00:04:00, which is sector 300.
    bin.write(QByteArray(600 * 2352, '\0'));
    bin.close();
    QFile cue(dir + "m.cue");
    QVERIFY(cue.open(QIODevice::WriteOnly));
    cue.write("FILE \"m.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 MODE1/2352\n    INDEX 01 00:04:00\n");
    cue.close();
    QString error;
    // Swaps the disc in the running recorder; the form only notices on its next timer tick.
    QVERIFY2(disc.recorder->loadImage(dir + "m.cue", &error), qPrintable(error));
    form->Timer1Timer();  // a new disc: shown again
    QCOMPARE(form->mainlist->topLevelItemCount(), 2);
    form->mainlist->topLevelItem(0)->setSelected(true);
    // The refusal must come before any file name is asked for.
    form->ChooseMp3File = [](const QString&) -> QString {
      QTest::qFail("no name is asked for", __FILE__, __LINE__);
      return {};
    };
    qv::test::dialogs().expect("CD does not contain valid Audio Tracks- Please insert a Valid AudioCD-");
    form->FlatButton1Click();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
  }

  void chooseWaveFormat() {
    // Given as rate, channels, bits.
    TWaveFormatDlg dlg({22050, 1, 8});
    QCOMPARE(dlg.cbRate->currentText(), QStringLiteral("22050 Hz"));
    QCOMPARE(dlg.lblFormat->text(), QStringLiteral("22050 Hz, 8 Bit, Mono"));
    // The second entry is stereo, so the format becomes 2 channels.
    dlg.cbChannels->setCurrentIndex(1);
    QCOMPARE(dlg.Format(), (qv::WaveFormat{22050, 2, 8}));

    AudioDisc disc;
    auto form = open(disc);
    // A default WaveFormat until one is chosen.
    QCOMPARE(form->ConverterFormat, qv::WaveFormat());
    qv::WaveFormat offered;
    form->ChooseWaveFormat = [&](const qv::WaveFormat& current) -> std::optional<qv::WaveFormat> {
      offered = current;
      return qv::WaveFormat{48000, 1, 16};
    };
    form->SelectWaveformat1->trigger();
    QCOMPARE(offered, qv::WaveFormat());
    QCOMPARE(form->ConverterFormat, (qv::WaveFormat{48000, 1, 16}));
    // Returning nullopt stands for a cancelled dialog, which must leave the last format in place.
    form->ChooseWaveFormat = [](const qv::WaveFormat&) -> std::optional<qv::WaveFormat> { return std::nullopt; };
    form->SelectWaveformat1Click();
    QCOMPARE(form->ConverterFormat, (qv::WaveFormat{48000, 1, 16}));
  }

  void savedDeviceNumberIsClamped() {
    // One value above and one below the single drive's range; both must fall back to device 0.
    for (int saved : {7, -3}) {
      {
        qv::Registry reg;
        QVERIFY(reg.OpenKey(TCDMainForm::RegistryKey(), true));
        reg.WriteInteger("DeviceID", saved);
      }
      AudioDisc disc;
      auto form = open(disc);
      QCOMPARE(form->Devcombo->currentIndex(), 0);
      QCOMPARE(form->CDReader->DeviceNumber(), 0);
    }
  }
};

// Q_OBJECT is declared in this .cpp, so its moc output is included on the next line.
QV_QTEST_MAIN(CDMainWindowTest)
#include "cdmain_window_test.moc"
