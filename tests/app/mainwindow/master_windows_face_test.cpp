// The windows the main window opens, met as a user meets them: the main window shown
// and active, each window opened by a real click on its menu item or button, shown,
// active and centred on the window it came from, its face whole (no caption cut, no
// cell text cut without a tip, no editor taller than its row, no columns to scroll
// sideways), then closed every way it offers; afterwards the main window runs on with
// the user's playlist. The settings grid's last row and its edit button are reached by
// mouse and keyboard, and its editors are named by their rows.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/mainwindow/aboutbox.h"
#include "app/mainwindow/filepropertiesdlg.h"
#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mainwindow/themetrack.h"
#include "app/media/playlistfile.h"
#include "engine/ui/cdexplorer.h"
#include "engine/ui/deviceinformation.h"
#include "engine/ui/layoutlistview.h"
#include "engine/ui/ripperselector.h"
#include "engine/ui/statusform.h"
#include "engine/ui/tocselector.h"
#include "engine/ui/visualcueburner.h"
#include "engine/ui/visualcueform.h"
#include "platform/paths/apppath.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/engine/burn/jobwindow.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/support/layoutcheck.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/file_dialog_typing.h"
#include "tests/support/qtest_main.h"
#include "tests/support/when_modal.h"

namespace {

QString base() {
  static const QString dir = qv::test::tempDir();
  return dir;
}

// Waits for `ready` while the event loop runs.
bool waitFor(const std::function<bool()>& ready, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!ready()) {
    if (clock.hasExpired(ms)) return false;
    QTest::qWait(10);
  }
  return true;
}

void click(QWidget* control, Qt::MouseButton button = Qt::LeftButton, QPoint at = {}) {
  QWidget* top = control->window();
  if (at.isNull()) at = control->rect().center();
  QTest::mouseClick(top->windowHandle(), button, {}, control->mapTo(top, at));
}

// Clicks the menu bar's title, then the item, as the mouse does.
void clickMenuItem(QMenuBar* bar, QAction* item) {
  for (QAction* top : bar->actions()) {
    QMenu* menu = top->menu();
    if (!menu || !menu->actions().contains(item)) continue;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    if (!waitFor([menu] { return menu->isVisible(); })) return;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return;
  }
}

// Chooses `item` of the context menu that a right click on `view` opens.
void chooseFromPopup(QAbstractItemView* view, QMenu* menu, QAction* item) {
  click(view->viewport(), Qt::RightButton, QPoint(view->viewport()->width() / 2, view->viewport()->height() - 10));
  if (!waitFor([menu] { return menu->isVisible(); })) return;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Where a window opens beside where it should: its frame's centre against its opener's.
// Until the window manager has framed a window its frame can only be assumed, so a few
// pixels either way are the frame, not the placement.
QString offCentre(const QWidget* window, const QWidget* opener) {
  const QPoint off = window->frameGeometry().center() - opener->frameGeometry().center();
  if (std::abs(off.x()) <= 8 && std::abs(off.y()) <= 20) return {};
  return QStringLiteral("%1 opens %2 px right and %3 px below the centre of %4")
      .arg(window->windowTitle())
      .arg(off.x())
      .arg(off.y())
      .arg(opener->windowTitle());
}

// The window's face once the layouts have taken in what just changed, as the user sees it.
QStringList settledFaults(QWidget* window, const QString& name, const qv::test::LayoutAllowances& allow = {}) {
  QTest::qWait(20);
  QStringList faults;
  for (const QString& f : qv::test::layoutFaults(window, allow)) faults << name + QStringLiteral(": ") + f;
  return faults;
}

// A window as it comes up: shown, enabled, active, centred on its opener (for a window
// placed on one), its face whole.
QStringList cameUp(QWidget* window, const QWidget* opener, const QString& name,
                   const qv::test::LayoutAllowances& allow = {}) {
  QStringList faults;
  if (!waitFor([window] { return window->isActiveWindow(); })) faults << name + QStringLiteral(": never active");
  if (!window->isVisible() || !window->isEnabled()) faults << name + QStringLiteral(": not shown and enabled");
  if (opener)
    if (const QString off = offCentre(window, opener); !off.isEmpty()) faults << off;
  return faults + settledFaults(window, name, allow);
}

}  // namespace

class MasterWindowsFaceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Tmaster> w;
  std::unique_ptr<TStatusForm> jobWindow;
  std::unique_ptr<TVisualCueForm> layoutWindow;
  std::unique_ptr<TCDExplorerForm> cdExplorer;
  std::unique_ptr<TDeviceInformationForm> deviceInformation;
  std::shared_ptr<qv::aspi::VirtualRecorder> recorder;
  QString cue;
  QString mp3;

  QString playlistPath() const { return w->Playlist()->Item(0).Column(kColPath); }

  void mainWindowRunsOn() {
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(w->isVisible());
    QVERIFY(w->isEnabled());
    QCOMPARE(w->Playlist()->Count(), 1);
    QCOMPARE(playlistPath(), mp3);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
  }

 private slots:
  void initTestCase() {
    Tmaster::SplashTime = 0;
    QFile marker(Tmaster::FirstRunFileName());
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    // A drive as it names itself ("QUORVANE VIRTUAL RECORDER 1.00") with a disc of three
    // audio tracks to read.
    recorder = qv::test::makeRecorder(base() + "vr", "");
    QVERIFY(recorder);
    QVERIFY(!qv::test::MakeWav(base() + "disc.wav", 44100, 2, 12.0).isEmpty());
    qv::test::WriteAll(base() + "disc.bin", qv::test::ReadAll(base() + "disc.wav").mid(44));
    qv::test::WriteAll(base() + "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n"
                                            "  TRACK 03 AUDIO\n    INDEX 01 00:08:00\n");
    cue = base() + "disc.cue";
    QString error;
    QVERIFY2(recorder->loadImage(cue, &error), qPrintable(error));
    qv::test::discover({recorder});
    QCOMPARE(ReaderList.Count(), 1);
    jobWindow = qv::test::installJobWindow();
    mp3 = base() + "a tune.mp3";
    QVERIFY(!qv::test::MakeMp3(mp3, base() + "disc.wav", {"-b", "128"}).isEmpty());
  }
  void cleanupTestCase() {
    if (jobWindow) qv::test::removeJobWindow(jobWindow);
  }

  void init() {
    QFile::remove(Tmaster::AutosaveFileName());
    w = std::make_unique<Tmaster>();
    layoutWindow = std::make_unique<TVisualCueForm>();
    cdExplorer = std::make_unique<TCDExplorerForm>();
    deviceInformation = std::make_unique<TDeviceInformationForm>();
    w->VisualCueForm = layoutWindow.get();
    w->CDExplorerForm = cdExplorer.get();
    w->DeviceInformationForm = deviceInformation.get();
    TPlaylistItem item;
    item.Text = QStringLiteral("1. a tune");
    item.ColumnText = {"0:12.000", "[notag]", mp3, "12000", "0", QString()};
    w->Playlist()->SetItems({item});
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    qv::test::dialogs().clear();
  }
  void cleanup() {
    qv::test::closeJobWindow(*jobWindow);
    w->VisualCueForm = nullptr;
    w->CDExplorerForm = nullptr;
    w->DeviceInformationForm = nullptr;
    w->SaveSettingsOnClose = false;
    w->hide();
    w.reset();
    layoutWindow.reset();
    cdExplorer.reset();
    deviceInformation.reset();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    qv::test::dialogs().clear();
  }

  // Every row is tall enough for its editor and every cut caption has its tip (the
  // face check); the last row comes wholly into view by keyboard, and the folder row's
  // "..." answers the mouse and the keyboard.
  void settingsGridRowsAreReachable() {
    QTreeWidget* grid = w->dxInspector1;
    QStringList faults;
    for (const QString& f : qv::test::layoutFaults(w.get()))
      if (f.contains(QLatin1String("dxInspector1")) && !f.startsWith(QLatin1String("outside its parent"))) faults << f;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));

    // A caption that is cut shows whole as a tip; one that fits shows none.
    auto tipOver = [grid](const QString& caption) {
      QTreeWidgetItem* item = grid->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0).value(0);
      if (!item) return QStringLiteral("(no row)");
      grid->scrollToItem(item);
      const QRect cell = grid->visualItemRect(item);
      const QPoint at(cell.left() + 10, cell.center().y());
      QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
      QToolTip::hideText();
      waitFor([] { return !QToolTip::isVisible(); });
      QApplication::sendEvent(grid->viewport(), &help);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipOver(QStringLiteral("Primary Explorer Folder")), QStringLiteral("Primary Explorer Folder"));
    QCOMPARE(tipOver(QStringLiteral("Decay")), QString());
    QToolTip::hideText();
    QVERIFY(waitFor([] { return !QToolTip::isVisible(); }));

    // The keyboard reaches the last row, wholly shown.
    grid->scrollToTop();
    // The tool windows come up after the main window; the user goes back to it.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    click(grid->viewport(), Qt::LeftButton, QPoint(60, 5));
    QVERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_End);
    QTreeWidgetItem* last = grid->topLevelItem(grid->topLevelItemCount() - 1);
    QCOMPARE(grid->currentItem(), last);
    QVERIFY2(grid->viewport()->rect().contains(grid->visualItemRect(last)),
             qPrintable(QStringLiteral("last row at %1 of %2").arg(grid->visualItemRect(last).bottom()).arg(grid->viewport()->height())));

    // F2 on a spin row, wherever in the row, edits its value with the digits whole.
    QTreeWidgetItem* pregap = grid->findItems(QStringLiteral("Pre-Gap Size"), Qt::MatchExactly | Qt::MatchRecursive, 0).value(0);
    QVERIFY(pregap);
    for (int i = 0; i < 60 && grid->currentItem() != pregap; ++i) QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->currentItem(), pregap);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* spin = grid->viewport()->findChild<QSpinBox*>();
    QVERIFY(spin && spin->isVisible());
    QCOMPARE(spin->value(), 150);
    // A screen reader names the editor by its row.
    QCOMPARE(QAccessible::queryAccessibleInterface(spin)->text(QAccessible::Name), QStringLiteral("Pre-Gap Size"));
    QVERIFY2(spin->height() >= spin->minimumSizeHint().height(),
             qPrintable(QStringLiteral("spin box %1 px high, needs %2").arg(spin->height()).arg(spin->minimumSizeHint().height())));
    QTest::keyClick(spin, Qt::Key_Escape);
    QTRY_VERIFY(!spin->isVisible() || !grid->viewport()->findChild<QSpinBox*>());
    QCOMPARE(w->RowText(QStringLiteral("proppregap")), QStringLiteral("150"));
    QTest::keyClick(grid, Qt::Key_End);

    QStringList captions;
    w->LMDBrowseDlg1 = [&] {
      captions << w->LMDBrowseDlg1Caption;
      return QString();
    };
    // The folder row by keyboard: up from the end until it is current, then F4.
    QTreeWidgetItem* folderRow = grid->findItems(QStringLiteral("Primary Explorer Folder"), Qt::MatchExactly | Qt::MatchRecursive, 0).value(0);
    QVERIFY(folderRow);
    for (int i = 0; i < 60 && grid->currentItem() != folderRow; ++i) QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->currentItem(), folderRow);
    QTest::keyClick(grid, Qt::Key_F4);
    QCOMPARE(captions, QStringList{QStringLiteral("Directory Finder")});
    // And by mouse: the "..." lies wholly in view at the row and takes a click.
    auto* edit = grid->findChild<QToolButton*>(QStringLiteral("propexplorerfolderEditButton"));
    QVERIFY(edit && edit->isVisible());
    const QRect button(edit->mapTo(grid->viewport(), QPoint(0, 0)), edit->size());
    QVERIFY2(grid->viewport()->rect().contains(button), "the edit button is cut by the grid");
    QVERIFY(grid->visualItemRect(folderRow).adjusted(0, 0, 0, 1).contains(button.adjusted(0, 0, 0, 0).center()));
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(captions.size(), 2);
    mainWindowRunsOn();
  }

  // "Display Device Information": centred on the main window, the drive's name and
  // revision whole, every capability readable; closed by Escape and by its title bar.
  void deviceInformationOpensCentredAndWhole() {
    for (bool byEscape : {true, false}) {
      QStringList faults;
      bool closed = false;
      qv::test::whenModal<TDeviceInformationForm>([&](TDeviceInformationForm& form) {
        faults = cameUp(&form, w.get(), QStringLiteral("Device Information"));
        if (!form.DeviceComboBox->currentText().endsWith(QLatin1String("1.00")))
          faults << QStringLiteral("the drive reads ") + form.DeviceComboBox->currentText();
        if (byEscape) QTest::keyClick(&form, Qt::Key_Escape);
        else form.close();
        closed = !form.isVisible();
      });
      clickMenuItem(w->MainMenu, w->findChild<QAction*>(QStringLiteral("DigitalOptionsDisplayDriveInformation1")));
      QTRY_VERIFY(closed);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
      mainWindowRunsOn();
    }
  }

  // "CD Explorer" with the disc's table of contents grabbed: its columns fit; then
  // "Rip Selected Track(s) " opens "Track Options" centred on the explorer with nothing
  // cut or run together, closed by Escape, by Cancel and by its title bar.
  void cdExplorerAndTrackOptionsFit() {
    QStringList faults;
    int optionsShown = 0;
    bool done = false;
    qv::test::whenModal<TCDExplorerForm>([&](TCDExplorerForm& explorer) {
      faults << cameUp(&explorer, w.get(), QStringLiteral("CD Explorer"));
      qv::test::whenModal<TTOCSelectorForm>([](TTOCSelectorForm& grabber) { QTest::mouseClick(grabber.GrabBtn, Qt::LeftButton); });
      chooseFromPopup(explorer.ListView1, explorer.PopupMenu, explorer.GetTOCItem);
      waitFor([&] { return explorer.ListView1->topLevelItemCount() == 3 && !explorer.findChild<TTOCSelectorForm*>(); });
      if (explorer.ListView1->topLevelItemCount() != 3) faults << QStringLiteral("the disc's tracks were not grabbed");
      faults << settledFaults(&explorer, QStringLiteral("CD Explorer with its tracks"));
      explorer.ListView1->setFocus();
      explorer.ListView1->selectAll();
      for (int way = 0; way < 3; ++way) {
        qv::test::whenModal<TTrackRipperOptionsForm>([&, way](TTrackRipperOptionsForm& options) {
          ++optionsShown;
          faults << cameUp(&options, &explorer, QStringLiteral("Track Options"));
          if (way == 0) QTest::keyClick(&options, Qt::Key_Escape);
          else if (way == 1) QTest::mouseClick(options.CancelBtn, Qt::LeftButton);
          else options.close();
        });
        chooseFromPopup(explorer.ListView1, explorer.PopupMenu, explorer.RipTracksItem);
      }
      QTest::keyClick(&explorer, Qt::Key_Escape);
      done = true;
    });
    clickMenuItem(w->MainMenu, w->FileCDExplorer1);
    QTRY_VERIFY(done);
    QCOMPARE(optionsShown, 3);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    mainWindowRunsOn();
  }

  // "BIN/CUE>" opens the layout window with the disc's three tracks: both status panels
  // show their whole text, with the tracks unselected and all selected.
  void layoutWindowStatusPanelsFit() {
    w->OpenDialog1 = [this] { return cue; };
    QStringList faults;
    bool done = false;
    qv::test::whenModal<TVisualCueForm>([&](TVisualCueForm& layout) {
      TVisualCueBurner* burner = layout.VisualCueBurner;
      waitFor([&] { return burner->LayoutListView->Model().Count() == 3 && layout.isActiveWindow(); });
      if (burner->LayoutListView->Model().Count() != 3) faults << QStringLiteral("the cue sheet's tracks are not in the layout");
      // The layout window centres itself on the screen, keeps its designed width and
      // lets its columns (each as wide as its caption) scroll sideways.
      qv::test::LayoutAllowances allow;
      allow.mayScrollSideways << QStringLiteral("LayoutListView");
      faults << cameUp(&layout, nullptr, QStringLiteral("layout window"), allow);
      burner->LayoutListView->setFocus();
      burner->LayoutListView->selectAll();
      if (!burner->SectorStatusPanel->text().contains(QLatin1String("(Total)")))
        faults << QStringLiteral("the sector panel reads ") + burner->SectorStatusPanel->text();
      faults << settledFaults(&layout, QStringLiteral("layout window, all selected"), allow);
      layout.close();
      done = true;
    });
    clickMenuItem(w->MainMenu, w->findChild<QAction*>(QStringLiteral("FileBINCUE1")));
    QTRY_VERIFY(done);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    mainWindowRunsOn();
  }

  // "CD Layout", then "Load Tracks from *.ISO, *.WAV, *.PCM or *.MP3" from the list's menu
  // (the Menu key, Down, Return), the WAV's path typed into the file dialog and Return
  // pressed with the path's completion list open: the track is in the layout, no popup
  // is left over the window, the layout window has the keyboard and Escape closes it;
  // the main window has the keyboard back and Alt+F opens "File".
  void layoutLoadTracksLeavesNoPopup() {
    const QString wav = base() + "t.wav";
    QVERIFY(!qv::test::MakeWav(wav, 44100, 2, 6.0).isEmpty());
    QStringList faults;
    bool done = false;
    qv::test::whenModal<TVisualCueForm>([&](TVisualCueForm& layout) {
      TVisualCueBurner* burner = layout.VisualCueBurner;
      if (!waitFor([&] { return layout.isActiveWindow(); })) faults << QStringLiteral("the layout window never active");
      QAbstractItemView* list = burner->LayoutListView;
      list->setFocus();
      bool typed = false;
      qv::test::whenModal<QFileDialog>([&](QFileDialog& d) { typed = qv::test::typePathWithCompletion(d, wav); });
      // The Menu key opens the list's menu.
      QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10), list->viewport()->mapToGlobal(QPoint(10, 10)));
      QApplication::sendEvent(list->viewport(), &menuKey);
      if (!waitFor([&] { return burner->PopupMenu->isVisible(); })) faults << QStringLiteral("the list's menu never opened");
      QTest::keyClick(burner->PopupMenu, Qt::Key_Down);
      QTest::keyClick(burner->PopupMenu, Qt::Key_Return);
      waitFor([&] { return burner->LayoutListView->Model().Count() == 1; }, 20000);
      if (!typed) faults << QStringLiteral("the completion list never opened");
      if (burner->LayoutListView->Model().Count() != 1) faults << QStringLiteral("the track is not in the layout");
      if (!waitFor([] { return !qv::test::shownPopup(); })) faults << QStringLiteral("a popup is left standing over the layout window");
      if (!waitFor([&] { return QApplication::activeWindow() == &layout; }))
        faults << QStringLiteral("the layout window has not the keyboard back");
      // The list, the window's one control, has the keyboard.
      if (QApplication::focusWidget() != list) faults << QStringLiteral("the layout's list has not the keyboard");
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &layout, Qt::Key_Escape);
      if (!waitFor([&] { return !layout.isVisible(); })) {
        faults << QStringLiteral("Escape leaves the layout window open");
        layout.close();
      }
      done = true;
    });
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("DFWImageButton25")), Qt::LeftButton);
    QTRY_VERIFY(done);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    mainWindowRunsOn();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_F, Qt::AltModifier);
    QVERIFY(waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    QApplication::activePopupWidget()->close();
  }

  // A track whose file is now a named pipe: "Selected MP3 File Properties" (File and
  // View menus) and "ID3" (Digital Options) each say why in one box and open no window;
  // nothing opens the pipe.
  void aTrackThatIsNowAPipeIsRefusedOnce() {
    qv::test::FifoWatch pipe(base() + "now a pipe.mp3");
    QVERIFY(pipe.Made());
    const std::vector<TPlaylistItem> before = w->Playlist()->Items();
    TPlaylistItem item = before.front();
    item.ColumnText[kColPath] = pipe.Path();
    w->Playlist()->SetItems({item});
    w->mainlist->selectionModel()->setCurrentIndex(w->Playlist()->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QString why = QStringLiteral("Cannot open file \"%1\". It is a named pipe (FIFO), not a regular file.").arg(pipe.Path());
    auto windowsShown = [] {
      int shown = 0;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && (qobject_cast<TFilePropertiesDlg*>(top) || top->inherits("Tid3x"))) ++shown;
      return shown;
    };
    for (const char* command : {"selectedproperties", "ViewSelectedFileProperties1", "DigitalOptionsID31"}) {
      qv::test::dialogs().clear();
      qv::test::dialogs().expect(why);
      clickMenuItem(w->MainMenu, w->findChild<QAction*>(QLatin1String(command)));
      QTRY_COMPARE(qv::test::dialogs().pending(), size_t(0));
      QTest::qWait(50);
      QCOMPARE(qv::test::dialogs().shown().size(), size_t(1));
      QVERIFY2(windowsShown() == 0, command);
    }
    QCOMPARE(w->FStopRequested, 0);
    QCOMPARE(pipe.Opened(), 0);
    w->Playlist()->SetItems(before);
    mainWindowRunsOn();
  }

  // "About QV" comes up active over the main window and goes with Escape, with "&Ok"
  // and with its title bar.
  void aboutBoxClosesEveryWay() {
    for (int way = 0; way < 3; ++way) {
      clickMenuItem(w->MainMenu, w->findChild<QAction*>(QStringLiteral("HelpAboutQV1")));
      Taboutx* about = nullptr;
      QVERIFY(waitFor([&] { return (about = qobject_cast<Taboutx*>(QApplication::activeWindow())) != nullptr; }));
      const QStringList faults = cameUp(about, w.get(), QStringLiteral("About"));
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
      QPointer<Taboutx> kept(about);
      if (way == 0) QTest::keyClick(about, Qt::Key_Escape);
      else if (way == 1) click(about->Button1);
      else about->close();
      QTRY_VERIFY(!kept || !kept->isVisible());
      mainWindowRunsOn();
    }
  }

  // "Selected MP3 File Properties": every date and value whole; closed by Escape, by
  // "Close" and by its title bar.
  void filePropertiesShowWholeDates() {
    w->mainlist->selectionModel()->setCurrentIndex(w->Playlist()->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int way = 0; way < 3; ++way) {
      clickMenuItem(w->MainMenu, w->findChild<QAction*>(QStringLiteral("selectedproperties")));
      TFilePropertiesDlg* sheet = nullptr;
      QVERIFY(waitFor([&] { return (sheet = qobject_cast<TFilePropertiesDlg*>(QApplication::activeWindow())) != nullptr; }));
      QVERIFY(!sheet->Value(QStringLiteral("Modified")).isEmpty());
      const QStringList faults = cameUp(sheet, w.get(), QStringLiteral("File Properties"));
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
      QPointer<TFilePropertiesDlg> kept(sheet);
      if (way == 0) QTest::keyClick(sheet, Qt::Key_Escape);
      else if (way == 1) click(sheet->findChild<QPushButton*>());
      else sheet->close();
      QTRY_VERIFY(!kept || !kept->isVisible());
      mainWindowRunsOn();
    }
  }
};

QV_QTEST_MAIN(MasterWindowsFaceTest)
#include "master_windows_face_test.moc"
