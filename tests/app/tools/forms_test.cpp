// The file transfer window and the MP3 explorer, headless, over real files.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QTreeWidget>

#include "app/mainwindow/playlistmodel.h"
#include "app/tools/forms/explorer.h"
#include "app/tools/forms/filexfer.h"
#include "tests/support/qtest_main.h"

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Host : qv::TExplorerHost {
  QStringList imported;
  bool playing = false;
  int stops = 0, timerEnabled = 0;
  void ImportListedFiles(const QStringList& paths) override { imported = paths; }
  bool Playing() const override { return playing; }
  void StopPlayback() override { ++stops, playing = false; }
  int Gauge74Position() const override { return 1000; }
  int Gauge80Position() const override { return 2000; }
  void EnableCapacityTimer() override { ++timerEnabled; }
};

// The explorer's file list once the folder is read.
int ListedRows(Texplorerx& w) {
  auto* model = static_cast<QFileSystemModel*>(w.PTShellList1->model());
  return model->rowCount(w.PTShellList1->rootIndex());
}

void SelectRow(Texplorerx& w, int row, QItemSelectionModel::SelectionFlags how = QItemSelectionModel::Select) {
  const QModelIndex i = w.PTShellList1->model()->index(row, 0, w.PTShellList1->rootIndex());
  w.PTShellList1->selectionModel()->select(i, how | QItemSelectionModel::Rows);
}

}  // namespace

class ToolFormsTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { qv::test::dialogs().clear(); }

  // A move changes an item's path only once its file is at the new place.
  void transferMovesAndRepointsOnlyMovedItems() {
    const QString src = qv::test::tempDir(), dst = qv::test::tempDir() + "target";
    Write(src + "one.mp3", "111");
    Write(src + "three.MP3", "333");
    TPlaylistModel playlist;
    playlist.AppendTrack("one", src + "one.mp3", 1000, "");
    playlist.AppendTrack("two", src + "two.mp3", 1000, "");  // gone before the transfer
    playlist.AppendTrack("three", src + "three.MP3", 1000, "");
    Tfilexfer w(playlist);
    QCOMPARE(w.windowTitle(), "VORN File Transfer");
    QCOMPARE(w.ListBox1->count(), 3);
    QCOMPARE(w.ListBox1->item(1)->text(), playlist.Item(1).Text);
    QVERIFY(!w.KamButton2->isEnabled());
    QCOMPARE(w.FlatComboBox1->currentText(), "Move Files");
    w.ChooseFolder = [&] { return dst; };
    w.KamButton1->click();
    QVERIFY(w.KamButton2->isEnabled());
    QVERIFY(w.dropcaption->property("fullText").toString().startsWith("Directory-"));
    qv::test::dialogs().expectContaining("two.mp3");
    w.KamButton2->click();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QCOMPARE(playlist.Item(0).Column(kColPath), dst + "/one.mp3");
    QCOMPARE(playlist.Item(1).Column(kColPath), src + "two.mp3");
    QCOMPARE(playlist.Item(2).Column(kColPath), dst + "/three.MP3");
    QCOMPARE(Read(dst + "/one.mp3"), QByteArray("111"));
    QCOMPARE(Read(dst + "/three.MP3"), QByteArray("333"));
    QVERIFY(!QFileInfo::exists(src + "one.mp3"));
    // The folder is kept for the next opening.
    Tfilexfer again(playlist);
    QVERIFY(again.KamButton2->isEnabled());
  }

  // Copies leave the playlist alone; a file moved onto itself stays as it is.
  void transferCopyAndMoveOntoItself() {
    const QString dir = qv::test::tempDir();
    Write(dir + "song.mp3", "abc");
    TPlaylistModel playlist;
    playlist.AppendTrack("song", dir + "song.mp3", 1000, "");
    {
      Tfilexfer w(playlist);
      w.ChooseFolder = [&] { return dir; };
      w.KamButton1->click();
      w.KamButton2->click();  // move onto itself: nothing to ask, nothing changes
      QCOMPARE(Read(dir + "song.mp3"), QByteArray("abc"));
      QCOMPARE(playlist.Item(0).Column(kColPath), dir + "song.mp3");
    }
    const QString dst = qv::test::tempDir();
    Tfilexfer w(playlist);
    w.FlatComboBox1->setCurrentText("Copy Files");
    w.ChooseFolder = [&] { return dst; };
    w.KamButton1->click();
    w.KamButton2->click();
    QCOMPARE(Read(dst + "song.mp3"), QByteArray("abc"));
    QCOMPARE(Read(dir + "song.mp3"), QByteArray("abc"));
    QCOMPARE(playlist.Item(0).Column(kColPath), dir + "song.mp3");
    QCOMPARE(qv::test::dialogs().shown().size(), size_t(0));
  }

  // ".MP3" is listed and sent like ".mp3"; other files are neither.
  void explorerSendsMp3FilesInAnyCase() {
    const QString dir = qv::test::tempDir();
    Write(dir + "a.mp3", "");
    Write(dir + "B.MP3", "");
    Write(dir + "c.wav", "");
    Host host;
    Texplorerx w(host);
    QCOMPARE(w.windowTitle(), "MP3 Quorvane 2.7 - QV MP3 Explorer");
    QCOMPARE(w.Gauge1->value(), 1000);
    w.OpenFolder(dir);
    QTRY_COMPARE(ListedRows(w), 2);
    SelectRow(w, 0);
    SelectRow(w, 1);
    QCOMPARE(w.Label12->text(), "Selected-2");
    QVERIFY(w.KamButton4->isEnabled());
    w.KamButton4->click();
    QStringList sent = host.imported;
    sent.sort();
    QCOMPARE(sent, (QStringList{dir + "B.MP3", dir + "a.mp3"}));
    QCOMPARE(host.timerEnabled, 1);
  }

  void explorerKeepsSeventySelected() {
    const QString dir = qv::test::tempDir();
    for (int i = 0; i < 72; ++i) Write(dir + QStringLiteral("t%1.mp3").arg(i, 2, 10, QChar('0')), "");
    Host host;
    Texplorerx w(host);
    w.OpenFolder(dir);
    QTRY_COMPARE(ListedRows(w), 72);
    for (int i = 0; i < 70; ++i) SelectRow(w, i);
    QCOMPARE(w.Label12->text(), "Selected-70");
    SelectRow(w, 70);  // the 71st goes again, and so does the first
    QCOMPARE(w.PTShellList1->selectionModel()->selectedRows().size(), 69);
    QCOMPARE(w.Label12->text(), "Selected-69");
  }

  // The buffer spin offers what the scanner takes, and no more.
  void explorerBufferSpinStopsAtTheScannersMaximum() {
    Host host;
    Texplorerx w(host);
    QCOMPARE(w.AHMSpinEdit1->value(), 10);
    QCOMPARE(w.AHMSpinEdit1->maximum(), 8192);
    w.AHMSpinEdit1->setValue(9000);
    QCOMPARE(w.ContextScanner1->Context().BufferSizeKb(), 8192);
    w.AHMSpinEdit1->setValue(0);  // ignored
    QCOMPARE(w.ContextScanner1->Context().BufferSizeKb(), 8192);
  }

  void explorerSearchFindsHitsAndReportsErrors() {
    const QString dir = qv::test::tempDir();
    QDir().mkpath(dir + "sub");
    Write(dir + "x.mp3", "..Needle..needle");
    Write(dir + "sub/y.MP3", "NEEDLE");
    Write(dir + "z.mp3", "nothing");
    Host host;
    host.playing = true;
    Texplorerx w(host);
    w.OpenFolder(dir);
    w.KamButton1->click();  // the initial text searches nothing
    QVERIFY(w.KamButton1->isEnabled());
    QCOMPARE(host.stops, 0);
    w.searchfield->setEditText("needle");
    w.KamButton1->click();
    QCOMPARE(host.stops, 1);
    QTRY_VERIFY(w.KamButton1->isEnabled());
    QCOMPARE(w.Stausscore1->text(), "File Search Completed");
    QCOMPARE(w.ElTree2->topLevelItemCount(), 3);  // one row per hit
    QStringList rows;
    for (int i = 0; i < 3; ++i) {
      QTreeWidgetItem* r = w.ElTree2->topLevelItem(i);
      rows << r->text(0) + "|" + r->text(1) + "|" + r->text(2);
    }
    rows.sort();
    QCOMPARE(rows, (QStringList{"x.mp3|" + dir + "|16", "x.mp3|" + dir + "|16", "y.MP3|" + dir + "sub/|6"}));
    QCOMPARE(w.searchfield->findText("needle"), 0);
    w.ElTree2->topLevelItem(2)->setSelected(true);
    const QString chosen = w.ElTree2->topLevelItem(2)->data(0, Qt::UserRole).toString();
    w.KamButton2->click();
    QCOMPARE(host.imported, QStringList{chosen});

    // A folder gone meanwhile: the search says so instead of claiming completion.
    Texplorerx gone(host);
    gone.OpenFolder(dir + "missing");
    gone.searchfield->setEditText("needle");
    gone.KamButton1->click();
    QTRY_VERIFY(gone.KamButton1->isEnabled());
    QVERIFY2(gone.Stausscore1->text().startsWith("Cannot open folder"), qPrintable(gone.Stausscore1->text()));
  }

  void explorerFavourites() {
    const QString dir = qv::test::tempDir() + "Rock and Roll";
    QDir().mkpath(dir);
    Host host;
    Texplorerx w(host);
    QCOMPARE(w.ElTree1->topLevelItemCount(), 1);
    QCOMPARE(w.ElTree1->topLevelItem(0)->text(0), "Empty...");
    w.OpenFolder(dir);
    w.KamButton7->click();
    QCOMPARE(w.ElTree1->topLevelItemCount(), 1);
    QCOMPARE(w.ElTree1->topLevelItem(0)->text(0), "Rock and");
    QCOMPARE(w.ElTree1->topLevelItem(0)->text(1), dir);
    w.ElTree1->setCurrentItem(w.ElTree1->topLevelItem(0));
    w.KamButton6->click();
    QCOMPARE(w.ElTree1->topLevelItem(0)->text(0), "Empty...");
  }
};

QV_QTEST_MAIN(ToolFormsTest)
#include "forms_test.moc"
