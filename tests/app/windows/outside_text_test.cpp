// Outside text (a track's caption, a file name) reaches the screen as it stands: a
// caption holding an image source that names a pipe would block the painter for good
// when a label or tip took it for markup. The program's time-out catches such a hang.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/media/playlistfile.h"
#include "tests/support/qtest_main.h"

class OutsideTextTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    Tmaster::SplashTime = 0;
    QFile marker(Tmaster::FirstRunFileName());
    QVERIFY(marker.open(QIODevice::WriteOnly));
  }

  // Hovering a track shows its caption in the status panel and in a tip.
  void hoveringACaptionWithMarkupShowsItAsItStands() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // The stored caption names the pipe outright; a renumbered one (from the file name)
    // names it relative to the working folder.
    const QString caption = QStringLiteral("1. <img src=\"%1\"><b>Night</b>").arg(fifo);
    const QString path = dir.filePath(QStringLiteral("<img src=\"fifo\">.mp3"));
    QFile(path).open(QIODevice::WriteOnly);
    TPlaylistItem item;
    item.Text = caption;
    item.ColumnText = {"1:00.000", "[notag]", path, "60000", "0", QString()};
    qv::playlist::SaveItemsToFile(Tmaster::AutosaveFileName(), {item});
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());

    Tmaster master;
    master.show();
    QVERIFY(QTest::qWaitForWindowActive(&master));
    QCOMPARE(master.Playlist()->Count(), 1);
    const QString shown = master.Playlist()->Item(0).Text;
    QVERIFY2(shown.contains("<img src="), qPrintable(shown));

    QWidget* viewport = master.mainlist->viewport();
    const QRect row = master.mainlist->visualRect(master.Playlist()->index(0, TPlaylistModel::kSectionTitle));
    QTest::mouseMove(viewport, row.center());
    QTRY_COMPARE(master.findChild<QLabel*>("ElStatusBar1Panel1")->text().contains(shown.mid(3)), true);
    QHelpEvent tip(QEvent::ToolTip, row.center(), viewport->mapToGlobal(row.center()));
    QApplication::sendEvent(viewport, &tip);
    // Paint everything now: the window with its status panel, and the tip.
    QVERIFY(!master.grab().isNull());
    bool tipShown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) {
        tipShown = true;
        QVERIFY(!w->grab().isNull());
        QVERIFY(static_cast<QLabel*>(w)->text().contains("&lt;img"));
      }
    QVERIFY(tipShown);

    // The window is alive and the playlist as it was.
    QVERIFY(master.isEnabled());
    QCOMPARE(master.Playlist()->Item(0).Text, shown);
    master.SaveSettingsOnClose = false;
    QVERIFY(master.close());
    QDir::setCurrent(before);
  }
};

QV_QTEST_MAIN(OutsideTextTest)
#include "outside_text_test.moc"
