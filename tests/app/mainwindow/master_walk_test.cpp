// The main window walked as a user walks it: shown and active, every command of its menus,
// its playlist's context menu, its shortcuts and its buttons reached by a real click or
// key, one row of the table below each. For a command that opens a window, the window is
// enabled and active, is used for its job where that is simple, and is closed every way it
// offers (title bar, Esc, Cancel, its own end buttons), opening it anew for each, and every
// control in it is read by a screen reader by a name of its own; a box
// goes through the scripted Dialogs service and is answered each way it offers. After
// every command the main window is shown and enabled, nothing modal is left behind, and
// the playlist is the one the user left. At the end "Close Quorvane" saves that playlist.
//
// The table also guards itself: every button on the main window and every item of its
// menus must have a row, so a new command without one fails the walk.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QGuiApplication>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <optional>

#include "app/mainwindow/master.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/masterplayer.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mainwindow/recentfiles.h"
#include "app/media/audioinfo.h"
#include "app/media/playlistfile.h"
#include "app/mp3toolswin/id3master.h"
#include "app/mp3toolswin/mp32wav.h"
#include "app/tools/forms/filexfer.h"
#include "platform/paths/apppath.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/accessibility.h"
#include "tests/support/qtest_main.h"

namespace {

// ---- driving the program ----------------------------------------------------------------

// Spins the event loop until `done` holds; false after `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

// The menus of the bar that lead to `action`, outermost first; empty when none holds it.
QList<QMenu*> menuPath(QMenu* menu, QAction* action) {
  for (QAction* a : menu->actions()) {
    if (a == action) return {menu};
    if (a->menu()) {
      QList<QMenu*> inner = menuPath(a->menu(), action);
      if (!inner.isEmpty()) return QList<QMenu*>{menu} + inner;
    }
  }
  return {};
}

// Clicks the menu bar's title, then each submenu, then the item, as the mouse does.
bool clickMenuItem(QMenuBar* bar, QAction* action) {
  QList<QMenu*> path;
  for (QAction* top : bar->actions())
    if (top->menu() && !(path = menuPath(top->menu(), action)).isEmpty()) break;
  if (path.isEmpty()) return false;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path.first()->menuAction()).center());
  if (!waitFor([&] { return path.first()->isVisible(); }, 3000)) return false;
  for (qsizetype i = 1; i < path.size(); ++i) {
    QMenu* outer = path[i - 1];
    QTest::mouseClick(outer, Qt::LeftButton, {}, outer->actionGeometry(path[i]->menuAction()).center());
    if (!waitFor([&] { return path[i]->isVisible(); }, 3000)) return false;
  }
  QMenu* last = path.last();
  if (!action->isEnabled()) {
    // A disabled item takes no click: the menu closes as the user leaves it.
    for (QMenu* m : path) m->close();
    return true;
  }
  QTest::mouseClick(last, Qt::LeftButton, {}, last->actionGeometry(action).center());
  return true;
}

// Opens the playlist's context menu over `row` with the right button and clicks the item.
bool clickPopupItem(Tmaster& m, QAction* action, int row) {
  QWidget* viewport = m.mainlist->viewport();
  const QPoint at = row >= 0 ? m.mainlist->visualRect(m.Playlist()->index(row, 0)).center() : QPoint(10, viewport->height() - 10);
  QTest::mouseClick(viewport, Qt::RightButton, {}, at);
  if (!waitFor([&] { return m.PopupMenu20001->isVisible(); }, 500)) {
    // The window system turns the right click into this event.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
  }
  if (!waitFor([&] { return m.PopupMenu20001->isVisible(); }, 3000)) return false;
  QList<QMenu*> path = menuPath(m.PopupMenu20001, action);
  if (path.isEmpty()) return false;
  for (qsizetype i = 1; i < path.size(); ++i) {
    QTest::mouseClick(path[i - 1], Qt::LeftButton, {}, path[i - 1]->actionGeometry(path[i]->menuAction()).center());
    if (!waitFor([&] { return path[i]->isVisible(); }, 3000)) return false;
  }
  if (!action->isEnabled()) {
    for (QMenu* menu : path) menu->close();
    return true;
  }
  QTest::mouseClick(path.last(), Qt::LeftButton, {}, path.last()->actionGeometry(action).center());
  return true;
}

// The ways a window is closed.
enum class Way { TitleBar, Esc, Cancel, Own };

QString wayName(Way way, const char* own) {
  switch (way) {
    case Way::TitleBar: return QStringLiteral("title bar");
    case Way::Esc: return QStringLiteral("Esc");
    case Way::Cancel: return QStringLiteral("Cancel");
    case Way::Own: return QString::fromLatin1(own);
  }
  return {};
}

QAbstractButton* buttonCaptioned(QWidget* window, const QString& caption) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->isVisible() && b->text().remove('&').compare(caption, Qt::CaseInsensitive) == 0) return b;
  return nullptr;
}

// Closes the window the given way; false when the window does not offer it.
bool closeWindow(QWidget* w, Way way, const char* own) {
  switch (way) {
    case Way::TitleBar:
      // What the window manager's close button sends.
      if (!w->windowHandle()) return false;
      w->windowHandle()->close();
      return true;
    case Way::Esc:
      QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
      return true;
    case Way::Cancel:
      if (QAbstractButton* b = buttonCaptioned(w, QStringLiteral("Cancel"))) {
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
      return false;
    case Way::Own:
      // By its object name, or by its caption where it has none.
      if (auto* b = w->findChild<QAbstractButton*>(QLatin1String(own)); (b && b->isVisible()) ||
                                                                         (b = buttonCaptioned(w, QLatin1String(own)))) {
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
      return false;
  }
  return false;
}

// Types into a file dialog's name field and presses Enter, as a user chooses a file.
void chooseInFileDialog(QWidget* w, const QString& name) {
  auto* dialog = qobject_cast<QFileDialog*>(w);
  QVERIFY2(dialog, qPrintable(QStringLiteral("a file dialog, not %1").arg(w->metaObject()->className())));
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(edit);
  edit->setFocus();
  // The whole name at once, as pasted: typed letter by letter, the field's completion list
  // would take the Enter.
  edit->setText(name);
  QTest::keyClick(edit, Qt::Key_Return);
}

// ---- the table ----------------------------------------------------------------------------

enum class Via { Menu, Popup, Key, Button, ButtonMenu };

struct Walk;

// A window a command opens.
struct Window {
  const char* className;  // the window's class (or a class it derives from)
  QList<Way> ways;        // each way it is closed, in turn
  const char* own = nullptr;  // its own end button (Way::Own)
  // Its job, done on the first opening (which it may close itself: then `closes`).
  std::function<void(Walk&, QWidget*)> use;
  bool closes = false;
};

// A box a command shows, answered each way in turn.
struct Box {
  QString text;  // part of the text
  QList<qv::MsgResult> answers;
};

struct Row {
  const char* name;  // the action's or button's object name
  Via via;
  QKeySequence key{};  // Via::Key
  std::optional<Window> window{};
  std::optional<Box> box{};
  // What else the command does, checked after it (and its windows) ran.
  std::function<void(Walk&)> check{};
  // Left to another walk: why.
  const char* skipped = nullptr;
  // The playlist row selected first (-1: nothing selected).
  int select = 0;
};

struct Walk {
  Tmaster& m;
  QString music;      // the folder of the tracks
  QStringList tracks;  // their paths
  // The playlist the user should find after the current command: the paths, in order.
  QStringList expected;
  QStringList urls;
  QStringList started;
  QStringList failures;

  QStringList paths() const {
    QStringList out;
    for (const TPlaylistItem& item : m.Playlist()->Items()) out << item.Column(kColPath);
    return out;
  }
  void fail(const QString& what) { failures << what; }
};

QAction* findAction(Tmaster& m, const char* name) { return m.findChild<QAction*>(QLatin1String(name)); }

// Triggers the row's command once by its road.
bool trigger(Walk& w, const Row& row) {
  Tmaster& m = w.m;
  switch (row.via) {
    case Via::Menu: {
      QAction* a = findAction(m, row.name);
      return a && clickMenuItem(m.MainMenu, a);
    }
    case Via::Popup: {
      QAction* a = findAction(m, row.name);
      return a && clickPopupItem(m, a, row.select);
    }
    case Via::Key:
      QTest::keyClick(m.mainlist, row.key[0].key(), row.key[0].keyboardModifiers());
      return true;
    case Via::Button: {
      auto* b = m.findChild<QAbstractButton*>(QLatin1String(row.name));
      if (!b || !b->isVisible()) return false;
      QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
      return true;
    }
    case Via::ButtonMenu: {
      // "CD-R Time": its right-click menu holds the two disc sizes.
      QAction* a = findAction(m, row.name);
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), m.ExplorerButton1->mapToGlobal(QPoint(4, 4)));
      QApplication::sendEvent(m.ExplorerButton1, &event);
      if (!waitFor([&] { return m.cdtimes->isVisible(); }, 3000)) return false;
      QTest::mouseClick(m.cdtimes, Qt::LeftButton, {}, m.cdtimes->actionGeometry(a).center());
      return true;
    }
  }
  return false;
}

QWidget* visibleWindowOf(const char* className, const QSet<QWidget*>& before) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits(className) && !before.contains(w)) return w;
  return nullptr;
}

// Qt's own file and print dialogs are Qt's to name for a screen reader (a desktop with
// dialogs of its own shows those instead).
bool qtsOwnDialog(const QWidget* window) {
  for (const char* cls : {"QFileDialog", "QPrintDialog", "QPageSetupDialog"})
    if (window->inherits(cls)) return true;
  return false;
}

QSet<QWidget*> visibleWindows() {
  QSet<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) out.insert(w);
  return out;
}

void selectRow(Tmaster& m, int row) {
  if (row < 0 || row >= m.Playlist()->Count()) {
    m.mainlist->selectionModel()->clear();
    return;
  }
  // A click on the row, as the user selects it.
  QTest::mouseClick(m.mainlist->viewport(), Qt::LeftButton, {}, m.mainlist->visualRect(m.Playlist()->index(row, 0)).center());
}

// The main window as every command must leave it.
void checkMainWindow(Walk& w, const QString& label) {
  Tmaster& m = w.m;
  if (!waitFor([] { return !QApplication::activeModalWidget(); }, 3000))
    w.fail(label + ": a modal window is left: " + QApplication::activeModalWidget()->metaObject()->className());
  if (!m.isVisible() || !m.isEnabled()) w.fail(label + ": the main window is hidden or disabled");
  if (w.paths() != w.expected)
    w.fail(label + ": the playlist changed: " + w.paths().join(", ") + " instead of " + w.expected.join(", "));
}

// Runs one opening of the row's command and closes what it opened the given way.
void runOnce(Walk& w, const Row& row, std::optional<Way> way, std::optional<qv::MsgResult> answer, bool use) {
  Tmaster& m = w.m;
  const QString label = QStringLiteral("%1%2").arg(QLatin1String(row.name),
                                                   way ? " (" + wayName(*way, row.window->own) + ")" : QString());
  selectRow(m, row.select);
  if (row.box) qv::test::dialogs().expectContaining(row.box->text, answer.value_or(qv::MsgResult::OK));
  const QSet<QWidget*> before = visibleWindows();
  bool handled = !row.window;
  // The window may be modal: it is met from inside the command, on a timer.
  QTimer watch;
  if (row.window) {
    QTimer* watcher = &watch;
    watcher->setInterval(15);
    QObject::connect(watcher, &QTimer::timeout, watcher, [&w, &row, way, use, &handled, watcher, before, label] {
      QWidget* win = visibleWindowOf(row.window->className, before);
      if (!win) return;
      watcher->stop();
      QPointer<QWidget> guard(win);
      if (!waitFor([&] { return !guard || guard->isActiveWindow(); }, 5000)) w.fail(label + ": the window is not active");
      if (guard && !guard->isEnabled()) w.fail(label + ": the window is disabled");
      if (guard && !qtsOwnDialog(guard))
        for (const QString& fault : qv::test::accessibilityFaults(guard)) w.fail(label + ": " + fault);
      // Under a real display, QV_WALK_SHOTS names a folder for a picture of each window.
      if (const QString shots = qEnvironmentVariable("QV_WALK_SHOTS"); !shots.isEmpty() && guard) {
        QTest::qWait(150);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QDir(shots).filePath(QString(label).replace(QRegularExpression("[^A-Za-z0-9]+"), "_") + ".png"));
      }
      bool closed = false;
      if (use && row.window->use && guard) {
        row.window->use(w, guard);
        closed = row.window->closes;
      }
      if (!closed && guard && way && !closeWindow(guard, *way, row.window->own)) w.fail(label + ": no such way to close it");
      if (!waitFor([&] { return !guard || !guard->isVisible(); }, 8000)) {
        w.fail(label + ": the window stays open");
        // Ended here so the walk goes on.
        if (auto* dialog = qobject_cast<QDialog*>(guard.data())) dialog->reject();
        if (guard) guard->hide();
      }
      handled = true;
    });
    watcher->start();
  }
  if (!trigger(w, row)) w.fail(label + ": cannot reach the command");
  if (!waitFor([&] { return handled; }, 20000)) w.fail(label + ": no " + QLatin1String(row.window->className) + " opened");
  if (row.box && qv::test::dialogs().pending()) {
    w.fail(label + ": no box containing \"" + row.box->text + "\"");
    qv::test::dialogs().clear();
  }
  if (row.check) row.check(w);
  checkMainWindow(w, label);
  // The user goes back to the main window for the next command.
  m.activateWindow();
  if (!QTest::qWaitForWindowActive(&m)) w.fail(label + ": the main window cannot be activated again");
}

void runRow(Walk& w, const Row& row) {
  if (row.window) {
    bool first = true;
    for (Way way : row.window->ways) {
      runOnce(w, row, way, std::nullopt, first);
      first = false;
    }
    if (row.window->ways.isEmpty()) runOnce(w, row, std::nullopt, std::nullopt, true);
  } else if (row.box) {
    for (qv::MsgResult answer : row.box->answers) runOnce(w, row, std::nullopt, answer, false);
  } else {
    runOnce(w, row, std::nullopt, std::nullopt, false);
  }
}

// ---- what the commands are checked by -----------------------------------------------------

auto urlOpened(const QString& part) {
  return [part](Walk& w) {
    if (w.urls.isEmpty() || !w.urls.last().contains(part)) w.fail("no page " + part + " opened: " + w.urls.join(", "));
    w.urls.clear();
  };
}

auto ripperStarted() {
  return [](Walk& w) {
    if (w.started.size() != 1 || !w.started.first().endsWith("zendrel")) w.fail("zendrel not started: " + w.started.join(", "));
    w.started.clear();
  };
}

// Toggled twice, the window's visibility comes back as it was.
auto toggles(QWidget* Tmaster::*window) {
  return [window](Walk& w) {
    QWidget* tool = w.m.*window;
    if (!tool) return w.fail("no tool window");
    if (!tool->isVisible()) w.fail(tool->objectName() + " not shown again after the second toggle");
  };
}

}  // namespace

class MasterWalkTest : public QObject {
  Q_OBJECT
 public:
  // The walk is one long test: every command, opened and closed every way.
  MasterWalkTest() { qputenv("QTEST_FUNCTION_TIMEOUT", "1200000"); }

 private slots:
  void initTestCase() { Tmaster::SplashTime = 0; }

  void everyCommandOfTheMainWindow();
};

void MasterWalkTest::everyCommandOfTheMainWindow() {
  // Three short tracks with ID3v1 tags, a playlist of them as the last close left it, and
  // a later start (the first run is done).
  const QString music = qv::test::tempDir() + "music/";
  QDir().mkpath(music);
  const QString wav = qv::test::MakeWav(qv::test::tempDir() + "tone.wav", 44100, 2, 1.0);
  QStringList tracks;
  for (const char* name : {"Alpha", "Beta", "Gamma"}) {
    const QString mp3 = qv::test::MakeMp3(music + name + ".mp3", wav, {"-b", "64", "--id3v1-only", "--tt", name});
    QVERIFY2(!mp3.isEmpty(), "lame is needed");
    tracks << mp3;
  }
  std::vector<TPlaylistItem> items;
  for (int i = 0; i < tracks.size(); ++i) {
    TPlaylistItem item;
    item.Text = QStringLiteral("%1. %2").arg(i + 1).arg(QFileInfo(tracks[i]).completeBaseName());
    item.ColumnText = {"0:01.000", "[notag]", tracks[i], "1000", QString::number(i), ""};
    items.push_back(item);
  }
  qv::playlist::SaveItemsToFile(Tmaster::AutosaveFileName(), items);
  QFile marker(Tmaster::FirstRunFileName());
  QVERIFY(marker.open(QIODevice::WriteOnly));
  marker.close();
  // An M3U of the same tracks, and a folder to save into.
  const QString lists = qv::test::tempDir() + "lists/";
  QDir().mkpath(lists);
  {
    QFile m3u(lists + "mix.m3u");
    QVERIFY(m3u.open(QIODevice::WriteOnly));
    m3u.write("#EXTM3U\n");
    for (const QString& t : std::as_const(tracks)) m3u.write("#EXTINF:1," + QFileInfo(t).baseName().toUtf8() + "\n" + t.toUtf8() + "\n");
  }

  auto master = std::make_unique<Tmaster>();
  Tmaster& m = *master;
  Walk w{m, music, tracks, tracks, {}, {}, {}};
  m.Commands->OpenUrl = [&w](const QUrl& url) { w.urls << url.toString(); };
  m.Commands->StartProgram = [&w](const QString& program) {
    w.started << program;
    return true;
  };
  // No desktop sound settings here: the box that says so.
  m.Commands->SoundSettingsProgram = [] { return QStringList(); };
  m.show();
  QVERIFY(QTest::qWaitForWindowActive(&m));
  // The tool windows come up with it, beside it.
  QVERIFY(waitFor([&] { return m.EqToolbar->isVisible() && m.ToolWindow973->isVisible(); }));
  for (QWidget* tool : {m.EqToolbar, m.ToolWindow973}) {
    QVERIFY(m.screen()->availableGeometry().contains(tool->frameGeometry()));
    // Beside the main window where the screen has room for both.
    if (m.screen()->availableGeometry().width() >= m.frameGeometry().width() + tool->frameGeometry().width() + 12)
      QVERIFY2(!tool->frameGeometry().contains(m.frameGeometry().center()), qPrintable(tool->objectName()));
    QCOMPARE(tool->windowHandle()->transientParent(), m.windowHandle());
  }
  m.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&m));
  QCOMPARE(w.paths(), tracks);

  const QString saved = lists + "walk";  // typed without ".ksv"
  auto expectTracks = [](const QStringList& paths) { return [paths](Walk& w) { w.expected = paths; }; };
  using R = qv::MsgResult;
  const char* kBurnWalk = "burning and the engine's windows: master_road_test";
  const char* kExplorerWalk = "the MP3 explorer: master_road_test";

  const std::vector<Row> rows = {
      // ---- File -------------------------------------------------------------------------
      {"FileSaveall1", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_S),
       Window{"QFileDialog", {Way::Esc, Way::Cancel, Way::TitleBar}, nullptr,
              [saved](Walk&, QWidget* d) { chooseInFileDialog(d, saved); }, true},
       {}, [saved](Walk& w) {
         // The name typed without an extension is saved under the filter's.
         if (!QFile::exists(saved + ".ksv") || QFile::exists(saved)) w.fail("not saved as walk.ksv");
       }},
      {"ImgBtn5", Via::Button, {}, Window{"QFileDialog", {Way::Esc}, nullptr, {}}},
      {"FileSaveall1", Via::Menu, {}, Window{"QFileDialog", {Way::Cancel}, nullptr, {}}},
      {"FileOpenPlaylistFiles1", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_F),
       Window{"QFileDialog", {Way::Esc, Way::Cancel, Way::TitleBar}, nullptr,
              [saved](Walk&, QWidget* d) { chooseInFileDialog(d, saved + ".ksv"); }, true},
       {}, [saved](Walk& w) {
         if (w.m.RecentFiles().Entries().value(0) != saved + ".ksv") w.fail("the opened playlist is not the first recent one");
       }},
      // An M3U typed under the playlist filter is read as M3U and stays out of the recent list.
      {"FileOpenPlaylistFiles1", Via::Menu, {},
       Window{"QFileDialog", {Way::Esc}, nullptr, [lists](Walk&, QWidget* d) { chooseInFileDialog(d, lists + "mix.m3u"); }, true},
       {}, [](Walk& w) {
         if (w.m.RecentFiles().Entries().join('|').contains("mix.m3u")) w.fail("the M3U entered the recent list");
       }},
      {"FileMP3DirectFolder1", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_D),
       Window{"QFileDialog", {Way::Esc, Way::Cancel, Way::TitleBar}, nullptr,
              [music](Walk& w, QWidget* d) {
                w.expected = w.tracks + w.tracks;
                chooseInFileDialog(d, music);
              },
              true}},
      {"FileDeleteAllFiles1", Via::Key, QKeySequence(Qt::SHIFT | Qt::Key_Delete), {}, {}, expectTracks({})},
      // The recent playlist brings the saved list back.
      {"mrulist", Via::Menu, {}, {}, {}, [tracks](Walk& w) { w.expected = tracks; }},
      {"FileExplorerInterface2", Via::Key, {}, {}, {}, {}, kExplorerWalk},
      {"FileISO1", Via::Menu, {}, {}, {}, {}, kBurnWalk},
      {"FileBINCUE1", Via::Menu, {}, {}, {}, {}, kBurnWalk},
      {"FileCDExplorer1", Via::Menu, {}, {}, {}, {}, kBurnWalk},
      {"FilePrintPlaylist1", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_P),
       Window{"TIEPrint", {Way::Esc, Way::TitleBar, Way::Own}, "FlatButton2", {}}},
      {"FilePrintPlaylist1", Via::Menu, {}, Window{"TIEPrint", {Way::Own}, "FlatButton2", {}}},
      {"FilePrinterSetup1", Via::Menu, {}, Window{"QDialog", {Way::Esc, Way::Cancel, Way::TitleBar}, nullptr, {}}},
      {"FileMultimediaPropertiesSystemAudio1", Via::Menu, {}, {}, Box{"No sound settings program", {R::OK}}},
      {"FileMultimediaPropertiesCDAudio1", Via::Menu, {}, {}, Box{"No sound settings program", {R::OK}}},
      {"FileMultimediaPropertiesMIDI1", Via::Menu, {}, {}, Box{"No sound settings program", {R::OK}}},
      {"FileMultimediaPropertiesVideo1", Via::Menu, {}, {}, Box{"No sound settings program", {R::OK}}},
      {"selectedproperties", Via::Menu, {}, Window{"TFilePropertiesDlg", {Way::Esc, Way::TitleBar, Way::Own}, "Close", {}}},
      // ---- Digital Options ----------------------------------------------------------------
      {"DigitalOptionsDisplayDriveInformation1", Via::Menu, {}, {}, Box{"No CD drives are detected", {R::OK}}},
      {"DigitalOptionsDigitalCompile1", Via::Menu, {}, Window{"TMpegEdit", {Way::Esc, Way::TitleBar}, nullptr, {}}},
      {"DigitalOptionsMP3ENV1", Via::Key, QKeySequence(Qt::ALT | Qt::Key_M), Window{"TMP3S", {Way::TitleBar}, nullptr, {}}},
      {"DigitalOptionsMP3ENV1", Via::Menu, {}, Window{"TMP3S", {Way::Esc}, nullptr, {}}},
      {"DigitalOptionsID31", Via::Key, QKeySequence(Qt::ALT | Qt::Key_I),
       Window{"Tid3x", {Way::Own, Way::Esc, Way::TitleBar}, "FlatButton1",
              [](Walk& w, QWidget* win) {
                // Its job: a new title saved into the track's tag.
                auto* id3 = static_cast<Tid3x*>(win);
                id3->FlatEdit4->selectAll();
                QTest::keyClicks(id3->FlatEdit4, "Walked");
                QTest::mouseClick(id3->FlatButton2, Qt::LeftButton);
                TAudioInfo info;
                info.LoadFromFile(w.tracks[0]);
                if (!info.ID3v1.Exists || info.ID3v1.Title != "Walked") w.fail("the ID3 title was not saved");
              }}},
      {"DigitalOptionsID31", Via::Menu, {}, Window{"Tid3x", {Way::Own}, "FlatButton1", {}}},
      {"DigitalOptionsZendrelCDRipping1", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_X), {}, {}, ripperStarted()},
      {"DigitalOptionsZendrelCDRipping1", Via::Menu, {}, {}, {}, ripperStarted()},
      {"DigitalOptionsMP3toWav1", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_W),
       Window{"Tmp3wav", {Way::Esc, Way::TitleBar}, nullptr, {}}},
      {"DigitalOptionsMP3toWav1", Via::Menu, {}, Window{"Tmp3wav", {Way::Esc}, nullptr, {}}},
      {"DigitalOptionsEqualizerConfigurator1", Via::Menu, {}, Window{"qv::TMMEqualizerDialog", {Way::Esc, Way::TitleBar, Way::Own}, "CloseButton", {}}},
      {"DigitalOptionsXTransferFiles1", Via::Menu, {},
       Window{"Tfilexfer", {Way::Esc, Way::Cancel, Way::TitleBar}, nullptr,
              [](Walk& w, QWidget* d) {
                // The playlist's files copied to a folder: the window closes itself when done.
                auto* xfer = qobject_cast<Tfilexfer*>(d);
                const QString to = qv::test::tempDir() + "copied/";
                QDir().mkpath(to);
                xfer->FlatComboBox1->setCurrentText(QStringLiteral("Copy Files"));
                xfer->ChooseFolder = [to] { return to; };
                QTest::mouseClick(xfer->KamButton1, Qt::LeftButton);
                QTest::mouseClick(xfer->KamButton2, Qt::LeftButton);
                if (!QTest::qWaitFor([xfer] { return !xfer->Transferring(); }, 60000)) w.fail("the transfer never ended");
                const QStringList copied = QDir(to).entryList(QDir::Files);
                for (const TPlaylistItem& item : w.m.Playlist()->Items())
                  if (!copied.contains(QFileInfo(item.Column(kColPath)).fileName()))
                    w.fail("not transferred: " + item.Column(kColPath));
              },
              true}},
      {"DigitalOptionsGlobalLayoutTime1", Via::Key, QKeySequence(Qt::Key_Insert),
       Window{"QWidget", {Way::TitleBar}, nullptr, {}}},
      {"DigitalOptionsGlobalLayoutTime1", Via::Menu, {}, Window{"QWidget", {Way::TitleBar}, nullptr, {}}},
      {"DigitalOptionsResetProgram1", Via::Menu, {}, {}, Box{"reset your current program settings", {R::No, R::Cancel}}},
      // ---- View ---------------------------------------------------------------------------
      {"View16BandEqualizer1", Via::Key, QKeySequence(Qt::Key_F5), {}, {}, {}},
      {"View16BandEqualizer1", Via::Key, QKeySequence(Qt::Key_F5), {}, {}, toggles(&Tmaster::EqToolbar)},
      {"View16BandEqualizer1", Via::Menu, {}, {}, {}, {}},
      {"View16BandEqualizer1", Via::Menu, {}, {}, {}, toggles(&Tmaster::EqToolbar)},
      {"ViewDigitalMP3TimeMeters1", Via::Key, QKeySequence(Qt::Key_F6), {}, {}, {}},
      {"ViewDigitalMP3TimeMeters1", Via::Key, QKeySequence(Qt::Key_F6), {}, {}, toggles(&Tmaster::ToolWindow973)},
      {"ViewDigitalMP3TimeMeters1", Via::Menu, {}, {}, {}, {}},
      {"ViewDigitalMP3TimeMeters1", Via::Menu, {}, {}, {}, toggles(&Tmaster::ToolWindow973)},
      {"ViewLayoutArtist1", Via::Key, QKeySequence(Qt::Key_F4)},
      {"ViewLayoutArtist1", Via::Menu},
      {"ViewLayoutTrackTime1", Via::Key, QKeySequence(Qt::Key_F3)},
      {"ViewLayoutTrackTime1", Via::Menu},
      {"ViewSelectedFileProperties1", Via::Menu, {}, Window{"TFilePropertiesDlg", {Way::Esc}, nullptr, {}}},
      // ---- Favorites ----------------------------------------------------------------------
      {"FavoritesAddFavorite1", Via::Menu, {},
       Window{"QWidget", {Way::TitleBar}, nullptr,
              [saved](Walk& w, QWidget* win) {
                // Bank 1 takes the saved playlist through the "Locate Favorites" dialog.
                QTest::mouseClick(win->findChild<QPushButton*>("DFWImageButton19"), Qt::LeftButton);
                QTimer chooser;
                chooser.setInterval(15);
                QObject::connect(&chooser, &QTimer::timeout, &chooser, [&chooser, saved] {
                  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                  if (!dialog || !dialog->isVisible()) return;
                  chooser.stop();
                  chooseInFileDialog(dialog, saved + ".ksv");
                });
                chooser.start();
                QTest::mouseClick(win->findChild<QPushButton*>("AHMFileLookup2Button"), Qt::LeftButton);
                if (w.m.playlistx[0] != saved + ".ksv") w.fail("bank 1 was not assigned");
              }}},
      {"FavoritesBank11", Via::Key, QKeySequence(Qt::ALT | Qt::Key_Z)},
      {"FavoritesBank11", Via::Menu},
      {"FavoritesBank21", Via::Key, QKeySequence(Qt::ALT | Qt::Key_X)},
      {"FavoritesBank21", Via::Menu},
      {"FavoritesBank31", Via::Key, QKeySequence(Qt::ALT | Qt::Key_C)},
      {"FavoritesBank31", Via::Menu},
      {"FavoritesBank42", Via::Key, QKeySequence(Qt::ALT | Qt::Key_V)},
      {"FavoritesBank42", Via::Menu},
      // ---- Napster (no shared folders here: the items are disabled) ----------------------
      {"Napster2", Via::Key, QKeySequence(Qt::Key_F9)},
      {"Napster2", Via::Menu},
      {"Napster3", Via::Key, QKeySequence(Qt::Key_F10)},
      {"Napster3", Via::Menu},
      {"Napster4", Via::Key, QKeySequence(Qt::Key_F11)},
      {"Napster4", Via::Menu},
      {"Napster5", Via::Key, QKeySequence(Qt::Key_F12)},
      {"Napster5", Via::Menu},
      // ---- Export KSV ---------------------------------------------------------------------
      {"ExportKSVXML1", Via::Key, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X),
       Window{"QFileDialog", {Way::Esc, Way::Cancel, Way::TitleBar}, nullptr,
              [lists](Walk&, QWidget* d) { chooseInFileDialog(d, lists + "walk-export"); }, true},
       {}, [lists](Walk& w) {
         if (QFileInfo(lists + "walk-export.xml").size() == 0) w.fail("no XML export written under walk-export.xml");
       }},
      {"ExportKSVXML1", Via::Menu, {}, Window{"QFileDialog", {Way::Esc}, nullptr, {}}},
      {"ExportKSVExcel1", Via::Key, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E),
       Window{"QFileDialog", {Way::Esc, Way::Cancel, Way::TitleBar}, nullptr,
              [lists](Walk&, QWidget* d) { chooseInFileDialog(d, lists + "walk-export"); }, true},
       {}, [lists](Walk& w) {
         if (QFileInfo(lists + "walk-export.xls").size() == 0) w.fail("no Excel export written under walk-export.xls");
       }},
      {"ExportKSVExcel1", Via::Menu, {}, Window{"QFileDialog", {Way::Esc}, nullptr, {}}},
      {"ExportKSVWordDocument2", Via::Key, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W),
       Window{"QFileDialog", {Way::Esc, Way::Cancel, Way::TitleBar}, nullptr,
              [lists](Walk&, QWidget* d) { chooseInFileDialog(d, lists + "walk-export"); }, true},
       {}, [lists](Walk& w) {
         if (QFileInfo(lists + "walk-export.doc").size() == 0) w.fail("no Word export written under walk-export.doc");
       }},
      {"ExportKSVWordDocument2", Via::Menu, {}, Window{"QFileDialog", {Way::Esc}, nullptr, {}}},
      {"ExportKSVExporttoHTML1", Via::Menu, {}, {}, {}, urlOpened("outputx.htm")},
      // ---- Featured Artist and Help -------------------------------------------------------
      {"FeaturedArtistFeaturedMusician1", Via::Menu, {}, {}, {}, urlOpened("harrowin-music")},
      {"FeaturedArtist1", Via::Menu, {}, {}, {}, urlOpened("mp3-stage")},
      {"HelpOnlineAccess1", Via::Key, QKeySequence(Qt::CTRL | Qt::Key_H), {}, {}, urlOpened("/qvhelp/")},
      {"HelpOnlineAccess1", Via::Menu, {}, {}, {}, urlOpened("/qvhelp/")},
      {"HelpKestravaontheWeb1", Via::Menu, {}, {}, {}, urlOpened("kestrava.example/")},
      {"HelpOnlineCommunity1", Via::Menu, {}, Window{"TNetDialog", {Way::TitleBar}, nullptr, {}}},
      {"HelpDiscussionGroups1", Via::Menu, {}, {}, {}, urlOpened("discussionboard.asp")},
      {"HelpAvailableUpgrades1", Via::Menu, {}, {}, {}, urlOpened("DownloadsX.html")},
      {"HelpAboutQV1", Via::Menu, {}, Window{"Taboutx", {Way::Own, Way::TitleBar}, "Button1", {}}},
      // ---- the playlist's context menu ----------------------------------------------------
      {"LoadMP3Files1", Via::Popup, {}, {}, {}, {}, kExplorerWalk},
      {"Favorites1", Via::Popup, {}, Window{"QWidget", {Way::TitleBar}, nullptr, {}}},
      {"EditID31", Via::Popup, {}, Window{"Tid3x", {Way::Own, Way::Esc, Way::TitleBar}, "FlatButton1", {}}},
      {"AssignPlaylist1", Via::Popup, {}, Window{"QWidget", {Way::TitleBar}, nullptr, {}}},
      {"MP3toWav1", Via::Popup, {}, Window{"Tmp3wav", {Way::Esc, Way::TitleBar}, nullptr, {}}},
      {"ScanDecodeFile1", Via::Popup, {}, Window{"TMP3S", {Way::Esc, Way::TitleBar}, nullptr, {}}},
      {"DigitalCompile1", Via::Popup, {}, Window{"TMpegEdit", {Way::Esc, Way::TitleBar}, nullptr, {}}},
      {"ViewArtist1", Via::Popup},
      {"ViewArtist1", Via::Popup},
      {"ViewTrackTime1", Via::Popup},
      {"ViewTrackTime1", Via::Popup},
      {"FileProperties1", Via::Popup, {}, Window{"TFilePropertiesDlg", {Way::Esc, Way::TitleBar, Way::Own}, "Close", {}}},
      {"NormalizeQueFile1", Via::Popup},
      {"NormalizeClearFile1", Via::Popup},
      {"NormalizeRefreshList1", Via::Popup},
      // ---- buttons ------------------------------------------------------------------------
      {"ImageButton4", Via::Button, {}, {}, {}, urlOpened("outputx.htm")},
      {"ImageButton2", Via::Button, {}, Window{"QFileDialog", {Way::Esc}, nullptr, {}}},
      {"ImageButton3", Via::Button, {}, Window{"QFileDialog", {Way::Cancel}, nullptr, {}}},
      {"ImageButton1", Via::Button, {}, Window{"QFileDialog", {Way::TitleBar}, nullptr, {}}},
      {"FlatButton5", Via::Button, {}, Window{"TIEPrint", {Way::Own}, "FlatButton2", {}}},
      {"DFWImageButton15", Via::Button, {}, Window{"TMP3S", {Way::Esc}, nullptr, {}}},
      {"FlatButton6", Via::Button, {}, {}, {}, ripperStarted()},
      {"ImageButton13xz", Via::Button, {}, {}, {}, ripperStarted()},
      {"FlatButton8", Via::Button, {}, {}, {}, urlOpened("DownloadsX.html")},
      {"DFWImageButton10", Via::Button, {}, Window{"QWidget", {Way::TitleBar}, nullptr, {}}},
      {"DFWImageButton1", Via::Button},
      {"DFWImageButton2", Via::Button},
      {"DFWImageButton3", Via::Button},
      {"DFWImageButton4", Via::Button},
      {"ExplorerButton1", Via::Button, {}, Window{"QWidget", {Way::TitleBar}, nullptr, {}}},
      {"N80MinutesCDR2", Via::ButtonMenu},
      {"N74MinutesCDR2", Via::ButtonMenu},
      // Up with the second track selected, then down with the first: the order comes back.
      {"DFWImageButton6", Via::Button, {}, {}, {}, [](Walk& w) { w.expected.swapItemsAt(0, 1); }, nullptr, 1},
      {"DFWImageButton9", Via::Button, {}, {}, {}, [](Walk& w) { w.expected.swapItemsAt(0, 1); }, nullptr, 0},
      {"ImgBtn1", Via::Button},
      {"ImgBtn3", Via::Button},
      {"ImageButton5", Via::Button},
      {"ImageButton5", Via::Button},
      {"DFWImageButton17", Via::Button},
      {"ImageButton8", Via::Button},
      {"ImageButton8", Via::Button, {}, {}, {}, toggles(&Tmaster::EqToolbar)},
      {"FlatButton9", Via::Button},
      {"DFWImageButton5", Via::Button},
      {"DFWImageButton5", Via::Button},
      {"DFWImageButton8", Via::Button},
      {"DFWImageButton8", Via::Button},
      {"DFWImageButton11", Via::Button, {}, {}, {}, [](Walk& w) {
         if (!w.m.FPlaying) w.fail("play did not start the track");
       }},
      {"DFWImageButton16", Via::Button},
      {"DFWImageButton16", Via::Button},
      {"DFWImageButton13", Via::Button},
      {"DFWImageButton12", Via::Button},
      {"DFWImageButton14", Via::Button, {}, {}, {}, [](Walk& w) {
         if (w.m.FPlaying) w.fail("stop did not stop the track");
       }},
      {"id3but", Via::Button},
      {"FlatButton4", Via::Button, {}, {}, {}, {}, kBurnWalk},
      {"DFWImageButton25", Via::Button, {}, {}, {}, {}, kBurnWalk},
      {"DFWImageButton21", Via::Button, {}, {}, {}, {}, kBurnWalk},
      {"ImgBtn2", Via::Button, {}, {}, {}, {}, kExplorerWalk},
      {"FlatButton3", Via::Button, {}, {}, {}, {}, kExplorerWalk},
      {"propexplorerfolderEditButton", Via::Button, {}, {}, {}, {}, "the settings grid's folder row: master_face_test"},
      // Destructive ones last: they change the list on purpose.
      {"DeleteSelectedFiles1", Via::Popup, {}, {}, {}, [](Walk& w) { w.expected.removeAt(0); }},
      {"AHMHotKeyHolder1GlobalKeys0", Via::Key, QKeySequence(Qt::Key_Delete), {}, {}, [](Walk& w) { w.expected.removeAt(0); }},
      {"ImgBtn4", Via::Button, {}, {}, {}, [](Walk& w) { w.expected.removeAt(0); }},
      {"Clearall2", Via::Popup, {}, {}, {}, expectTracks({})},
      {"FavoritesBank11", Via::Key, QKeySequence(Qt::ALT | Qt::Key_Z), {}, {}, [tracks](Walk& w) { w.expected = tracks; }},
  };

  // Every button and menu item of the main window has a row.
  QSet<QString> covered = {QStringLiteral("FileCloseQuorvane1")};  // the walk's end
  for (const Row& row : rows) covered.insert(QLatin1String(row.name));
  QStringList missing;
  for (QAbstractButton* b : m.findChildren<QAbstractButton*>())
    if (b->window() == &m && b->isVisible() && !b->objectName().isEmpty() && !covered.contains(b->objectName()) &&
        !b->objectName().startsWith("qt_"))
      missing << b->objectName();
  std::function<void(QMenu*)> collect = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      if (a->menu()) collect(a->menu());
      // The recent playlists have one row for all; "MP3 TrackINF" lists the playing track's
      // information, and two items are captions: none of them is a command.
      else if (!covered.contains(a->objectName()) && menu->objectName() != "mrulist" && menu->objectName() != "MP3TrackINF1" &&
               a->objectName() != "ExportKSVDigitalExportEngine1" && a->objectName() != "NapsterSharedFolders1")
        missing << (a->objectName().isEmpty() ? a->text() : a->objectName());
    }
  };
  for (QAction* top : m.MainMenu->actions())
    if (top->menu()) collect(top->menu());
  collect(m.PopupMenu20001);
  QVERIFY2(missing.isEmpty(), qPrintable("commands without a row: " + missing.join(", ")));

  for (const Row& row : rows) {
    if (row.skipped) {
      qInfo("skipped %s: %s", row.name, row.skipped);
      continue;
    }
    if (row.via == Via::Menu && QLatin1String(row.name) == QLatin1String("mrulist")) {
      // The first recent playlist, clicked in its menu.
      QMenu* recent = m.MainMenu->findChild<QMenu*>("mrulist");
      QVERIFY(recent && !recent->actions().isEmpty());
      Row entry = row;
      recent->actions().first()->setObjectName("mrulistEntry0");
      entry.name = "mrulistEntry0";
      runRow(w, entry);
      continue;
    }
    runRow(w, row);

  }
  QVERIFY2(w.failures.isEmpty(), qPrintable(w.failures.join('\n')));

  // An ID3 window stays above the main window but never above a modal window opened after
  // it: "MP3 to Wav" comes up active, in front, with the ID3 window still open.
  selectRow(m, 0);
  QTest::keyClick(m.mainlist, Qt::Key_I, Qt::AltModifier);
  QPointer<Tid3x> id3;
  QVERIFY(waitFor([&] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<Tid3x*>(t); e && e->isVisible()) id3 = e;
    return !id3.isNull();
  }));
  QVERIFY(!id3->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QCOMPARE(id3->parentWidget(), &m);
  QVERIFY(m.FStopRequested);
  bool converterActive = false, converterSeen = false;
  QTimer poll;
  poll.setInterval(15);
  QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
    auto* converter = qobject_cast<Tmp3wav*>(QApplication::activeModalWidget());
    if (!converter) return;
    poll.stop();
    converterSeen = true;
    converterActive = waitFor([&] { return converter->isActiveWindow(); }, 5000);
    converter->close();
  });
  poll.start();
  // The main window's keys act only while it has the keyboard: the user goes back to it.
  m.activateWindow();
  QVERIFY(waitFor([&] { return QApplication::activeWindow() == &m; }));
  QVERIFY(id3->isVisible());
  QTest::keyClick(m.mainlist, Qt::Key_W, Qt::ControlModifier);
  QVERIFY(waitFor([&] { return converterSeen; }));
  QVERIFY(converterActive);
  id3->close();
  QVERIFY(waitFor([&] { return id3.isNull(); }));
  QVERIFY(!m.FStopRequested);
  m.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&m));

  // "Close Quorvane" (Esc) ends the program with the user's playlist saved.
  const QStringList left = w.paths();
  QVERIFY(!left.isEmpty());
  QTest::keyClick(m.mainlist, Qt::Key_Escape);
  QVERIFY(waitFor([&] { return !m.isVisible(); }));
  const std::vector<TPlaylistItem> autosaved = qv::playlist::LoadItemsFromFile(Tmaster::AutosaveFileName());
  QStringList autosavedPaths;
  for (const TPlaylistItem& item : autosaved) autosavedPaths << item.Column(kColPath);
  QCOMPARE(autosavedPaths, left);
  QVERIFY(qv::test::dialogs().shown().size() > 0);
}

QV_QTEST_MAIN(MasterWalkTest)
#include "master_walk_test.moc"
