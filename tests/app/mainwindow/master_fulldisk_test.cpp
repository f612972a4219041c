// A full disk under the main window: the close, the playlist save and the exports keep
// the file they would have replaced, leave no temporary file behind and name the cause.
// The disk fills through the process's file size limit (EFBIG, "File too large"), which
// a write meets exactly as it meets a full disk.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <cerrno>
#include <cstring>

#include "app/mainwindow/master.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/media/playlistfile.h"
#include "platform/paths/apppath.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qtest_main.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

QSet<QString> filesIn(const QString& folder) {
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  return {names.begin(), names.end()};
}

const QString kCause = QString::fromLocal8Bit(std::strerror(EFBIG));

// A later start with a playlist of three and settings from an earlier run.
void prepareHome() {
  QDir home(TAppPath::GetPath());
  for (const QString& name : home.entryList(QDir::Files))
    if (name != "quorvane.mp3") home.remove(name);
  writeAll(Tmaster::FirstRunFileName(), "done");
  std::vector<TPlaylistItem> items;
  for (int i = 0; i < 3; ++i) {
    TPlaylistItem item;
    item.Text = QStringLiteral("%1. Track").arg(i + 1);
    item.ColumnText = {"0:01.000", "[notag]", QStringLiteral("/music/track%1.mp3").arg(i), "1000", QString::number(i), ""};
    items.push_back(item);
  }
  qv::playlist::SaveItemsToFile(Tmaster::AutosaveFileName(), items);
  writeAll(Tmaster::SettingsFileName(), "[GlobalHex]\r\nplaylistx.Value0=/lists/kept.ksv\r\n");
  qv::test::dialogs().clear();
}

}  // namespace

class MasterFullDiskTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { Tmaster::SplashTime = 0; }

  void theCloseKeepsTheLastPlaylistAndSaysWhy() {
    prepareHome();
    const QString home = TAppPath::GetPath();
    Tmaster m;
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    m.Playlist()->AppendTrack("4. More", "/music/more.mp3", 2000, "[notag]");
    const QByteArray playlist = readAll(Tmaster::AutosaveFileName());
    const QByteArray settings = readAll(Tmaster::SettingsFileName());
    QVERIFY(!playlist.isEmpty() && !settings.isEmpty());
    const QSet<QString> files = filesIn(home);
    {
      qv::test::FileSizeLimit full(16);
      // Asked whether to close without saving: No keeps the window and the playlist.
      qv::test::dialogs().expectContaining("The playlist could not be saved", qv::MsgResult::No);
      QVERIFY(!m.close());
      QVERIFY(m.isVisible());
      QCOMPARE(qv::test::dialogs().pending(), size_t(0));
      QVERIFY2(qv::test::dialogs().shownTexts().last().contains(kCause), qPrintable(qv::test::dialogs().shownTexts().last()));
      QCOMPARE(readAll(Tmaster::AutosaveFileName()), playlist);
      QCOMPARE(filesIn(home), files);
      QCOMPARE(m.Playlist()->Count(), 4);
      // Yes closes; the settings cannot be written either, and the user is told so.
      qv::test::dialogs().expectContaining("The playlist could not be saved", qv::MsgResult::Yes);
      qv::test::dialogs().expectContaining("The settings could not be saved", qv::MsgResult::OK);
      QVERIFY(m.close());
    }
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QVERIFY(qv::test::dialogs().shownTexts().last().contains(kCause));
    QCOMPARE(readAll(Tmaster::AutosaveFileName()), playlist);
    QCOMPARE(readAll(Tmaster::SettingsFileName()), settings);
    QCOMPARE(filesIn(home), files);
    // The next start finds the last playlist that was saved whole.
    Tmaster again;
    QCOMPARE(again.Playlist()->Count(), 3);
    QVERIFY(!QFile::exists(Tmaster::AutosaveFileName() + ".bad"));
  }

  void savesAndExportsKeepTheOldFileAndSayWhy() {
    prepareHome();
    const QString lists = qv::test::tempDir();
    const QString home = TAppPath::GetPath();
    Tmaster m;
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    const QString playlist = lists + "mine.ksv";
    const QString xml = lists + "mine.xml";
    writeAll(playlist, "the old playlist");
    writeAll(xml, "the old export");
    m.AgSaveDialog1 = [playlist] { return playlist; };
    m.Commands->SaveDialog2 = [xml] { return xml; };
    m.Commands->xlssave = [lists] { return lists + "new.xls"; };
    m.Commands->officesave = [lists] { return lists + "new.doc"; };
    QString opened;
    m.Commands->OpenUrl = [&opened](const QUrl& url) { opened = url.toString(); };
    const QSet<QString> before = filesIn(lists);
    const QSet<QString> homeBefore = filesIn(home);
    {
      qv::test::FileSizeLimit full(8);
      struct Case {
        const char* what;
        std::function<void()> run;
      };
      const Case cases[] = {
          {"Save Playlist over a file", [&] { QTest::keyClick(&m, Qt::Key_S, Qt::ControlModifier); }},
          {"the save button", [&] { QTest::mouseClick(m.ImgBtn5, Qt::LeftButton); }},
          {"XML over a file", [&] { QTest::mouseClick(m.Commands->ImageButton2, Qt::LeftButton); }},
          {"a new Excel file", [&] { QTest::mouseClick(m.Commands->ImageButton3, Qt::LeftButton); }},
          {"a new Word file", [&] { QTest::mouseClick(m.Commands->ImageButton1, Qt::LeftButton); }},
          {"the HTML page", [&] { QTest::mouseClick(m.Commands->ImageButton4, Qt::LeftButton); }},
      };
      for (const Case& c : cases) {
        qv::test::dialogs().clear();
        qv::test::dialogs().expectContaining(kCause, qv::MsgResult::OK);
        c.run();
        QVERIFY2(qv::test::dialogs().pending() == 0, c.what);
        QVERIFY2(qv::test::dialogs().shownTexts().value(0).contains("file \""), c.what);
      }
    }
    QCOMPARE(readAll(playlist), QByteArray("the old playlist"));
    QCOMPARE(readAll(xml), QByteArray("the old export"));
    // No new file, empty or partial, and no temporary one.
    QCOMPARE(filesIn(lists), before);
    QCOMPARE(filesIn(home), homeBefore);
    QVERIFY(opened.isEmpty());
    QCOMPARE(m.Playlist()->Count(), 3);
    QVERIFY(m.isVisible() && m.isEnabled());
    // With room again the same commands write.
    qv::test::dialogs().clear();
    QTest::keyClick(&m, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(qv::playlist::LoadItemsFromFile(playlist).size(), size_t(3));
    QTest::mouseClick(m.Commands->ImageButton2, Qt::LeftButton);
    QVERIFY(readAll(xml).contains("MP3List"));
    QVERIFY(qv::test::dialogs().shown().empty());
  }
};

QV_QTEST_MAIN(MasterFullDiskTest)
#include "master_fulldisk_test.moc"
