// The main window as a user meets it: shown and active with its tool windows, at start
// and while a track plays. No two controls cover each other, each lies inside the window,
// every caption fits, every button answers a click at its centre, and each way into the
// window's commands opens its window.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/mainwindow/master.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/masterplayer.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mainwindow/themetrack.h"
#include "app/media/playlistfile.h"
#include "app/tools/forms/explorer.h"
#include "app/widgets/alscrollingtext.h"
#include "platform/paths/apppath.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/qtest_main.h"

namespace {

// ---- the face's rules --------------------------------------------------------------------

QString describe(const QWidget* w) {
  const QRect g = w->geometry();
  return QStringLiteral("%1 (%2) at %3,%4 %5x%6")
      .arg(w->objectName(), QLatin1String(w->metaObject()->className()))
      .arg(g.x())
      .arg(g.y())
      .arg(g.width())
      .arg(g.height());
}

// Buttons of the window that a click at their centre does not reach.
QStringList unreachableButtons(const QWidget* window) {
  QStringList faults;
  for (QObject* child : window->children()) {
    auto* button = qobject_cast<QAbstractButton*>(child);
    if (!button || !button->isVisible()) continue;
    QWidget* hit = QApplication::widgetAt(button->mapToGlobal(button->rect().center()));
    if (hit != button && !button->isAncestorOf(hit))
      faults << QStringLiteral("%1 is covered by %2").arg(describe(button), hit ? describe(hit) : QStringLiteral("nothing"));
  }
  return faults;
}

// The whole face of the main window; the settings grid alone starts a pixel left of it.
QStringList faceFaults(const Tmaster& master) {
  qv::test::LayoutAllowances allow;
  allow.mayLeaveParent = {QStringLiteral("dxInspector1")};
  QStringList faults = qv::test::layoutFaults(&master, allow);
  faults << qv::test::markupLabels(&master) << unreachableButtons(&master);
  for (const QWidget* tool : {master.ToolWindow973, master.EqToolbar}) {
    if (!tool->isVisible()) faults << QStringLiteral("the tool window %1 is hidden").arg(tool->objectName());
    else if (tool->frameGeometry().intersects(master.frameGeometry()))
      faults << QStringLiteral("the tool window %1 at %2,%3 %4x%5 covers the main window at %6,%7 %8x%9")
                    .arg(tool->objectName())
                    .arg(tool->frameGeometry().x())
                    .arg(tool->frameGeometry().y())
                    .arg(tool->frameGeometry().width())
                    .arg(tool->frameGeometry().height())
                    .arg(master.frameGeometry().x())
                    .arg(master.frameGeometry().y())
                    .arg(master.frameGeometry().width())
                    .arg(master.frameGeometry().height());
  }
  return faults;
}

// ---- driving the window as a user does ----------------------------------------------

// A left click through the window at the centre of the control, as the mouse gives it.
void click(QWidget* control, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* top = control->window();
  QTest::mouseClick(top->windowHandle(), button, {}, control->mapTo(top, control->rect().center()));
}

// Runs `step` and meanwhile answers the first modal window that shows: `seen` gets it
// (enabled and shown, or not), then the window is closed.
struct ModalSeen {
  QString type;
  bool enabled = false;
  bool visible = false;
};
ModalSeen whileModal(const std::function<void()>& step) {
  ModalSeen seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&seen, &poll] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    seen = {QLatin1String(w->metaObject()->className()), w->isEnabled(), w->isVisible()};
    poll.stop();
    w->close();
  });
  poll.start();
  step();
  return seen;
}

// The program folder of a later start with two playable tracks (the theme track) listed.
void twoTracks() {
  QDir dir(TAppPath::GetPath());
  for (const QString& name : dir.entryList(QDir::Files))
    if (name != QLatin1String("quorvane.mp3")) dir.remove(name);
  QFile marker(Tmaster::FirstRunFileName());
  QVERIFY(marker.open(QIODevice::WriteOnly));
  marker.write("done");
  marker.close();
  if (!QFile::exists(Tmaster::ThemeTrackFileName())) WriteThemeTrack(Tmaster::ThemeTrackFileName());
  const int64_t ms = ThemeTrackSamples() * 1000 / 44100;
  std::vector<TPlaylistItem> items;
  for (int i = 0; i < 2; ++i) {
    TPlaylistItem item;
    item.Text = QStringLiteral("%1. quorvane").arg(i + 1);
    item.ColumnText = {QStringLiteral("0:07.000"), QStringLiteral("Harrowin"), Tmaster::ThemeTrackFileName(),
                       QString::number(ms), QString::number(i), QString()};
    items.push_back(item);
  }
  qv::playlist::SaveItemsToFile(Tmaster::AutosaveFileName(), items);
  qv::test::dialogs().clear();
}

void select(Tmaster& master, int row) {
  master.mainlist->selectionModel()->setCurrentIndex(master.Playlist()->index(row, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The context menu's item, chosen with the mouse after a right click on the list.
void chooseFromContextMenu(Tmaster& master, const char* name) {
  click(master.mainlist->viewport(), Qt::RightButton);
  QMenu* menu = master.PopupMenu20001;
  QTRY_VERIFY(menu->isVisible());
  QAction* item = master.findChild<QAction*>(QLatin1String(name));
  QVERIFY2(item && menu->actions().contains(item), name);
  QVERIFY(item->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

}  // namespace

class MasterFaceTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<Tmaster> master_;

  Tmaster& open() {
    twoTracks();
    master_ = std::make_unique<Tmaster>();
    master_->show();
    master_->activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(master_.get())); }();
    return *master_;
  }

 private slots:
  void initTestCase() { Tmaster::SplashTime = 0; }
  void cleanup() {
    if (master_) master_->close();
    master_.reset();
    qv::test::dialogs().clear();
  }

  // At start and while the first track plays, with the scrolling title shown.
  void theFaceHoldsAtStartAndWhilePlaying() {
    Tmaster& master = open();
    TPlayerControls& c = *master.PlayerControls;
    QVERIFY(!c.ALScrollingText1->isVisible());
    QStringList faults = faceFaults(master);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("at start:\n") + faults.join('\n')));

    select(master, 0);
    click(c.DFWImageButton11);
    QTRY_VERIFY(master.FPlaying);
    QVERIFY(c.ALScrollingText1->isVisible());
    faults = faceFaults(master);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("while playing:\n") + faults.join('\n')));

    // The transport still answers the mouse while the title scrolls.
    click(c.DFWImageButton14);
    QTRY_VERIFY(!master.FPlaying);
    QVERIFY(master.isEnabled());
    QCOMPARE(master.Playlist()->Count(), 2);
  }

  // Every way into the list's commands that the list's context menu offers.
  void contextItemsOpenTheirWindows() {
    Tmaster& master = open();
    ModalSeen seen = whileModal([&] { chooseFromContextMenu(master, "LoadMP3Files1"); });
    QCOMPARE(seen.type, QStringLiteral("Texplorerx"));
    QVERIFY(seen.enabled && seen.visible);
    QVERIFY(master.isEnabled());
    for (const char* name : {"Favorites1", "AssignPlaylist1"}) {
      QVERIFY(!master.ToolWindow972->isVisible());
      chooseFromContextMenu(master, name);
      QTRY_VERIFY(master.ToolWindow972->isVisible());
      QVERIFY(master.ToolWindow972->isEnabled());
      QVERIFY(master.faderx->isVisible());
      master.ToolWindow972->close();
    }
    QCOMPARE(master.Playlist()->Count(), 2);
  }

  // The button "Load MP3 Files" opens the explorer over the window.
  void loadButtonOpensTheExplorer() {
    Tmaster& master = open();
    QPushButton* load = master.Commands->FlatButton3;
    QVERIFY(load);
    QCOMPARE(load->toolTip(), QStringLiteral("Load MP3 Files"));
    const ModalSeen seen = whileModal([&] { click(load); });
    QCOMPARE(seen.type, QStringLiteral("Texplorerx"));
    QVERIFY(seen.enabled && seen.visible);
    QVERIFY(master.isEnabled());
  }

  // Pick rows drop down their values, spin rows spin in their range, and the explorer
  // folder row's edit button asks for the folder as "Directory Finder".
  void settingsGridEditsEachRowByItsKind() {
    Tmaster& master = open();
    QTreeWidget* grid = master.dxInspector1;
    auto rowItem = [grid](const QString& caption) -> QTreeWidgetItem* {
      const auto found = grid->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
      return found.isEmpty() ? nullptr : found.first();
    };

    QTreeWidgetItem* kind = rowItem(QStringLiteral("EQ Kind"));
    QVERIFY(kind);
    grid->scrollToItem(kind);
    grid->editItem(kind, 1);
    auto* box = grid->viewport()->findChild<QComboBox*>();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->count(), 6);
    QCOMPARE(box->currentText(), QStringLiteral("Bars"));
    box->setCurrentIndex(box->findText(QStringLiteral("Lines")));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(master.RowText(QStringLiteral("propeqkind")), QStringLiteral("Lines"));

    QTreeWidgetItem* decay = rowItem(QStringLiteral("Decay"));
    QVERIFY(decay);
    grid->scrollToItem(decay);
    grid->editItem(decay, 1);
    auto* spin = grid->viewport()->findChild<QSpinBox*>();
    QVERIFY(spin && spin->isVisible());
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 100);
    QCOMPARE(spin->value(), 7);
    spin->setValue(12);
    QTest::keyClick(spin, Qt::Key_Return);
    QTRY_COMPARE(master.RowText(QStringLiteral("propdecay")), QStringLiteral("12"));

    QTreeWidgetItem* folderRow = rowItem(QStringLiteral("Primary Explorer Folder"));
    QVERIFY(folderRow);
    grid->scrollToItem(folderRow);
    auto* edit = grid->findChild<QToolButton*>(QStringLiteral("propexplorerfolderEditButton"));
    QVERIFY(edit);
    QTRY_VERIFY(edit->isVisible());
    QStringList captions;
    const QString folder = QDir::tempPath();
    master.LMDBrowseDlg1 = [&] {
      captions << master.LMDBrowseDlg1Caption;
      return captions.size() == 1 ? folder : QString();
    };
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(captions, QStringList{QStringLiteral("Directory Finder")});
    QCOMPARE(master.LMDBrowseDlg1Caption, QStringLiteral("Direct MP3 Folder Load.."));
    QCOMPARE(master.RowText(QStringLiteral("propexplorerfolder")), folder);
    QCOMPARE(folderRow->text(1), folder);
    // Cancelled, the folder stays.
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(captions.size(), 2);
    QCOMPARE(master.RowText(QStringLiteral("propexplorerfolder")), folder);
    QCOMPARE(master.LMDBrowseDlg1Caption, QStringLiteral("Direct MP3 Folder Load.."));
    // The explorer opens at the folder chosen.
    QString shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* explorer = qobject_cast<Texplorerx*>(QApplication::activeModalWidget())) {
        shown = explorer->CurrentFolder();
        explorer->close();
      }
    });
    poll.start();
    click(master.Commands->FlatButton3);
    QCOMPARE(shown, folder);
  }

  // The mouse over the explorer and delete buttons puts "Memory- Loaded" in the status bar.
  void mouseOverButtonsSaysMemoryLoaded() {
    Tmaster& master = open();
    QLabel* panel = master.PlayerControls->StatusPanel1;
    QCOMPARE(panel->width(), 300);
    for (QWidget* over : {static_cast<QWidget*>(master.Commands->ImgBtn2), static_cast<QWidget*>(master.ImgBtn4)}) {
      panel->clear();
      QTest::mouseMove(over->window()->windowHandle(), over->mapTo(over->window(), over->rect().center()));
      QTRY_COMPARE(panel->text(), QStringLiteral("Memory- Loaded"));
    }
  }

  // Hiding and showing the columns keeps every shown column inside the list.
  void columnTogglesKeepTheColumnsInside() {
    Tmaster& master = open();
    QHeaderView* header = master.mainlist->header();
    auto shownWidth = [header] {
      int sum = 0;
      for (int s = 0; s < header->count(); ++s)
        if (!header->isSectionHidden(s)) sum += header->sectionSize(s);
      return sum;
    };
    auto inside = [&] { return shownWidth() <= master.mainlist->viewport()->width(); };
    QVERIFY(inside());
    QVERIFY(shownWidth() >= master.mainlist->viewport()->width() - 1);
    for (QPushButton* toggle : {master.PlayerControls->DFWImageButton5, master.PlayerControls->DFWImageButton8}) {
      click(toggle);
      QVERIFY2(inside(), qPrintable(QStringLiteral("%1 of %2").arg(shownWidth()).arg(master.mainlist->viewport()->width())));
      // The list is not left with a blank strip where a column was.
      QVERIFY2(shownWidth() >= master.mainlist->viewport()->width() - 2,
               qPrintable(QStringLiteral("%1 of %2: %3 %4 %5").arg(shownWidth()).arg(master.mainlist->viewport()->width())
                              .arg(header->sectionSize(0)).arg(header->sectionSize(1)).arg(header->sectionSize(2))));
      click(toggle);
      QVERIFY(inside());
    }
    QCOMPARE(header->sectionSize(TPlaylistModel::kSectionArtist), 60);
    QCOMPARE(header->sectionSize(TPlaylistModel::kSectionTitle), 233);
  }
};

QV_QTEST_MAIN(MasterFaceTest)
#include "master_face_test.moc"
