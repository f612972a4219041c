// quorvane's windows under the keyboard, reached through the real main window: Escape
// closes only the window the user is looking at (the program only from the main window),
// every window's Tab chain offers what the user sees before anything the window keeps
// out of sight and stops on nothing the user cannot see, every button of the main window
// is reached by Tab, controls without a caption have a name for a screen reader, and a
// window opened while the MP3 explorer is up comes up above it. A window that closes gives
// the keyboard back to the one it was opened from (after a folder import, after a file
// dialog of a tool window); the main window's menu letters act only in it; the settings
// grid's folder row is edited from the keyboard; the knob shows its focus; the explorer's
// view is switched from the keyboard.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <memory>

#include "app/mainwindow/master.h"
#include "app/mainwindow/mp3towav.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mainwindow/recentfiles.h"
#include "app/media/playlistfile.h"
#include "app/tools/forms/explorer.h"
#include "app/widgets/hkprogressbar.h"
#include "app/widgets/imagebutton.h"
#include "app/widgets/knob.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/event_watch.h"
#include "tests/support/file_dialog_typing.h"
#include "tests/support/qtest_main.h"
#include "tests/support/tabchain.h"
#include "tests/support/when_modal.h"

namespace {

// How a window is reached from the main window, as the user reaches it.
enum class Via { Key, Menu, Popup, Button, Shown };

struct Opener {
  const char* label;
  Via via;
  QKeySequence key{};       // Via::Key, pressed on the playlist
  const char* action = "";  // Via::Menu, Via::Popup and Via::Button: the object name
  const char* className = "QWidget";
  // Via::Shown: the tool window the main window shows with itself.
  QWidget* Tmaster::*shown = nullptr;
};

QList<QMenu*> menuPath(QMenu* menu, QAction* action) {
  for (QAction* a : menu->actions()) {
    if (a == action) return {menu};
    if (a->menu())
      if (QList<QMenu*> inner = menuPath(a->menu(), action); !inner.isEmpty()) return QList<QMenu*>{menu} + inner;
  }
  return {};
}

// Clicks through the open menu's submenus that lead to the item, then the item.
bool clickThrough(const QList<QMenu*>& path, QAction* action) {
  if (path.isEmpty() || !QTest::qWaitFor([&] { return path.first()->isVisible(); }, 3000)) return false;
  for (qsizetype i = 1; i < path.size(); ++i) {
    QTest::mouseClick(path[i - 1], Qt::LeftButton, {}, path[i - 1]->actionGeometry(path[i]->menuAction()).center());
    if (!QTest::qWaitFor([&] { return path[i]->isVisible(); }, 3000)) return false;
  }
  QTest::mouseClick(path.last(), Qt::LeftButton, {}, path.last()->actionGeometry(action).center());
  return true;
}

bool trigger(Tmaster& m, const Opener& o) {
  switch (o.via) {
    case Via::Key:
      QTest::keyClick(m.mainlist, o.key[0].key(), o.key[0].keyboardModifiers());
      return true;
    case Via::Menu: {
      auto* a = m.findChild<QAction*>(QLatin1String(o.action));
      for (QAction* top : m.MainMenu->actions())
        if (top->menu())
          if (QList<QMenu*> path = menuPath(top->menu(), a); !path.isEmpty()) {
            QTest::mouseClick(m.MainMenu, Qt::LeftButton, {}, m.MainMenu->actionGeometry(top).center());
            return clickThrough(path, a);
          }
      return false;
    }
    case Via::Popup: {
      // The right button over the first track, as the window system reports it.
      auto* a = m.findChild<QAction*>(QLatin1String(o.action));
      QWidget* viewport = m.mainlist->viewport();
      const QPoint at = m.mainlist->visualRect(m.Playlist()->index(0, 0)).center();
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
      QApplication::sendEvent(viewport, &event);
      return clickThrough(menuPath(m.PopupMenu20001, a), a);
    }
    case Via::Button: {
      auto* b = m.findChild<QAbstractButton*>(QLatin1String(o.action));
      if (!b) return false;
      QTest::mouseClick(b, Qt::LeftButton);
      return true;
    }
    case Via::Shown:
      // Shown with the main window; the user clicks into it.
      (m.*o.shown)->show();
      return true;
  }
  return false;
}

// Gives the window the keyboard. A tool window the main window owns counts as active
// with it (QWidget::isActiveWindow), so the test waits for the window itself.
bool activate(QWidget* w) {
  w->activateWindow();
  return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 5000);
}

QSet<QWidget*> shownWindows() {
  QSet<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) out.insert(w);
  return out;
}

// Opens the window, runs `use` on it once it is active (from inside the command where the
// window is modal), then closes it unless `use` did. False when it never came up active
// or the main window could not be activated again.
bool withWindow(Tmaster& m, const Opener& o, const std::function<void(QWidget*)>& use) {
  const QSet<QWidget*> before = shownWindows();
  bool ran = false, active = false;
  QTimer watch;
  watch.setInterval(15);
  QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
    QWidget* found = nullptr;
    if (o.via == Via::Shown) found = m.*o.shown;
    else
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(o.className) && !before.contains(w) && w->windowType() != Qt::Popup) found = w;
    if (!found) return;
    watch.stop();
    QPointer<QWidget> window(found);
    active = window && (o.via == Via::Shown ? activate(window) : QTest::qWaitFor([&] { return !window || QApplication::activeWindow() == window; }, 5000)) && window;
    if (active) use(window);
    if (window && window->isVisible()) window->close();
    QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 5000);
    ran = true;
  });
  watch.start();
  if (!trigger(m, o)) return false;
  QTest::qWaitFor([&] { return ran; }, 20000);
  // The user goes back to the main window, if it is still there.
  if (m.isVisible() && !activate(&m)) return false;
  return ran && active;
}

// The windows quorvane opens from its main window, each the way a user opens it.
const QList<Opener>& windows() {
  static const QList<Opener> list = {
      {"Kestrava Equalizer", Via::Shown, {}, "", "QWidget", &Tmaster::EqToolbar},
      {"Palvex-Interface", Via::Shown, {}, "", "QWidget", &Tmaster::ToolWindow973},
      {"Global Layout Time", Via::Key, QKeySequence(Qt::Key_Insert), "", "QWidget"},
      {"Assign Playlist Data", Via::Menu, {}, "FavoritesAddFavorite1", "QWidget"},
      {"Kestrava- User Community", Via::Menu, {}, "HelpOnlineCommunity1", "TNetDialog"},
      {"About", Via::Menu, {}, "HelpAboutQV1", "Taboutx"},
      {"Print Playlist", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_P), "", "TIEPrint"},
      {"Create a CD Cover", Via::Button, {}, "FlatButton5", "TIEPrint"},
      {"File Properties", Via::Popup, {}, "FileProperties1", "TFilePropertiesDlg"},
      {"Digital Compile", Via::Popup, {}, "DigitalCompile1", "TMpegEdit"},
      {"MP3 ENV", Via::Key, QKeySequence(Qt::ALT | Qt::Key_M), "", "TMP3S"},
      {"ID3", Via::Key, QKeySequence(Qt::ALT | Qt::Key_I), "", "Tid3x"},
      {"MP3 to Wav", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_W), "", "Tmp3wav"},
      {"Equalizer Configurator", Via::Menu, {}, "DigitalOptionsEqualizerConfigurator1", "qv::TMMEqualizerDialog"},
      {"XTransfer Files", Via::Menu, {}, "DigitalOptionsXTransferFiles1", "Tfilexfer"},
      {"MP3 Explorer", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_E), "", "Texplorerx"},
  };
  return list;
}

const Opener* opener(const QString& label) {
  for (const Opener& o : windows())
    if (QLatin1String(o.label) == label) return &o;
  return nullptr;
}

// Types the path into the file dialog's name field, as pasted, and presses Enter.
void choose(QFileDialog& dialog, const QString& path) {
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(edit);
  edit->setFocus();
  edit->setText(path);
  QTest::keyClick(edit, Qt::Key_Return);
}

// The control the keys go to: the focus, else the active window itself.
QWidget* keyTarget() {
  if (QWidget* f = QApplication::focusWidget()) return f;
  return QApplication::activeWindow();
}

// Presses Tab until the control has the focus; false when the chain never reaches it.
bool tabTo(QWidget* control) {
  for (int i = 0; i < 200 && QApplication::focusWidget() != control; ++i) {
    if (!keyTarget()) return false;
    QTest::keyClick(keyTarget(), Qt::Key_Tab);
  }
  return QApplication::focusWidget() == control;
}

// Every window of the given class that shows, with the window it belongs to.
class ShowWatch : public QObject {
 public:
  explicit ShowWatch(const char* className) : className_(className) { qApp->installEventFilter(this); }
  ~ShowWatch() override { qApp->removeEventFilter(this); }
  QList<QPointer<QWidget>> owners;
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits(className_)) {
      ++shown;
      owners << static_cast<QWidget*>(watched)->parentWidget();
    }
    return false;
  }

 private:
  const char* className_;
};

}  // namespace

class MasterKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void escapeInAToolWindowLeavesTheProgramRunning_data();
  void escapeInAToolWindowLeavesTheProgramRunning();
  void tabChainOfEveryWindow_data();
  void tabChainOfEveryWindow();
  void tabReachesEveryButtonOfTheMainWindow();
  void controlsWithoutCaptionHaveNames();
  void aWindowOpenedAfterTheExplorerComesAboveIt();
  void keyboardComesBackAfterAFolderImport();
  void keyboardComesBackAfterReturnInTheFolderCompletion();
  void emptyRecentPlaylistsIsPassedOver();
  void keyboardComesBackWhenAMenuClosesOverNoActiveWindow();
  void assignGetsTheKeyboardBackFromItsFileDialog();
  void assignTabOrderFollowsTheScreen();
  void menuLettersActOnlyInTheMainWindow_data();
  void menuLettersActOnlyInTheMainWindow();
  void f2EditsTheFolderRow();
  void f2TellsTheReaderWhereTheEditorIs();
  void escapeInAListOfTheMainWindowClosesTheListOnly();
  void settingsRowsAreReadByCaptionAndValue();
  void knobShowsItsFocus();
  void explorerViewIsSwitchedByKeys();
  void escapeOnTheMainWindowClosesTheProgram();
  void cleanupTestCase() { master_.reset(); }

 private:
  std::unique_ptr<Tmaster> master_;
  QStringList tracks_;
};

void MasterKeysTest::initTestCase() {
  Tmaster::SplashTime = 0;
  const QString music = qv::test::tempDir() + "music/";
  QDir().mkpath(music);
  const QString wav = qv::test::MakeWav(qv::test::tempDir() + "tone.wav", 44100, 2, 1.0);
  std::vector<TPlaylistItem> items;
  for (const char* name : {"Alpha", "Beta"}) {
    const QString mp3 = qv::test::MakeMp3(music + name + ".mp3", wav, {"-b", "64", "--id3v1-only", "--tt", name});
    QVERIFY2(!mp3.isEmpty(), "lame is needed");
    tracks_ << mp3;
    TPlaylistItem item;
    item.Text = QString::fromLatin1(name);
    item.ColumnText = {"0:01.000", "[notag]", mp3, "1000", QString::number(items.size()), ""};
    items.push_back(item);
  }
  qv::playlist::SaveItemsToFile(Tmaster::AutosaveFileName(), items);
  QFile marker(Tmaster::FirstRunFileName());
  QVERIFY(marker.open(QIODevice::WriteOnly));
  marker.close();
  master_ = std::make_unique<Tmaster>();
  master_->show();
  QVERIFY(QTest::qWaitForWindowActive(master_.get()));
  QVERIFY(QTest::qWaitFor([&] { return master_->EqToolbar->isVisible() && master_->ToolWindow973->isVisible(); }));
  QTest::qWait(100);  // the tool windows come up after the main window
  QVERIFY(activate(master_.get()));
  QCOMPARE(master_->Playlist()->Count(), 2);
}

void MasterKeysTest::escapeInAToolWindowLeavesTheProgramRunning_data() {
  QTest::addColumn<QString>("window");
  QTest::addColumn<bool>("closes");  // false: the window is meant to stay
  QTest::newRow("equalizer") << "Kestrava Equalizer" << true;
  QTest::newRow("meters") << "Palvex-Interface" << true;
  QTest::newRow("layout time") << "Global Layout Time" << true;
  QTest::newRow("assign") << "Assign Playlist Data" << true;
  QTest::newRow("community") << "Kestrava- User Community" << true;
}

void MasterKeysTest::escapeInAToolWindowLeavesTheProgramRunning() {
  QFETCH(QString, window);
  QFETCH(bool, closes);
  Tmaster& m = *master_;
  bool open = false;
  QVERIFY(withWindow(m, *opener(window), [&](QWidget* w) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
    QTest::qWait(50);
    open = w->isVisible();
  }));
  QVERIFY2(m.isVisible(), "Escape in a tool window closed the program");
  QCOMPARE(open, !closes);
  QCOMPARE(m.Playlist()->Count(), 2);
}

void MasterKeysTest::tabChainOfEveryWindow_data() {
  QTest::addColumn<QString>("window");
  for (const Opener& o : windows()) QTest::newRow(o.label) << QString::fromLatin1(o.label);
  QTest::newRow("main window") << QString();
  QTest::newRow("normalizer") << QStringLiteral("normalizer");
}

void MasterKeysTest::tabChainOfEveryWindow() {
  QFETCH(QString, window);
  Tmaster& m = *master_;
  QStringList faults;
  qv::test::TabWalk result;
  auto walk = [&](QWidget* w) {
    result = qv::test::walkTabChain(w);
    faults = result.faults;
    if (result.stops.size() < 2 && !w->findChildren<QAbstractButton*>().isEmpty())
      faults << "Tab reaches none of the window's buttons: " + result.names.join(" > ");
  };
  if (window.isEmpty()) {
    QVERIFY(activate(&m));
    m.mainlist->setFocus();
    walk(&m);
  } else if (window == "normalizer") {
    // The window a burn shows while it normalizes: nothing is ticked, so nothing runs.
    Tmp3towavx normalizer(&m);
    normalizer.show();
    QVERIFY(activate(&normalizer));
    walk(&normalizer);
    // The converter kept below the window stays in reach, after what the window shows.
    QVERIFY(result.reaches("btnConvert"));
    normalizer.close();
    QVERIFY(activate(&m));
  } else {
    m.mainlist->setCurrentIndex(m.Playlist()->index(0, 0));
    QVERIFY2(withWindow(m, *opener(window), walk), "the window did not come up active");
  }
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  QVERIFY(m.isVisible());
}

void MasterKeysTest::tabReachesEveryButtonOfTheMainWindow() {
  Tmaster& m = *master_;
  QVERIFY(activate(&m));
  m.mainlist->setFocus();
  // Tab passes a disabled button by (the ID3 button blinks while a tag is being read).
  const QList<QAbstractButton*> buttons = m.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
  QSet<QAbstractButton*> enabled;
  for (QAbstractButton* b : buttons)
    if (b->isEnabled()) enabled.insert(b);
  const qv::test::TabWalk walk = qv::test::walkTabChain(&m);
  QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join('\n')));
  QStringList missed;
  for (QAbstractButton* b : buttons)
    if (enabled.contains(b) && b->isEnabled() && qv::test::onScreen(b) && !walk.reaches(b->objectName()))
      missed << b->objectName();
  QVERIFY(enabled.size() > 30);
  QVERIFY2(missed.isEmpty(), qPrintable("never reached by Tab: " + missed.join(", ")));
  QVERIFY(walk.reaches("FlatButton4"));  // "Burn CD", in no menu
  QVERIFY(walk.reaches("mainlist"));
}

void MasterKeysTest::controlsWithoutCaptionHaveNames() {
  Tmaster& m = *master_;
  // What a screen reader says for a control: its accessible name.
  auto spoken = [](QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
  };
  QStringList unnamed;
  // A name says something in words: "<<" or "||" read aloud says nothing.
  auto check = [&](QWidget* w, const QString& where) {
    if (w && !spoken(w).contains(QRegularExpression("[A-Za-z]{2}"))) unnamed << where + ": " + w->objectName();
  };
  // The main window's buttons and time displays.
  for (QAbstractButton* b : m.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
    if (qv::test::onScreen(b)) check(b, "main window");
  for (const char* name : {"quorvanex", "Label7", "Label8"}) check(m.findChild<QWidget*>(name), "main window");
  // The meters' Store and Recall buttons, drawn from pictures.
  for (QWidget* b : m.ToolWindow973->findChildren<TImageButton*>()) check(b, "Palvex-Interface");
  QVERIFY(!m.ToolWindow973->findChildren<TImageButton*>().isEmpty());
  for (QAbstractButton* b : m.EqToolbar->findChildren<QAbstractButton*>()) check(b, "Kestrava Equalizer");
  // The explorer's search box and count box.
  QVERIFY(withWindow(m, *opener("MP3 Explorer"), [&](QWidget* w) {
    check(w->findChild<QComboBox*>("searchfield"), "explorer");
    check(w->findChild<QSpinBox*>("AHMSpinEdit1"), "explorer");
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (qv::test::onScreen(b)) check(b, "explorer");
  }));
  QVERIFY2(unnamed.isEmpty(), qPrintable("no accessible name: " + unnamed.join(", ")));
}

void MasterKeysTest::aWindowOpenedAfterTheExplorerComesAboveIt() {
  Tmaster& m = *master_;
  // "Explorer Interface" leaves the explorer up beside the main window.
  QTest::keyClick(m.mainlist, Qt::Key_E, Qt::ControlModifier);
  QPointer<QWidget> explorer;
  QVERIFY(QTest::qWaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->inherits("Texplorerx")) explorer = w;
    return !explorer.isNull();
  }));
  // It stays above the main window, but not above every later window of the program: a
  // window that stays on top of all covers those.
  QVERIFY(!explorer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QVERIFY(explorer->windowHandle() && explorer->windowHandle()->transientParent() == m.windowHandle());
  QVERIFY(activate(&m));
  bool above = false;
  QVERIFY(withWindow(m, *opener("Print Playlist"), [&](QWidget* w) {
    above = !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w->isActiveWindow();
  }));
  QVERIFY(above);
  QVERIFY(explorer->isVisible());
  explorer->close();
  QVERIFY(QTest::qWaitFor([&] { return !explorer->isVisible(); }));
  QVERIFY(activate(&m));
}

void MasterKeysTest::keyboardComesBackAfterAFolderImport() {
  Tmaster& m = *master_;
  const std::vector<TPlaylistItem> before = m.Playlist()->Items();
  const qint64 totalBefore = m.FTotalTimeMs;
  QVERIFY(activate(&m));
  m.mainlist->setFocus();
  ShowWatch progress("TProgressForm");
  // "MP3 Direct Folder": the folder is chosen in the folder dialog, then imported under
  // the "Importing...." window.
  const QString folder = QFileInfo(tracks_.first()).absolutePath();
  bool chosen = false;
  qv::test::whenModal<QFileDialog>([&](QFileDialog& d) {
    choose(d, folder);
    chosen = true;
  });
  QTest::keyClick(m.mainlist, Qt::Key_D, Qt::ControlModifier);
  QVERIFY(QTest::qWaitFor([&] { return chosen && m.Playlist()->Count() == 4; }));
  QVERIFY(progress.shown > 0);
  // It belongs to the window it was started from, so it stands above it.
  for (const QPointer<QWidget>& owner : progress.owners) QCOMPARE(owner.data(), static_cast<QWidget*>(&m));
  // The keyboard is back in the main window without a click: its keys work.
  QVERIFY2(QTest::qWaitFor([&] { return QApplication::activeWindow() == &m; }),
           qPrintable(QStringLiteral("active: %1").arg(QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle()
                                                                                      : QStringLiteral("none"))));
  bool opened = false;
  qv::test::whenModal<QFileDialog>([&](QFileDialog& d) {
    opened = d.windowTitle() == "Open Digital Playlist File";
    d.reject();
  });
  QTest::keyClick(keyTarget(), Qt::Key_F, Qt::ControlModifier);
  QVERIFY(QTest::qWaitFor([&] { return opened; }));
  QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &m; }));
  QVERIFY(m.isVisible() && m.isEnabled());
  // The list the other cases start from.
  m.Playlist()->SetItems(before);
  m.FTotalTimeMs = totalBefore;
}

// The same folder import, the path typed into the folder dialog and Return pressed while
// the path's completion list is open: the dialog goes with its list, and the main window
// has the keyboard again. Tab moves the focus, Alt+F opens "File", and the Escape that
// closes that menu closes nothing else.
void MasterKeysTest::keyboardComesBackAfterReturnInTheFolderCompletion() {
  Tmaster& m = *master_;
  const std::vector<TPlaylistItem> before = m.Playlist()->Items();
  const qint64 totalBefore = m.FTotalTimeMs;
  QVERIFY(activate(&m));
  m.mainlist->setFocus();
  const QString folder = QFileInfo(tracks_.first()).absolutePath();
  bool typed = false;
  // A popup still open once the dialog is hidden: the desktop moves the keyboard to the
  // main window then, and Qt, in the popup's keeping, passes the move over.
  bool popupOutlivedTheDialog = false;
  qv::test::whenModal<QFileDialog>([&](QFileDialog& d) {
    new qv::test::EventWatch(&d, QEvent::Hide, [&](QObject*) { popupOutlivedTheDialog = qv::test::shownPopup() != nullptr; });
    typed = qv::test::typePathWithCompletion(d, folder);
  });
  QTest::keyClick(m.mainlist, Qt::Key_D, Qt::ControlModifier);
  QVERIFY(QTest::qWaitFor([&] { return m.Playlist()->Count() == int(before.size()) + 2; }));
  QVERIFY2(typed, "the folder's completion list never opened");
  QVERIFY2(!popupOutlivedTheDialog, "the folder dialog went with its completion list still open");
  QVERIFY2(QTest::qWaitFor([] { return !qv::test::shownPopup(); }), "a popup is left standing");
  QVERIFY2(QTest::qWaitFor([&] { return QApplication::activeWindow() == &m; }),
           qPrintable(QStringLiteral("active: %1").arg(QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle()
                                                                                      : QStringLiteral("none"))));
  // Tab moves the focus within the main window.
  QWidget* focused = QApplication::focusWidget();
  QVERIFY(keyTarget());
  QTest::keyClick(keyTarget(), Qt::Key_Tab);
  QVERIFY2(QApplication::focusWidget() && QApplication::focusWidget() != focused &&
               QApplication::focusWidget()->window() == &m,
           "Tab moves no focus");
  // Alt+F opens the File menu; its Escape closes the menu alone.
  QTest::keyClick(keyTarget(), Qt::Key_F, Qt::AltModifier);
  QMenu* file = nullptr;
  QVERIFY(QTest::qWaitFor([&] { return (file = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
  QCOMPARE(file->objectName(), QStringLiteral("File1"));
  QTest::keyClick(file, Qt::Key_Escape);
  QVERIFY(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
  QTest::qWait(50);
  QVERIFY2(m.isVisible(), "the Escape that closed the menu closed the program");
  m.Playlist()->SetItems(before);
  m.FTotalTimeMs = totalBefore;
}

// With no playlist opened yet, "Recent Playlists" is passed over by the arrows: as a
// submenu it would open empty and take Up, Down and Return.
// While a menu is open Qt passes over the desktop's moves of the keyboard; when the moves
// left no window of the program active (the dialog it was over is gone), the window the
// menu belongs to has the keyboard once the menu closes, and its keys work.
void MasterKeysTest::keyboardComesBackWhenAMenuClosesOverNoActiveWindow() {
  Tmaster& m = *master_;
  QVERIFY(activate(&m));
  m.mainlist->setFocus();
  QTest::keyClick(m.mainlist, Qt::Key_F, Qt::AltModifier);
  QMenu* file = nullptr;
  QVERIFY(QTest::qWaitFor([&] { return (file = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
  QCoreApplication::processEvents();
  QApplication::setActiveWindow(nullptr);
  QTest::keyClick(file, Qt::Key_Escape);
  QVERIFY(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
  QVERIFY2(QTest::qWaitFor([&] { return QApplication::activeWindow() == &m; }), "no window has the keyboard after the menu");
  QVERIFY(m.isVisible());
}

void MasterKeysTest::emptyRecentPlaylistsIsPassedOver() {
  Tmaster& m = *master_;
  QVERIFY(m.RecentFiles().Entries().isEmpty());
  QVERIFY(activate(&m));
  m.mainlist->setFocus();
  QTest::keyClick(m.mainlist, Qt::Key_F, Qt::AltModifier);
  QMenu* file = nullptr;
  QVERIFY(QTest::qWaitFor([&] { return (file = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
  QMenu* recent = file->findChild<QMenu*>("mrulist");
  QVERIFY(recent);
  QStringList met;
  for (qsizetype i = 0; i < file->actions().size() + 2; ++i) {
    QTest::keyClick(file, Qt::Key_Down);
    if (file->activeAction()) met << file->activeAction()->text();
    QVERIFY2(file->activeAction() != recent->menuAction(), qPrintable("the arrows stop on an empty submenu: " + met.join(", ")));
  }
  QVERIFY(!recent->isVisible());
  QTest::keyClick(file, Qt::Key_Escape);
  QVERIFY(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
  QVERIFY(m.isVisible());
}

void MasterKeysTest::assignGetsTheKeyboardBackFromItsFileDialog() {
  Tmaster& m = *master_;
  const QString list = qv::test::tempDir() + "bank.ksv";
  qv::playlist::SaveItemsToFile(list, m.Playlist()->Items());
  bool assigned = false, activeAgain = false, closed = false;
  QVERIFY(withWindow(m, *opener("Assign Playlist Data"), [&](QWidget* assign) {
    QTest::mouseClick(assign->findChild<QPushButton*>("DFWImageButton19"), Qt::LeftButton);
    qv::test::whenModal<QFileDialog>([&](QFileDialog& d) { choose(d, list); });
    // "..." opens "Locate Favorites" modally; the click returns once a file is chosen.
    QTest::mouseClick(assign->findChild<QPushButton*>("AHMFileLookup2Button"), Qt::LeftButton);
    assigned = m.playlistx[0] == list;
    activeAgain = QTest::qWaitFor([&] { return QApplication::activeWindow() == assign; });
    // Escape goes to the window the user is looking at: Assign closes, the program stays.
    if (activeAgain) QTest::keyClick(keyTarget(), Qt::Key_Escape);
    closed = QTest::qWaitFor([&] { return !assign->isVisible(); });
  }));
  QVERIFY(assigned);
  QVERIFY2(activeAgain, "the main window, not Assign, has the keyboard after the file dialog");
  QVERIFY(closed);
  QVERIFY(m.isVisible() && m.isEnabled());
  QCOMPARE(m.Playlist()->Count(), 2);
}

void MasterKeysTest::assignTabOrderFollowsTheScreen() {
  Tmaster& m = *master_;
  // As on its first opening, the window has no control that had the keyboard.
  if (QWidget* had = m.ToolWindow972->focusWidget()) had->clearFocus();
  QStringList names;
  QVERIFY(withWindow(m, *opener("Assign Playlist Data"), [&](QWidget* w) { names = qv::test::walkTabChain(w).names; }));
  // The bank buttons stand above the path and its "...": row by row, left to right.
  const QStringList screen = {"DFWImageButton19", "DFWImageButton20", "DFWImageButton24", "DFWImageButton18",
                              "AHMFileLookup2", "AHMFileLookup2Button"};
  QCOMPARE(names, screen);
}

void MasterKeysTest::menuLettersActOnlyInTheMainWindow_data() {
  QTest::addColumn<QString>("window");
  QTest::newRow("equalizer") << "Kestrava Equalizer";
  QTest::newRow("meters") << "Palvex-Interface";
}

void MasterKeysTest::menuLettersActOnlyInTheMainWindow() {
  QFETCH(QString, window);
  Tmaster& m = *master_;
  QStringList letters;
  for (QAction* top : m.MainMenu->actions())
    if (top->menu() && !QKeySequence::mnemonic(top->text()).isEmpty()) letters << top->text();
  QVERIFY(letters.size() >= 5);
  // In the main window each letter opens its menu.
  QVERIFY(activate(&m));
  m.mainlist->setFocus();
  QTest::keyClick(m.mainlist, QKeySequence::mnemonic(letters.first())[0].key(), Qt::AltModifier);
  QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
  QApplication::activePopupWidget()->close();
  QVERIFY(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
  // In a tool window none of them opens anything of the main window.
  QStringList opened;
  QVERIFY(withWindow(m, *opener(window), [&](QWidget* w) {
    for (const QString& title : letters) {
      QTest::keyClick(keyTarget(), QKeySequence::mnemonic(title)[0].key(), Qt::AltModifier);
      QTest::qWait(20);
      if (QWidget* popup = QApplication::activePopupWidget()) {
        opened << title;
        popup->close();
      }
      if (m.MainMenu->activeAction()) opened << title;
      if (QApplication::activeWindow() != w) opened << title + " (the tool window lost the keyboard)";
    }
  }));
  QVERIFY2(opened.isEmpty(), qPrintable("Alt+letter in the tool window opened: " + opened.join(", ")));
  QVERIFY(m.isVisible());
}

// A screen reader hears of the focus when it moves: the keyboard stays in the grid while
// the arrows walk its rows (each row read by its caption and value), and F2 moves it into
// the row's editor, so the reader is told of the editor. The folder row's editor, open at
// all times, took the keyboard as soon as the arrows reached the row: F2 then moved
// nothing and the reader heard nothing of it.
void MasterKeysTest::f2TellsTheReaderWhereTheEditorIs() {
  Tmaster& m = *master_;
  QVERIFY(activate(&m));
  QVERIFY(tabTo(m.dxInspector1));
  QStringList faults;
  QTreeWidget* grid = m.dxInspector1;
  for (const char* caption : {"Pre-Gap Size", "Prop Style", "Primary Explorer Folder", "Scanned Bytes"}) {
    QTreeWidgetItem* row = grid->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0).value(0);
    QTreeWidgetItem* below = row ? grid->itemBelow(row) : nullptr;
    if (!below) {
      faults << QStringLiteral("no row ") + caption;
      continue;
    }
    // From the row below, Up as the user walks the grid.
    grid->setCurrentItem(below, 1);
    grid->scrollToItem(below);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Up);
    if (grid->currentItem() != row) faults << QStringLiteral("Up does not reach ") + caption;
    if (QApplication::focusWidget() != grid)
      faults << QStringLiteral("reaching %1 takes the keyboard out of the grid, to %2")
                    .arg(caption, QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == grid || !grid->viewport()->isAncestorOf(editor)) {
      faults << QStringLiteral("F2 on %1 does not move the keyboard into its editor").arg(caption);
    } else {
      QTest::keyClick(editor, Qt::Key_Escape);
    }
    QTRY_VERIFY(grid->hasFocus());
  }
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  QVERIFY(m.isVisible());
}

// The keyboard stands on a row's value: a screen reader reading only that cell heard
// "150" or "Simple", or nothing at all for an empty value. Every cell of every row is
// read by the row's caption and its value.
void MasterKeysTest::settingsRowsAreReadByCaptionAndValue() {
  Tmaster& m = *master_;
  QTreeWidget* grid = m.dxInspector1;
  grid->expandAll();
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(grid);
  QVERIFY(reader && reader->tableInterface());
  QAccessibleTableInterface* table = reader->tableInterface();
  QStringList faults;
  int row = 0, rows = 0;
  for (QTreeWidgetItem* item = grid->topLevelItem(0); item; item = grid->itemBelow(item), ++row) {
    ++rows;
    const QString caption = item->text(0), value = item->text(1);
    for (int column = 0; column < 2; ++column) {
      QAccessibleInterface* cell = table->cellAt(row, column);
      const QString name = cell ? cell->text(QAccessible::Name) : QString();
      if (item->isFirstColumnSpanned() && column == 1) continue;
      if (name.isEmpty() || !name.contains(caption) || !name.contains(value))
        faults << QStringLiteral("row %1 (\"%2\", \"%3\"), column %4, is read as \"%5\"").arg(row).arg(caption, value).arg(column).arg(name);
    }
  }
  QVERIFY(rows >= 60);
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  // A value changed later is read with it.
  QTreeWidgetItem* pregap = grid->findItems("Pre-Gap Size", Qt::MatchExactly | Qt::MatchRecursive, 0).value(0);
  QVERIFY(pregap);
  QVERIFY(m.dxInspector1Edited("proppregap", "200"));
  int at = 0;
  for (QTreeWidgetItem* item = grid->topLevelItem(0); item && item != pregap; item = grid->itemBelow(item)) ++at;
  QCOMPARE(table->cellAt(at, 1)->text(QAccessible::Name), QStringLiteral("Pre-Gap Size, 200"));
  QVERIFY(m.dxInspector1Edited("proppregap", "150"));
}

// A drop-down list of the main window closed by Escape: the list goes, the program stays.
// The main window's own Escape ("Close Quorvane") once acted on the same key.
void MasterKeysTest::escapeInAListOfTheMainWindowClosesTheListOnly() {
  Tmaster& m = *master_;
  QVERIFY(activate(&m));
  QVERIFY(tabTo(m.dxInspector1));
  QTreeWidgetItem* row = m.dxInspector1->findItems("Prop Style", Qt::MatchExactly | Qt::MatchRecursive, 0).value(0);
  QVERIFY(row);
  m.dxInspector1->setCurrentItem(row, 1);
  QTest::keyClick(m.dxInspector1, Qt::Key_F2);
  auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
  QVERIFY2(box, "F2 opens no drop-down list on the row");
  QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
  QWidget* list = nullptr;
  QVERIFY(QTest::qWaitFor([&] { return (list = QApplication::activePopupWidget()) != nullptr; }));
  // What the window system says of the shown list arrives before the user's next key.
  QCoreApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget() && QApplication::focusWidget()->window() == list ? QApplication::focusWidget() : list,
                  Qt::Key_Escape);
  QVERIFY(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
  QTest::qWait(50);
  QVERIFY2(m.isVisible(), "the Escape that closed the list closed the program");
  // The row's editor, then the grid, go with the next Escape; the program still stays.
  if (QApplication::focusWidget() == box) QTest::keyClick(box, Qt::Key_Escape);
  QTRY_VERIFY(m.dxInspector1->hasFocus());
  QVERIFY(m.isVisible());
  QCOMPARE(m.RowText("propstyle"), QStringLiteral("Simple"));
}

void MasterKeysTest::f2EditsTheFolderRow() {
  Tmaster& m = *master_;
  QVERIFY(activate(&m));
  QTreeWidgetItem* row = m.dxInspector1->findItems("Primary Explorer Folder", Qt::MatchExactly | Qt::MatchRecursive, 0).value(0);
  QVERIFY(row);
  // The user walks to the grid and down to the row (the arrow keys, here set at once).
  QVERIFY(tabTo(m.dxInspector1));
  m.dxInspector1->setCurrentItem(row, 0);
  m.dxInspector1->scrollToItem(row);
  QTest::keyClick(m.dxInspector1, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY2(editor && m.dxInspector1->isAncestorOf(editor), "F2 leaves the keyboard out of the row's editor");
  const QString folder = qv::test::tempDir() + "typed";
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, folder);
  QTest::keyClick(editor, Qt::Key_Return);
  QVERIFY(QTest::qWaitFor([&] { return m.RowText("propexplorerfolder") == folder; }));
  QCOMPARE(row->text(1), folder);
}

void MasterKeysTest::knobShowsItsFocus() {
  Tmaster& m = *master_;
  QVERIFY(activate(&m));
  auto* knob = m.findChild<TKnob*>("Knob1");
  QVERIFY(knob);
  m.mainlist->setFocus();
  const QImage without = knob->grab().toImage();
  QVERIFY(tabTo(knob));
  const QImage with = knob->grab().toImage();
  QVERIFY2(with != without, "the knob looks the same with the focus as without");
  QTest::keyClick(knob, Qt::Key_Tab);
  QVERIFY(QApplication::focusWidget() != knob);
  QCOMPARE(knob->grab().toImage(), without);
}

void MasterKeysTest::explorerViewIsSwitchedByKeys() {
  Tmaster& m = *master_;
  QStringList faults;
  QVERIFY(withWindow(m, *opener("MP3 Explorer"), [&](QWidget* w) {
    auto* explorer = qobject_cast<Texplorerx*>(w);
    if (!explorer) {
      faults << "not the explorer";
      return;
    }
    const qv::test::TabWalk walk = qv::test::walkTabChain(w);
    for (QToolButton* b : explorer->SpeedButton)
      if (!walk.reaches(b->objectName())) faults << b->toolTip() + " is not reached by Tab";
    // Space on "Show Small Icons", then Return on "Show Report" and on "Show List".
    struct Press {
      Texplorerx::TViewStyle view;
      Qt::Key key;
    };
    for (const Press& p : {Press{Texplorerx::vsSmallIcon, Qt::Key_Space}, Press{Texplorerx::vsReport, Qt::Key_Return},
                           Press{Texplorerx::vsList, Qt::Key_Return}}) {
      QToolButton* b = explorer->SpeedButton[size_t(p.view)];
      if (!tabTo(b)) {
        faults << b->toolTip() + " cannot be reached";
        continue;
      }
      QTest::keyClick(b, p.key);
      if (!QTest::qWaitFor([&] { return explorer->ViewStyle() == p.view; }))
        faults << QStringLiteral("%1 on %2 leaves the view").arg(QKeySequence(p.key).toString(), b->toolTip());
      int down = 0;
      for (QToolButton* other : explorer->SpeedButton) down += other->isChecked() ? 1 : 0;
      if (down != 1 || !b->isChecked()) faults << b->toolTip() + ": not the one button down";
    }
    explorer->SpeedButtonClick(Texplorerx::vsReport);
  }));
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void MasterKeysTest::escapeOnTheMainWindowClosesTheProgram() {
  Tmaster& m = *master_;
  QVERIFY(activate(&m));
  QTest::keyClick(m.mainlist, Qt::Key_Escape);
  QVERIFY(QTest::qWaitFor([&] { return !m.isVisible(); }));
}

QV_QTEST_MAIN(MasterKeysTest)
#include "master_keys_test.moc"
