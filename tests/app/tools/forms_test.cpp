// The file transfer window and the MP3 explorer, headless, over real files.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <QDir>
#include <QTimer>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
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
#include "platform/registry/registry.h"
#include "tests/support/qtest_main.h"
#include "tests/support/window_gate.h"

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
  int helpOpened = 0;
  void OpenOnlineSupport() override { ++helpOpened; }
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
    QTRY_VERIFY(!w.Transferring());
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
      QTRY_VERIFY(!w.Transferring());
      QCOMPARE(Read(dir + "song.mp3"), QByteArray("abc"));
      QCOMPARE(playlist.Item(0).Column(kColPath), dir + "song.mp3");
    }
    const QString dst = qv::test::tempDir();
    Tfilexfer w(playlist);
    w.FlatComboBox1->setCurrentText("Copy Files");
    w.ChooseFolder = [&] { return dst; };
    w.KamButton1->click();
    w.KamButton2->click();
    QTRY_VERIFY(!w.Transferring());
    QCOMPARE(Read(dst + "song.mp3"), QByteArray("abc"));
    QCOMPARE(Read(dir + "song.mp3"), QByteArray("abc"));
    QCOMPARE(playlist.Item(0).Column(kColPath), dir + "song.mp3");
    QCOMPARE(qv::test::dialogs().shown().size(), size_t(0));
  }

  // 200 MB copied on a worker. Held in the middle of its first file until the window
  // thread lets it go, the copy is still under way while the window answers and its bar
  // shows the step inside the file; copied on the window thread, it could never go on.
  // Everything arrives whole.
  void transferLeavesTheWindowThreadFree() {
    const QString src = qv::test::tempDir(), dst = qv::test::tempDir() + "big";
    TPlaylistModel playlist;
    QByteArray block(10 * 1024 * 1024, '\0');
    for (int i = 0; i < 20; ++i) {
      for (qsizetype b = 0; b < block.size(); b += 4096) block[b] = char(i + b / 4096);
      const QString name = src + QStringLiteral("big%1.mp3").arg(i);
      Write(name, block);
      playlist.AppendTrack("big", name, 1000, "");
    }
    Tfilexfer w(playlist);
    w.FlatComboBox1->setCurrentText("Copy Files");
    w.ChooseFolder = [&] { return dst; };
    w.KamButton1->click();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    qv::test::WindowGate gate;
    std::atomic<int> heldAt{-1};
    w.OnStep = [&](int index, int percent) {
      if (index != 0 || percent <= 0 || percent >= 100) return;
      int none = -1;
      heldAt.compare_exchange_strong(none, percent);
      gate.WaitOnce();
    };
    w.KamButton2->click();
    QVERIFY(w.Transferring());
    QTRY_VERIFY(gate.Reached());
    QVERIFY2(gate.Fault().isEmpty(), qPrintable(gate.Fault()));
    QTRY_COMPARE(w.prego1->value(), heldAt.load());
    QVERIFY(w.Transferring());
    gate.Open();
    QTRY_VERIFY_WITH_TIMEOUT(!w.Transferring(), 120000);
    QVERIFY2(gate.Fault().isEmpty(), qPrintable(gate.Fault()));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    for (int i = 0; i < 20; ++i) {
      const QString name = QStringLiteral("/big%1.mp3").arg(i);
      QCOMPARE(QFileInfo(dst + name).size(), block.size());
      QVERIFY(Read(dst + name) == Read(src + name));
    }
    QCOMPARE(QDir(dst).entryList(QDir::Files).size(), 20);
  }

  // "&Cancel" stops between two blocks: the file under way is as it was (the target it
  // would replace too), no partial file stays; the window stays open for another try.
  // Closing the window during a run cancels it the same way and then closes.
  void transferCancelLeavesTheCurrentFileAsItWas() {
    for (const bool byClose : {false, true}) {
      const QString src = qv::test::tempDir(), dst = qv::test::tempDir() + "cancel";
      TPlaylistModel playlist;
      const QByteArray bytes(64 * 1024 * 1024, 'c');
      for (int i = 0; i < 3; ++i) {
        Write(src + QStringLiteral("c%1.mp3").arg(i), bytes);
        playlist.AppendTrack("c", src + QStringLiteral("c%1.mp3").arg(i), 1000, "");
      }
      QDir().mkpath(dst);
      Write(dst + "/c0.mp3", "old");  // replaced only if the copy completes
      qv::test::dialogs().expectContaining("c0.mp3", qv::MsgResult::Yes);
      Tfilexfer w(playlist);
      w.FlatComboBox1->setCurrentText("Copy Files");
      w.ChooseFolder = [&] { return dst; };
      w.KamButton1->click();
      w.show();
      // The worker waits in the middle of the second file until the stop has been asked for.
      qv::test::WindowGate gate;
      w.OnStep = [&gate](int index, int percent) {
        if (index == 1 && percent > 0 && percent < 100) gate.WaitOnce();
      };
      w.KamButton2->click();
      QVERIFY(w.Transferring());
      QTRY_VERIFY(gate.Reached());
      qv::test::dialogs().expectContaining("Transfer cancelled: ");
      if (byClose) w.close();
      else w.KamButton3->click();
      gate.Open();
      QTRY_VERIFY(!w.Transferring());
      QVERIFY2(gate.Fault().isEmpty(), qPrintable(gate.Fault()));
      QCOMPARE(w.isVisible(), !byClose);
      // The files before the stop are whole, the one under way and those after it are
      // as they were: the old c0, no c1 or c2.
      bool stopped = false;
      for (int i = 0; i < 3; ++i) {
        const QByteArray now = Read(dst + QStringLiteral("/c%1.mp3").arg(i));
        const QByteArray before = i == 0 ? QByteArray("old") : QByteArray("<missing>");
        if (!stopped && now == bytes) continue;
        stopped = true;
        QVERIFY2(now == before, qPrintable(QString::number(i)));
      }
      QVERIFY(stopped);
      // No temporary file stays beside the destinations.
      const QStringList left = QDir(dst).entryList(QDir::Files);
      QVERIFY2(std::all_of(left.begin(), left.end(), [](const QString& n) { return QRegularExpression("c\\d\\.mp3").match(n).hasMatch() && n.size() == 6; }),
               qPrintable(left.join(' ')));
      // It says how many were copied (those whole now) and that the rest were not; the
      // bar shows the files done.
      int done = 0;
      while (done < 3 && Read(dst + QStringLiteral("/c%1.mp3").arg(done)) == bytes) ++done;
      const QString said = qv::test::dialogs().shown().back().text;
      QCOMPARE(said, QStringLiteral("Transfer cancelled: %1 of 3 files copied; the other %2 %3 not copied.")
                           .arg(done)
                           .arg(3 - done)
                           .arg(3 - done == 1 ? "was" : "were"));
      if (!byClose) QCOMPARE(w.prego1->value(), done * 100);
      for (int i = 0; i < 3; ++i) QCOMPARE(QFileInfo(src + QStringLiteral("c%1.mp3").arg(i)).size(), bytes.size());
      QVERIFY(w.KamButton2->isEnabled());
      QCOMPARE(qv::test::dialogs().pending(), size_t(0));
      qv::test::dialogs().clear();
    }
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

  // A one-letter search in a 5 MB file fills the list up to its bound and says that the
  // results were cut.
  void explorerSearchResultsAreBounded() {
    const QString dir = qv::test::tempDir();
    Write(dir + "big.mp3", QByteArray(5 * 1024 * 1024, 'e'));
    Host host;
    Texplorerx w(host);
    w.OpenFolder(dir);
    w.searchfield->setEditText("e");
    w.KamButton1->click();
    QTRY_VERIFY(w.KamButton1->isEnabled());
    QCOMPARE(w.ElTree2->topLevelItemCount(), Texplorerx::kMaxResultRows);
    QCOMPARE(w.Stausscore1->text(),
             QStringLiteral("File Search stopped: only the first %1 results are listed").arg(Texplorerx::kMaxResultRows));
    // A search within the bound is complete again.
    Write(dir + "big.mp3", "e");
    w.KamButton1->click();
    QTRY_VERIFY(w.KamButton1->isEnabled());
    QCOMPARE(w.ElTree2->topLevelItemCount(), 1);
    QCOMPARE(w.Stausscore1->text(), "File Search Completed");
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

  // The menus as the window lists them; the Napster items show the registry's folders.
  void explorerMenus() {
    const QString shared = qv::test::tempDir() + "shared";
    QDir().mkpath(shared);
    {
      qv::Registry machine(qv::Registry::Root::LocalMachine);
      QVERIFY(machine.OpenKey("\\Software\\Napster", true));
      machine.WriteString("CurrentUser", "kim");
      QVERIFY(machine.OpenKey("\\Software\\Napster\\kim\\Shared", true));
      machine.WriteString(shared, "");
    }
    Host host;
    Texplorerx w(host);
    QStringList menus;
    for (QMenu* m : {w.File1, w.View1, w.Napster1, w.DVD1, w.HandHeld1, w.Help1}) menus << m->title();
    QCOMPARE(menus, (QStringList{"&File", "&View", "Napster", "D&VD", "Han&dHeld", "&Help"}));
    QVERIFY(!w.DVD1->isEnabled() && !w.HandHeld1->isEnabled());
    QCOMPARE(w.findChild<QAction*>("ViewSmallIcon1")->text(), "Small Icon");
    QCOMPARE(w.findChild<QAction*>("Showhidden1")->text(), "Showhidden");
    QVERIFY(!w.SharedFolders1->isEnabled());
    QCOMPARE(w.NapsterItem[0]->text(), shared);
    QVERIFY(w.NapsterItem[0]->isEnabled());
    QCOMPARE(w.NapsterItem[1]->text(), ">Empty");
    QVERIFY(!w.NapsterItem[1]->isEnabled());
    w.NapsterItem[0]->trigger();
    QCOMPARE(w.CurrentFolder(), shared);
    w.OnlineSupport1->trigger();
    QCOMPARE(host.helpOpened, 1);
    qv::test::dialogs().expectContaining("QV MP3 Explorer");
    w.About1->trigger();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QFile::remove(qv::test::homeDir() + "registry.ini");
  }

  // Speed buttons and "&View" items choose the list's look together.
  void explorerViewStyles() {
    Host host;
    Texplorerx w(host);
    const auto checked = [&] {
      QString s;
      for (QAction* a : w.ViewItem) s += a->isChecked() ? '1' : '0';
      return s;
    };
    QCOMPARE(w.ViewStyle(), Texplorerx::vsReport);
    QCOMPARE(w.SpeedButton[1]->toolTip(), "Show Small Icons");
    w.SpeedButton[1]->click();
    QCOMPARE(w.ViewStyle(), Texplorerx::vsSmallIcon);
    QCOMPARE(checked(), "0100");
    QVERIFY(w.PTShellList1->isHidden() && !w.PTShellList1Icons->isHidden());
    QCOMPARE(w.PTShellList1Icons->viewMode(), QListView::IconMode);
    w.ViewItem[Texplorerx::vsList]->trigger();  // unchecked: presses its button
    QCOMPARE(w.ViewStyle(), Texplorerx::vsList);
    QVERIFY(w.SpeedButton[2]->isChecked());
    QCOMPARE(checked(), "0010");
    QCOMPARE(w.PTShellList1Icons->viewMode(), QListView::ListMode);
    w.ViewItem[Texplorerx::vsList]->trigger();  // checked: unchecks and falls back to the report
    QCOMPARE(w.ViewStyle(), Texplorerx::vsReport);
    QCOMPARE(checked(), "0000");
    QVERIFY(!w.PTShellList1->isHidden() && w.PTShellList1Icons->isHidden());
    w.ViewItem[Texplorerx::vsReport]->trigger();
    w.ViewItem[Texplorerx::vsReport]->trigger();  // "Report" always selects the report view
    QCOMPARE(w.ViewStyle(), Texplorerx::vsReport);
    QCOMPARE(checked(), "0001");
  }

  // "explorer.gex" keeps the favourites, the history, the folder, the view and the
  // recent folders from one showing of the window to the next.
  void explorerSettingsFileAndRecentFolders() {
    const QString dir = qv::test::tempDir() + "Blues";
    QDir().mkpath(dir);
    Write(dir + "/a.mp3", "");
    const QString gex = qv::test::homeDir() + "explorer.gex";
    QFile::remove(gex);
    Host host;
    {
      Texplorerx w(host);
      w.show();
      w.OpenFolder(dir);
      w.KamButton7->click();
      w.SpeedButton[0]->click();
      w.Edit1->setText(dir);
      w.searchfield->addItem("needle");
      QTRY_COMPARE(ListedRows(w), 1);
      SelectRow(w, 0);
      w.KamButton4->click();  // sends, notes the folder and closes
      QCOMPARE(host.imported, QStringList{dir + "/a.mp3"});
      QCOMPARE(w.RecentFolders(), QStringList{dir});
      QVERIFY(QFile::exists(gex));
    }
    Texplorerx w(host);
    w.show();
    QCOMPARE(w.ElTree1->topLevelItem(0)->text(0), "Blues");
    QCOMPARE(w.ElTree1->topLevelItem(0)->text(1), dir);
    QCOMPARE(w.searchfield->findText("needle"), 0);
    QCOMPARE(w.Edit1->text(), dir);
    QCOMPARE(w.CurrentFolder(), dir);  // the last folder opened from the tree
    QCOMPARE(w.ViewStyle(), Texplorerx::vsIcon);
    QVERIFY(w.SpeedButton[0]->isChecked());
    QVERIFY(w.ViewItem[0]->isChecked());
    QCOMPARE(w.RecentItems.size(), 1);
    QCOMPARE(w.RecentItems[0]->text(), dir);
    w.OpenFolder(qv::test::tempDir());
    w.RecentItems[0]->trigger();
    QCOMPARE(w.CurrentFolder(), dir);
    w.close();
    QFile::remove(gex);
  }

  // "Showhidden" hides dot files from the list; files dropped on the favourites add the
  // folder shown; the filled list gets its column widths.
  void explorerShellOptionsDropAndColumns() {
    const QString dir = qv::test::tempDir() + "Soul";
    QDir().mkpath(dir);
    Write(dir + "/a.mp3", "");
    Write(dir + "/.b.mp3", "");
    Host host;
    Texplorerx w(host);
    w.show();
    QVERIFY(w.Showhidden1->isChecked());
    w.OpenFolder(dir);
    QTRY_COMPARE(ListedRows(w), 2);
    QTRY_COMPARE(w.PTShellList1->columnWidth(0), 320);
    QCOMPARE(w.PTShellList1->columnWidth(1), 75);
    w.Showhidden1->trigger();
    QVERIFY(!w.Showhidden1->isChecked());
    QTRY_COMPARE(ListedRows(w), 1);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/somewhere/else.mp3")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.ElTree1->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.ElTree1->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(w.ElTree1->topLevelItem(0)->text(0), "Soul");
    QCOMPARE(w.ElTree1->topLevelItem(0)->text(1), dir);
    w.close();
    QFile::remove(qv::test::homeDir() + "explorer.gex");
  }
};

QV_QTEST_MAIN(ToolFormsTest)
#include "forms_test.moc"
