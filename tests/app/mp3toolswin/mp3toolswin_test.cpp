// The MP3 tool windows, headless: conversions judged by sox against mpg123, re-encodes
// by mpg123 -t -vvv, tags by mutagen's mid3v2.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <cerrno>
#include <cstring>

#include "app/mp3toolswin/id32.h"
#include "app/mp3toolswin/id3master.h"
#include "app/mp3toolswin/mp32wav.h"
#include "app/mp3toolswin/mpegscaner.h"
#include "app/mp3toolswin/offline.h"
#include "app/mp3tools/targetchecks.h"
#include "app/widgets/mmspectrum.h"
#include "platform/audio/audioclock.h"
#include "platform/audio/mpegfile.h"
#include "platform/paths/apppath.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/app/mp3tools/mp3tools_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qtest_main.h"

using namespace qv::test;

namespace {

// Answers a file dialog with the names in turn, then with "cancel"; counts the calls.
struct DialogScript {
  QStringList answers;
  QStringList suggested;
  int calls = 0;
  // The returned lambda captures this, so the script must outlive every window that holds the
  // function.
  qv::FileDialog fn() {
    return [this](const QString& suggestion) {
      suggested << suggestion;
      ++calls;
      // Once the answers run out, the empty string is the cancel the struct's comment promises.
      return answers.isEmpty() ? QString() : answers.takeFirst();
    };
  }
};

// Only regular files in the work folder are counted; the compiler tests expect one while a track
// is loaded and none once the window is done.
QStringList WorkFiles() { return QDir(TAppPath::WorkPath()).entryList(QDir::Files); }

// A tag of our own making, with any genre byte.
QByteArray Tag(const QByteArray& title, uint8_t genre) {
  // An ID3v1 tag is exactly 128 bytes: "TAG" at offset 0, the title from offset 3, the genre in
  // the last byte, and spaces in every other field.
  QByteArray tag(128, ' ');
  tag.replace(0, 3, "TAG");
  tag.replace(3, title.size(), title);
  tag[127] = char(genre);
  return tag;
}

}  // namespace

class Mp3ToolsWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  // Asks for the silent audio output before any window is built, so the tests never reach a sound
  // device.
  void initTestCase() { qputenv("QUORVANE_AUDIO_OUTPUT", "silent"); }

  void mp3ToWavRefusesTheSourceAndAsksBeforeReplacing() {
    const QString mp3 = MakeToneMp3("conv", 22050, 1, 1.5, {"-b", "32", "-m", "m"});
    QVERIFY(!mp3.isEmpty());
    const QString link = tempDir() + "conv-link.mp3";
    QVERIFY(QFile::link(mp3, link));
    const QString target = tempDir() + "conv.wav";
    WriteAll(target, "old");
    int closings = 0;
    Tmp3wav window(mp3);
    window.OnClosing = [&] { ++closings; };
    DialogScript save;
    // The link is refused as the source. The existing target then comes twice: declined on the
    // first ask, accepted on the second.
    save.answers = {link, target, target};
    window.SaveDialog = save.fn();
    window.show();
    QCOMPARE(window.windowTitle(), "MP3 to WAV Technology- Kestrava");
    QCOMPARE(window.caption1->text(), "Filename-" + mp3);
    // The convert button stays disabled until a target has been accepted.
    QVERIFY(!window.KamButton2->isEnabled());

    dialogs().expect(qv::kSameSourceText);
    window.KamButton1->click();
    QVERIFY(!window.KamButton2->isEnabled());
    dialogs().expectContaining("already exists", qv::MsgResult::No);
    window.KamButton1->click();
    QVERIFY(!window.KamButton2->isEnabled());
    // Declining the replace leaves the old file's bytes as they were.
    QCOMPARE(ReadAll(target), QByteArray("old"));
    dialogs().expectContaining("already exists", qv::MsgResult::Yes);
    window.KamButton1->click();
    // Once a target is accepted the buttons swap: convert is enabled and choosing is disabled.
    QVERIFY(window.KamButton2->isEnabled());
    QVERIFY(!window.KamButton1->isEnabled());
    QCOMPARE(dialogs().pending(), size_t(0));

    window.KamButton2->click();
    // The conversion runs in the background and the window closes itself when it ends, so the test
    // polls for up to 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(closings, 1);
    const QString judge = tempDir() + "conv.mpg123.wav";
    QVERIFY(RunTool("mpg123", {"-q", "-w", judge, mp3}));
    const SoxInfo info = Soxi(target);
    QCOMPARE(info.rate, 22050);
    QCOMPARE(info.channels, 1);
    // Matching sample counts and samples means the WAV is bit-exact with mpg123's decode of the
    // same MP3.
    QCOMPARE(info.samples, Soxi(judge).samples);
    QVERIFY(SoxSamples(target) == SoxSamples(judge));
  }

  // A disk that fills during the conversion: the box names the system's reason, the old
  // target stays as it was and no temporary file is left beside it.
  void mp3ToWavOnAFullDiskNamesTheCause() {
    // A 3 s stereo 44,100 Hz source decodes to about 3 × 44,100 × 4 = 529,200 bytes, well past the
    // 64 KiB limit.
    const QString mp3 = MakeToneMp3("full", 44100, 2, 3.0, {"-b", "64"});
    QVERIFY(!mp3.isEmpty());
    const QString dir = tempDir() + "full/";
    QDir().mkpath(dir);
    const QString target = dir + "full.wav";
    WriteAll(target, "old");
    Tmp3wav window(mp3);
    DialogScript save;
    save.answers = {target};
    window.SaveDialog = save.fn();
    window.show();
    dialogs().expectContaining("already exists", qv::MsgResult::Yes);
    window.KamButton1->click();
    // The limit stands for a full disk: a write past it fails with the system's reason.
    dialogs().expectContaining(QString::fromLocal8Bit(std::strerror(EFBIG)));
    {
      // The block confines the limit object's lifetime to the conversion and the wait for it.
      qv::test::FileSizeLimit full(64 * 1024);
      window.KamButton2->click();
      // On failure the window stays open, so the test waits on the worker rather than on
      // visibility.
      QTRY_VERIFY_WITH_TIMEOUT(!window.Trigger.Running(), 30000);
    }
    QCOMPARE(dialogs().pending(), size_t(0));
    const QString shown = dialogs().shownTexts().last();
    // The box must carry the system's own reason, not a generic text.
    QVERIFY2(!shown.contains("Unknown error"), qPrintable(shown));
    QVERIFY2(shown.contains(target), qPrintable(shown));
    QVERIFY(window.isVisible());
    QCOMPARE(ReadAll(target), QByteArray("old"));
    // Hidden files are listed too, so a dot-named temporary would also be caught.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"full.wav"});
  }

  void scanWindowScansAndTimesTheDecode() {
    const QString mp3 = MakeToneMp3("scan", 44100, 2, 2.0, {"--cbr", "-b", "128"});
    QVERIFY(!mp3.isEmpty());
    TMP3S window(mp3);
    window.show();
    QCOMPARE(window.windowTitle(), "Palvex  MP3 ENV");
    // The temporary folder's random name may be too wide for the label: the start and the
    // file's own name stay in it, the whole name in its tip.
    const QString named = window.label6->text();
    QVERIFY2(named.startsWith("File Name: /") && named.endsWith("/scan.mp3"), qPrintable(named));
    // The shown text must fit the label's current width, which forces eliding when the temporary
    // path is long.
    QVERIFY(window.label6->fontMetrics().horizontalAdvance(named) <= window.label6->width());
    QCOMPARE(window.label6->toolTip(), Qt::convertFromPlainText("File Name: " + mp3));
    window.btnScan->click();
    TMPEGFile file;
    QVERIFY(file.SetFileName(mp3));
    // Each frame is counted as 2304 bytes per channel. For example, 77 frames in stereo give 2 ×
    // 77 × 2304 = 354,816.
    const qint64 scanned = 2 * file.Frames() * 2304;
    QCOMPARE(window.lblScan->text(), QString::number(scanned));
    // Label5 shows one ninth of the byte count, both after a scan and after a decode.
    QCOMPARE(window.Label5->text(), QString::number(scanned / 9));

    window.KamButton1->click();
    // The decode button is disabled while the decode runs, and it comes back on when the decode
    // ends.
    QVERIFY(!window.btnDecode->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window.btnDecode->isEnabled(), 30000);
    const QString judge = tempDir() + "scan.mpg123.wav";
    QVERIFY(RunTool("mpg123", {"-q", "-w", judge, mp3}));
    // Sox counts samples per channel; × 2 channels × 2 bytes gives the byte count the label must
    // show.
    const qint64 decoded = Soxi(judge).samples * 2 * 2;
    QCOMPARE(window.lblDecoded->text(), QString::number(decoded));
    QCOMPARE(window.Label5->text(), QString::number(decoded / 9));
    // The elapsed time reads as minutes, then seconds and milliseconds.
    QVERIFY(QRegularExpression(R"(^\d+:\d\d\.\d\d\d$)").match(window.lblTime->text()).hasMatch());
    QCOMPARE(window.Gauge->value(), 0);

    // A file that holds no audio: the error box, and the window stays usable.
    const QString junk = tempDir() + "junk.mp3";
    WriteAll(junk, QByteArray(3000, 'j'));
    DialogScript open;
    open.answers = {junk};
    window.OpenDialog = open.fn();
    window.btnFile->click();
    // Opening the junk file resets the count to 0 without a box.
    QCOMPARE(window.lblScan->text(), "0");
    // The box is queued before the scan, so it is the scan, not the opening, that raises it.
    dialogs().expectContaining(junk);
    window.btnScan->click();
    QCOMPARE(dialogs().pending(), size_t(0));
    QVERIFY(window.btnScan->isEnabled());
  }

  void id3WindowKeepsTheLoadedFileAndUnlistedGenres() {
    const QString wav = MakeWav(tempDir() + "id3.wav", 44100, 1, 0.3);
    const QString listed = MakeMp3(tempDir() + "listed.mp3", wav, {"-b", "64", "--id3v1-only", "--tt", "Song", "--tg", "84"});
    QVERIFY(!listed.isEmpty());
    {
      Tid3x window(listed);
      QCOMPARE(window.windowTitle(), "Digital ID3 DataBase");
      // The genre list holds 116 entries; code 84 is shown by its name.
      QCOMPARE(window.FlatComboBox1->count(), 116);
      QCOMPARE(window.FlatComboBox1->currentText(), "Fast Fusion");
      QCOMPARE(window.FlatEdit4->text(), "Song");
      window.FlatComboBox1->setCurrentIndex(85);
      // setCurrentIndex does not emit activated, so the signal is raised by hand to run the
      // window's handler.
      emit window.FlatComboBox1->activated(85);
      window.FlatEdit2->setText("Someone");
      // The window is destroyed at the end of the block, before mid3v2 reads the file.
      window.FlatButton2->click();
    }
    QByteArray out;
    QVERIFY(RunTool("mid3v2", {"-l", listed}, &out));
    QVERIFY2(out.contains("TPE1=Someone") && out.contains("TCON=Bebo")  /* code 85; mutagen spells it "Bebop" */, out.constData());

    // Genre 200 is beyond the list: shown as no selection, and kept by a save.
    const QString unlisted = tempDir() + "unlisted.mp3";
    // The last 128 bytes, the ID3v1 tag lame wrote, are swapped for one with genre 200.
    WriteAll(unlisted, ReadAll(listed).left(ReadAll(listed).size() - 128) + Tag("Old", 200));
    bool closed = false;
    {
      Tid3x window(unlisted);
      window.OnClosed = [&] { closed = true; };
      window.show();
      // A genre beyond the list selects nothing rather than some other entry.
      QCOMPARE(window.FlatComboBox1->currentIndex(), -1);
      window.FlatEdit4->setText("New");
      window.FlatButton2->click();
      // Saving does not change which file the window holds.
      QCOMPARE(window.FileName(), unlisted);
      window.FlatButton1->click();
      QVERIFY(closed);
    }
    QByteArray bytes = ReadAll(unlisted);
    QCOMPARE(uint8_t(bytes.at(bytes.size() - 1)), uint8_t(200));
    // The title field starts 3 bytes into the tag, that is 125 bytes from the file's end.
    QCOMPARE(bytes.mid(bytes.size() - 125, 3), QByteArray("New"));

    // No tag: a save appends one, with no genre (255) and a 30-character comment.
    const QString untagged = tempDir() + "untagged.mp3";
    WriteAll(untagged, ReadAll(listed).left(ReadAll(listed).size() - 128));
    const qint64 size = QFileInfo(untagged).size();
    {
      Tid3x window(untagged);
      QCOMPARE(window.FlatEdit4->text(), "");
      window.FlatEdit3->setText("A comment of thirty characters");
      window.FlatButton2->click();
    }
    bytes = ReadAll(untagged);
    // The save appends exactly one 128-byte tag and leaves the audio before it alone.
    QCOMPARE(bytes.size(), size + 128);
    QCOMPARE(uint8_t(bytes.at(bytes.size() - 1)), uint8_t(255));
    // The comment field ends one byte before the genre byte: bytes size−31 to size−2.
    QCOMPARE(bytes.mid(bytes.size() - 31, 30), QByteArray("A comment of thirty characters"));
  }

  void id3v2WindowEditsTheTagItLoaded() {
    const QString wav = MakeWav(tempDir() + "v2.wav", 44100, 1, 0.3);
    const QString mp3 = MakeMp3(tempDir() + "v2.mp3", wav,
                                {"-b", "64", "--add-id3v2", "--tt", "Lame Title", "--ta", "Lame Artist", "--tc", "note"});
    QVERIFY(!mp3.isEmpty());
    // mutagen makes it a 2.4 tag with a genre code the ID3v1 window does not list.
    QVERIFY(RunTool("mid3v2", {"--TCON", "(140)", mp3}));
    // The tag's size marks where the audio starts, so the bytes after it can be checked after each
    // save.
    const qint64 audioStart = [&] {
      TID3v2Tag tag;
      tag.LoadFromFile(mp3);
      return tag.TagSize();
    }();
    const QByteArray audio = ReadAll(mp3).mid(audioStart);
    auto frame = [&](const char* id) {
      QByteArray out;
      RunTool("mid3v2", {"-l", mp3}, &out);
      for (const QByteArray& line : out.split('\n'))
        if (line.startsWith(QByteArray(id) + '=')) return QString::fromUtf8(line.mid(5));
      return QString();
    };
    {
      TID3V2X window(mp3);
      window.show();
      QCOMPARE(window.objectName(), "ID3V2X");
      QCOMPARE(window.VersionLabel->text().left(9), "ID3v2.4 t");
      QCOMPARE(window.TitleEdit->text(), "Lame Title");
      QCOMPARE(window.ArtistEdit->text(), "Lame Artist");
      QCOMPARE(window.CommentEdit->text(), "note");
      // The window shows a cut-down name for code 140; the save must still write code 140.
      QCOMPARE(window.GenreBox->currentText(), "Contemporary Ch?");
      QVERIFY(window.SaveButton->isEnabled());
      // Characters outside Latin-1 check that the artist survives a save as Unicode.
      window.ArtistEdit->setText("\u00c4rtist \u2603");
      window.SaveButton->click();
      QCOMPARE(dialogs().pending(), size_t(0));
    }
    QCOMPARE(frame("TPE1"), "\u00c4rtist \u2603");
    QCOMPARE(frame("TIT2"), "Lame Title");
    QCOMPARE(frame("TCON"), "Contemporary Christian");  // the code stays 140
    // The save must rewrite only the tag, leaving every audio byte behind it as it was.
    QVERIFY(ReadAll(mp3).endsWith(audio));
    {
      TID3V2X window(mp3);
      window.GenreBox->setCurrentText("Rock");
      window.SaveButton->click();
    }
    QCOMPARE(frame("TCON"), "Rock");
    QVERIFY(ReadAll(mp3).endsWith(audio));

    // A tag of a version it cannot read: the error box, and no save over it.
    const QString odd = tempDir() + "odd.mp3";
    // A 10-byte header with major version 5 and a tag size of zero.
    const QByteArray oddBytes = QByteArray("ID3\x05\0\0\0\0\0\0", 10) + audio;
    WriteAll(odd, oddBytes);
    dialogs().expectContaining("ID3v2.5 tags are not supported");
    TID3V2X unreadable(odd);
    QCOMPARE(dialogs().pending(), size_t(0));
    QVERIFY(!unreadable.SaveButton->isEnabled());
    unreadable.TitleEdit->setText("x");
    // The button is disabled, so the handler is called directly; the file must stay byte for byte
    // as it was.
    unreadable.SaveButtonClick();
    QCOMPARE(ReadAll(odd), oddBytes);
    // Bytes that are no frame end the frames; the window says so.
    const QString broken = tempDir() + "broken.mp3";
    // The header gives 0x16 = 22 body bytes. TIT2 takes 12 of them (a 10-byte frame header, an
    // encoding byte and "A"), and "ZZ!!" plus six 0x01 bytes fill the other 10.
    WriteAll(broken, QByteArray("ID3\x03\0\0\0\0\0\x16TIT2\0\0\0\x02\0\0\0A", 22) + QByteArray("ZZ!!", 4) +
                         QByteArray(6, '\x01') + audio);
    TID3V2X damaged(broken);
    QCOMPARE(damaged.TitleEdit->text(), "A");
    QVERIFY(damaged.VersionLabel->text().endsWith("damaged after its last readable frame"));
    // Nothing playing: an empty editor that saves nothing.
    TID3V2X none{QString()};
    QVERIFY(!none.SaveButton->isEnabled());
  }

  void compilerChecksAndBoxesReachTheMp3() {
    const QString track = MakeToneMp3("song", 44100, 2, 2.0, {"--cbr", "-b", "128"});
    QVERIFY(!track.isEmpty());
    const QString playing = tempDir() + "playing.mp3";
    QVERIFY(QFile::copy(track, playing));
    const QString out = tempDir() + "out.mp3";
    TMpegEdit window(track, playing);
    window.show();
    QCOMPARE(window.windowTitle(), "MP3 Quorvane Digital Compiler");
    // This text is shown while the track is still loading, before the engine is ready.
    QCOMPARE(window.Label1->text(), "Loading file into memory!");
    QVERIFY(window.CRCBox->isChecked() && window.EnableVBRBox->isChecked() && window.WriteVBRHeadersBox->isChecked());
    QVERIFY(!window.CopyrightBox->isChecked());
    for (const char* name : {"MMBitmapSlider11", "MMBitmapSlider20", "MMBitmapSlider2", "MMBitmapSlider1", "MMBitmapSlider6"})
      QVERIFY(window.findChild<QSlider*>(name));
    // The compile button is enabled only once the track is loaded.
    QTRY_VERIFY_WITH_TIMEOUT(window.FlatButton2->isEnabled(), 30000);
    QCOMPARE(window.Label1->text(), "Engine Ready..");
    QCOMPARE(WorkFiles().size(), 1);

    window.FlatComboBox1->setCurrentText("64");
    window.FlatComboBox2->setCurrentText("Mono");
    window.combobox1->setCurrentText("22050");
    window.EnableVBRBox->setChecked(false);
    window.WriteVBRHeadersBox->setChecked(false);
    window.CRCBox->setChecked(false);
    window.CopyrightBox->setChecked(true);
    DialogScript save;
    // The source and then the playing file are each refused with a box before the third answer is
    // accepted.
    save.answers = {track, playing, out};
    window.SaveDialog1 = save.fn();
    dialogs().expect(qv::kSameSourceText);
    dialogs().expect(qv::kSameSourceText);
    window.FlatButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 60000);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    // The first suggestion is the track's name without its extension.
    QCOMPARE(save.suggested.value(0), "song");
    QCOMPARE(window.Label1->text(), "Finished file");
    // Finishing removes the work file made while loading.
    QCOMPARE(WorkFiles(), QStringList());
    const Mpg123Info info = ProbeMp3(out);
    QVERIFY2(info.ok, qPrintable(info.raw));
    QCOMPARE(info.bitrate, 64);
    QCOMPARE(info.rate, 22050);
    QCOMPARE(info.channels, 1);
    QVERIFY(!info.crc);
    QVERIFY(info.copyright);
    // With VBR headers turned off, no Xing frame count is found.
    QCOMPARE(info.xingFrames, -1);
  }

  void compilerSaveNeverEncodesAndCancelCleansUp() {
    const QString track = MakeToneMp3("song2", 44100, 2, 1.5, {"--cbr", "-b", "128"});
    QVERIFY(!track.isEmpty());
    // The virtual clock moves only through advance, so the count of spectrum readings is exact.
    qv::VirtualAudioClock clock;
    TMpegEdit window(track, QString());
    window.WaveOut.setClock(&clock);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.FlatButton2->isEnabled(), 30000);
    QCOMPARE(window.MMSpectrum2->analyzer(), &window.Spectrum);
    QCOMPARE(window.Spectrum.FFTLength(), 256);

    // The preview plays the decoded track through the equalizer, and its output feeds
    // the spectrum every 25 ms: the tone's 440 Hz is the loudest bin.
    window.DFWImageButton1->click();
    QCOMPARE(window.Label1->text(), "Playing Track");
    QCOMPARE(window.WaveOut.state(), qv::TMMWaveOut::State::Playing);
    clock.advance(500);
    // 500 ms at one reading per 25 ms is 20 readings.
    QCOMPARE(window.Spectrum.Readings(), 20);
    QCOMPARE(window.Spectrum.Rate(), 44100);
    const auto& bins = window.Spectrum.Bins();
    const int peak = int(std::max_element(bins.begin(), bins.end()) - bins.begin());
    // A bin is 44,100 / 256 ≈ 172 Hz wide, so bin 2 (≈345 Hz) or bin 3 (≈517 Hz) passes for 440
    // Hz.
    QVERIFY(std::abs(peak * 44100.0 / 256 - 440) <= 44100.0 / 256);
    window.DFWImageButton3->click();
    QCOMPARE(window.WaveOut.state(), qv::TMMWaveOut::State::Paused);
    clock.advance(200);
    // While paused, the 200 ms add no readings.
    QCOMPARE(window.Spectrum.Readings(), 20);
    window.DFWImageButton3->click();
    QCOMPARE(window.WaveOut.state(), qv::TMMWaveOut::State::Playing);
    clock.advance(100);
    // 100 ms of play after resuming adds 100 / 25 = 4 readings, giving 24.
    QCOMPARE(window.Spectrum.Readings(), 24);
    window.DFWImageButton2->click();
    QCOMPARE(window.Label1->text(), "Track Stopped");
    QCOMPARE(window.WaveOut.state(), qv::TMMWaveOut::State::Stopped);
    clock.advance(100);
    // Stopped playback adds no readings.
    QCOMPARE(window.Spectrum.Readings(), 24);

    // "&Save" writes the equalized WAV; no MP3 is asked for.
    window.SaveButton->setEnabled(true);
    DialogScript wave, mp3;
    const QString saved = tempDir() + "equalized.wav";
    wave.answers = {saved};
    window.WaveSaveDialog = wave.fn();
    window.SaveDialog1 = mp3.fn();
    window.SaveButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Trigger.Running(), 30000);
    // The MP3 dialog was never called: saving writes only the WAV.
    QCOMPARE(mp3.calls, 0);
    // The saved WAV keeps the track's two channels.
    QCOMPARE(Soxi(saved).channels, 2);
    QVERIFY(window.isVisible());

    // The compile's save dialog cancelled: both work files go, the window closes.
    window.FlatButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    QCOMPARE(mp3.calls, 1);
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QCOMPARE(WorkFiles(), QStringList());
  }

  void compilerExitCancelsARunningEncode() {
    // A 60 s track keeps the encoder busy long enough for the exit to land mid-encode.
    const QString track = MakeToneMp3("long", 44100, 2, 60.0, {"--cbr", "-b", "96"});
    QVERIFY(!track.isEmpty());
    const QString out = tempDir() + "never.mp3";
    WriteAll(out, "previous");
    TMpegEdit window(track, QString());
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.FlatButton2->isEnabled(), 60000);
    DialogScript save;
    save.answers = {out};
    window.SaveDialog1 = save.fn();
    dialogs().expectContaining("already exists", qv::MsgResult::Yes);
    window.FlatButton2->click();
    // The test waits until the encode is really under way before pressing exit.
    QTRY_VERIFY_WITH_TIMEOUT(window.Encoder.Running(), 60000);
    window.FlatButton1->click();
    QVERIFY(!window.isVisible());
    // The encoder has stopped by the time the click returns, without any polling.
    QVERIFY(!window.Encoder.Running());
    QCOMPARE(ReadAll(out), QByteArray("previous"));
    // The old file keeps its contents and no ".part" file is left beside it.
    QVERIFY(!QFileInfo::exists(out + ".part"));
    QCOMPARE(WorkFiles(), QStringList());
  }
};

QV_QTEST_MAIN(Mp3ToolsWindowsTest)
#include "mp3toolswin_test.moc"
