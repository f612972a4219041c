// zendrel by keyboard and as a screen reader reads it, through its main window: the
// CDDB choosers take the row Return, Enter or Space is pressed on; a control switched off
// while a task runs hands the focus to a control on screen, never to the track rows and
// "copy" button the window keeps out of sight; and what the reader is told of each
// control matches what is shown.
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "app/widgets/imagebutton.h"
#include "ripper/cdconfig.h"
#include "ripper/cdcopy.h"
#include "ripper/cddbdlg.h"
#include "ripper/cddbpro.h"
#include "ripper/cddbsel.h"
#include "ripper/cdisrc.h"
#include "ripper/cdmain.h"
#include "ripper/cdrip.h"
#include "ripper/waveformatdlg.h"
#include "ripper/wavecopy.h"
#include "tests/platform/cddb/cddb_test_server.h"
#include "tests/ripper/zendrel_session.h"
#include "tests/support/qtest_main.h"
#include "tests/support/tabchain.h"
#include "tests/support/window_audit.h"

using qv::test::AudioDisc;
using qv::test::EscapeCloses;
using qv::test::CddbTestServer;
using qv::test::cddbScenario;
using qv::test::whenModal;

namespace {

const QByteArray kInexact =
    "211 Found inexact matches, list follows (until terminating `.')\r\n"
    "rock 1e025a03 Artist A / Album A\r\njazz 1e025a04 Artist B / Album B\r\nmisc 1e025a05 Artist C / Album C\r\n.\r\n";
const QByteArray kExact = "200 rock 1e025a03 Artist A / Album A\r\n";

QByteArray entry(const QByteArray& category, const QByteArray& discId) {
  return "210 " + category + " " + discId + " CD database entry follows (until terminating `.')\r\n" +
         "DTITLE=Someone / " + discId + "\r\nTTITLE0=One\r\nTTITLE1=Two\r\nTTITLE2=Three\r\n.\r\n";
}

QWidget* focused() { return QApplication::focusWidget(); }

// Presses `key` on the control that has the keyboard, as the user does.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : focused();
  QVERIFY(to);
  QTest::keyClick(to, Qt::Key(key), modifiers);
}

// A modal window a failed check leaves open is closed, so the test goes on to report.
struct LeftOpenCloses {
  QDialog& window;
  ~LeftOpenCloses() {
    if (window.isVisible()) window.reject();
  }
};

// The window takes the keyboard (the headless desktop may hand it to none as a window
// above it closes).
void activate(QWidget& window) {
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QTRY_VERIFY(QApplication::activeWindow() == &window);
}

// Tab until `control` has the focus.
void tabTo(QWidget* control) {
  for (int i = 0; i < 60 && focused() != control; ++i) press(Qt::Key_Tab);
  QCOMPARE(focused(), control);
}

// Opens the menu of the menu bar by its Alt key and triggers `item` by arrows and Return.
void keyMenuItem(TCDMainForm& form, int altKey, QAction* item) {
  press(altKey, Qt::AltModifier);
  QTRY_VERIFY(QApplication::activePopupWidget());
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QVERIFY(menu && menu->actions().contains(item));
  for (int i = 0; i < 10 && menu->activeAction() != item; ++i) press(Qt::Key_Down);
  QCOMPARE(menu->activeAction(), item);
  Q_UNUSED(form);
  press(Qt::Key_Return);
}

// Every interface below `iface` (its rows and cells too), with `iface` first.
void forEachInterface(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit,
                      int depth = 0) {
  if (!iface || depth > 8) return;
  visit(iface);
  for (int i = 0; i < iface->childCount(); ++i) forEachInterface(iface->child(i), visit, depth + 1);
}

QString describe(QAccessibleInterface* iface) {
  QObject* o = iface->object();
  return QStringLiteral("\"%1\" (role 0x%2, %3)")
      .arg(iface->text(QAccessible::Name))
      .arg(int(iface->role()), 0, 16)
      .arg(o ? o->objectName() + QLatin1Char(' ') + QLatin1String(o->metaObject()->className()) : QStringLiteral("an item"));
}

// What the reader is told is focused in the window: nothing but the control that has the
// keyboard, or a row of it.
QStringList focusedElsewhere(QWidget& window) {
  QAccessibleInterface* focus = QAccessible::queryAccessibleInterface(focused());
  QStringList faults;
  forEachInterface(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* iface) {
    if (!iface->state().focused) return;
    for (QAccessibleInterface* up = iface; up; up = up->parent())
      if (focus && up->object() == focus->object()) return;
    faults << describe(iface) + QStringLiteral(" is focused while the keyboard is on ") + describe(focus);
  });
  return faults;
}

// What the reader offers as a place for the focus without a name to call it by.
QStringList unnamedFocusable(QWidget& window) {
  QStringList faults;
  forEachInterface(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* iface) {
    // Rows and cells are named by their text; an item of an empty list has none to give.
    if (!iface->object() || !iface->state().focusable || iface->state().invisible) return;
    if (iface->text(QAccessible::Name).trimmed().isEmpty())
      faults << describe(iface) + QStringLiteral(" in \"") + window.windowTitle() + QStringLiteral("\" takes the focus but has no name");
  });
  return faults;
}

// A field the user reads but cannot change is read only, and not editable as well; one
// the user types in is editable only. A fault when the reader is told otherwise.
QString readOnlyFault(QLineEdit* field, bool readOnly) {
  const QAccessible::State state = QAccessible::queryAccessibleInterface(field)->state();
  if (bool(state.readOnly) == readOnly && bool(state.editable) == !readOnly) return {};
  return QStringLiteral("%1 is told as%2%3").arg(field->objectName(), state.readOnly ? " read only" : "",
                                                  state.editable ? " editable" : "");
}

// The chooser's column headers as the reader meets them: named by their captions, with no
// unnamed filler beside the rows.
void headersRead(TCDDBSelectDlg& chooser, const QStringList& captions) {
  QStringList headers, fillers;
  forEachInterface(QAccessible::queryAccessibleInterface(&chooser), [&](QAccessibleInterface* iface) {
    if (iface->role() == QAccessible::ColumnHeader) headers << iface->text(QAccessible::Name);
    if ((iface->role() == QAccessible::Client || iface->role() == QAccessible::Pane) && iface->object() != &chooser &&
        iface->text(QAccessible::Name).trimmed().isEmpty())
      fillers << describe(iface);
  });
  QCOMPARE(headers, captions);
  QVERIFY2(fillers.isEmpty(), qPrintable(fillers.join(QLatin1Char('\n'))));
}

// A fault when the focus in `form` lies elsewhere than on a control the user sees and can use.
QString focusOffScreen(TCDMainForm& form, const QString& when) {
  QWidget* f = form.focusWidget();
  if (f && qv::test::onScreen(f) && f->isEnabled()) return {};
  return when + QStringLiteral(": the focus is on ") + (f ? f->objectName() : QStringLiteral("nothing"));
}

}  // namespace

class ZendrelKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { qv::test::startWindowTest(); }
  void cleanup() { qv::test::endWindowTest(); }

  // "Inexact matches found" and "Available CDDB sites" by keyboard: Down to the second
  // row, then Return, Enter or Space takes it as a click does: the lookup reads the match
  // chosen, and the site chosen is the server the next lookup asks. The reader meets each
  // chooser's columns by their captions.
  void theChoosersTakeTheRowTheKeysPick() {
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      const QString keyName = QKeySequence(key).toString();
      AudioDisc disc;
      auto form = qv::test::shown(disc);
      // Inexact matches: the second is read.
      {
        CddbTestServer server(cddbScenario({{"cddb query ", kInexact}, {"cddb read ", entry("jazz", "1e025a04")}}));
        qv::test::useServer(*form, server);
        bool chosen = false;
        whenModal<TCDDBSelectDlg>([&](TCDDBSelectDlg& chooser) {
          const LeftOpenCloses closer{chooser};
          activate(chooser);
          QCOMPARE(chooser.windowTitle(), QStringLiteral("Inexact matches found"));
          headersRead(chooser, {"Artist", "Album"});
          QVERIFY(focused() && chooser.isAncestorOf(focused()));
          press(Qt::Key_Down);
          press(key);
          chosen = !chooser.isVisible();
        });
        qv::test::clickMenuItem(*form, form->GetFromCDDB1);
        QTRY_VERIFY(!CDDBProgress);
        QVERIFY2(chosen, qPrintable(keyName));
        QVERIFY2(server.commands().contains("cddb read jazz 1e025a04"), qPrintable(keyName + ": " + server.commands().join(" | ")));
        QCOMPARE(form->mainlist->topLevelItem(1)->text(1), QStringLiteral("Two"));
        form->CDDB.Clear();
        form->DisplayTOC(false);
        qv::test::mainWindowAsBefore(*form);
      }
      // Sites: the second site becomes the server, and the next lookup reads its entry.
      {
        CddbTestServer chosenSite(cddbScenario({{"cddb query ", kExact}, {"cddb read ", entry("rock", "1e025a03")}}));
        CddbTestServer siteList(cddbScenario(
            {{"sites", "210 OK, site information follows (until terminating `.')\r\n"
                       "far.example.org cddbp 8880 - N000.00 W000.00 Far away\r\n"
                       "127.0.0.1 cddbp " + QByteArray::number(chosenSite.port()) + " - N000.00 W000.00 Right here\r\n.\r\n"}}));
        qv::test::useServer(*form, siteList);
        form->CDDB.Sites.clear();
        bool settingsSeen = false, chosen = false;
        whenModal<TCDDBDlg>([&](TCDDBDlg& dlg) {
          settingsSeen = true;
          const LeftOpenCloses closer{dlg};
          activate(dlg);
          whenModal<TCDDBSelectDlg>([&](TCDDBSelectDlg& chooser) {
            const LeftOpenCloses closer{chooser};
            activate(chooser);
            QCOMPARE(chooser.windowTitle(), QStringLiteral("Available CDDB sites"));
            headersRead(chooser, {"Internet Address", "Located at"});
            QVERIFY(focused() && chooser.isAncestorOf(focused()));
            press(Qt::Key_Down);
            press(key);
            chosen = !chooser.isVisible();
          });
          press(Qt::Key_G, Qt::AltModifier);  // "&Get List"
          QTRY_VERIFY(chosen);
          QCOMPARE(dlg.editServer->text(), chosenSite.address());
          QCOMPARE(dlg.editLocation->text(), QStringLiteral("Right here"));
          // Back to the e-mail field, where Return is OK's.
          activate(dlg);
          press(Qt::Key_Y, Qt::AltModifier);
          QCOMPARE(focused(), static_cast<QWidget*>(dlg.editEmail));
          press(Qt::Key_Return);
        });
        qv::test::clickMenuItem(*form, form->ConfigureCDDB1);
        QTRY_VERIFY(settingsSeen);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY2(chosen, qPrintable(keyName));
        QCOMPARE(form->CDDBSettings.Server, chosenSite.address());
        qv::test::clickMenuItem(*form, form->GetFromCDDB1);
        QTRY_VERIFY(!CDDBProgress);
        QVERIFY2(chosenSite.commands().contains("cddb read rock 1e025a03"),
                 qPrintable(keyName + ": " + chosenSite.commands().join(" | ")));
        form->CDDB.Clear();
        form->DisplayTOC(false);
        qv::test::mainWindowAsBefore(*form);
      }
    }
  }

  // A control the window switches off while a task runs, or while the disc plays, hands
  // the focus on to a control on screen that works: during the task and after it, the
  // focus is where the user sees it. Every case is run and reported before the test fails
  // on any.
  void aControlSwitchedOffHandsTheFocusToOneOnScreen() {
    enum Task { ReadIsrc, Lookup, Play, Stop, Rip };
    const struct {
      const char* what;
      const char* from;  // the control that has the focus
      Task task;
      const char* to;  // where the focus must be once the watcher has seen the drive; any control on screen when none
    } cases[] = {
        {"Read ISRC-Code from Eject", "btneject", ReadIsrc, nullptr},
        {"Read ISRC-Code from the drive list", "Devcombo", ReadIsrc, nullptr},
        {"Read ISRC-Code from Rip Track>>", "FlatButton1", ReadIsrc, nullptr},
        {"Get From CD DataBase from Eject", "btneject", Lookup, nullptr},
        {"Play pressed by Space", "btnplay", Play, "btnstop"},
        {"Stop pressed by Space", "btnstop", Stop, "btnplay"},
        {"Rip Track>> pressed by Space", "FlatButton1", Rip, "FlatButton1"},
    };
    QStringList faults;
    for (const auto& c : cases) {
      AudioDisc disc;
      auto form = qv::test::shown(disc);
      // The watcher has seen the drive: the play buttons are set.
      if (c.task == Stop) form->btnplayClick();
      if (c.task == Rip)
        QTest::mouseClick(form->mainlist->viewport(), Qt::LeftButton, {},
                          form->mainlist->visualItemRect(form->mainlist->topLevelItem(0)).center());
      form->Timer1Timer();
      QWidget* from = form->findChild<QWidget*>(QLatin1String(c.from));
      QVERIFY(from);
      tabTo(from);
      int samples = 0;
      auto during = [&] {
        ++samples;
        if (const QString fault = focusOffScreen(*form, QString::fromLatin1(c.what) + QStringLiteral(", during the task"));
            !fault.isEmpty() && !faults.contains(fault))
          faults << fault;
      };
      CddbTestServer server(cddbScenario({{"cddb query ", kExact}, {"cddb read ", entry("rock", "1e025a03")}}));
      const QString mp3 = qv::test::tempDir() + "focusrip.mp3";
      switch (c.task) {
        case Rip: {
          QFile::remove(mp3);
          form->ChooseMp3File = [&](const QString&) { return mp3; };
          const auto progress = form->CDRIP1->OnProgress;
          QWidget* during = nullptr;
          form->CDRIP1->OnProgress = [&](TCDRIP* rip, uint16_t percent) {
            progress(rip, percent);
            during = form->focusWidget();
          };
          press(Qt::Key_Space);
          QTRY_VERIFY(!form->CDRIP1->Ripping());
          form->CDRIP1->OnProgress = progress;
          QVERIFY(QFile::exists(mp3));
          // While it rips, its "&Cancel" has the focus.
          if (during != form->FlatButton2)
            faults << QStringLiteral("%1: during the rip the focus is on %2").arg(c.what, during ? during->objectName() : "nothing");
          if (form->focusWidget() != form->FlatButton1)
            faults << QStringLiteral("%1: after the rip the focus is on %2").arg(c.what, form->focusWidget()->objectName());
          break;
        }
        case ReadIsrc:
          form->OnIsrcRead = [&](TCDISRCDlg&, int) { during(); };
          keyMenuItem(*form, Qt::Key_A, form->ReadISRCCode1);
          QTRY_COMPARE(samples, 3);
          break;
        case Lookup: {
          qv::test::useServer(*form, server);
          const auto state = form->CDDB.OnState;
          form->CDDB.OnState = [&](const QString& text) {
            state(text);
            during();
          };
          keyMenuItem(*form, Qt::Key_C, form->GetFromCDDB1);
          QTRY_VERIFY(!CDDBProgress);
          QVERIFY(samples > 0);
          form->CDDB.OnState = state;
          QVERIFY(server.commands().contains("cddb read rock 1e025a03"));
          form->CDDB.Clear();
          form->DisplayTOC(false);
          break;
        }
        case Play:
        case Stop:
          press(Qt::Key_Space);
          QCOMPARE(form->CDReader->PlayStatus(), c.task == Play ? qv::cd::cdPlaying : qv::cd::cdStopped);
          form->Timer1Timer();
          QVERIFY(!from->isEnabled());
          during();
          if (c.to && form->focusWidget() != form->findChild<QWidget*>(QLatin1String(c.to)))
            faults << QStringLiteral("%1: the focus is on %2, not %3").arg(c.what, form->focusWidget()->objectName(), c.to);
          break;
      }
      qv::test::mainWindowAsBefore(*form);
      QVERIFY2(focused() && form->isAncestorOf(focused()), c.what);
      faults << focusOffScreen(*form, QString::fromLatin1(c.what) + QStringLiteral(", after the task"));
      faults.removeAll(QString());
      form->CDReader->Stop();
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  // What the reader is told: the VBR quality slider by its caption, not its group's; the
  // fields that only show a value read only, not editable as well; nothing that takes the
  // focus without a name; and at start, focused is only the drive list the keyboard is
  // on, no hidden track row beside it.
  void theReaderIsToldWhatTheScreenShows() {
    AudioDisc disc = qv::test::makeAudioDisc();
    TCDMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(form.TrackListBox->count(), 3);
    QCOMPARE(focused(), static_cast<QWidget*>(form.Devcombo));
    QStringList faults = focusedElsewhere(form) + unnamedFocusable(form);
    // Once the user is on the hidden rows, the reader follows, and leaves them with the user.
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(form.TrackListBox);
    tabTo(form.TrackListBox);
    QVERIFY(rows->child(0)->state().focused);
    press(Qt::Key_Down);
    QVERIFY(rows->child(1)->state().focused);
    QVERIFY(!rows->child(0)->state().focused);
    tabTo(form.Devcombo);
    for (int row = 0; row < rows->childCount(); ++row)
      if (rows->child(row)->state().focused) faults << QStringLiteral("hidden row %1 stays focused").arg(row);

    const QString vbr = QAccessible::queryAccessibleInterface(form.trackbar1)->text(QAccessible::Name);
    if (!vbr.startsWith("VBR Quality")) faults << QStringLiteral("the VBR quality bar is named \"%1\"").arg(vbr);
    faults << readOnlyFault(form.edittitle, true);

    bool seen = false;
    whenModal<TConfigDlg>([&](TConfigDlg& dlg) {
      seen = true;
      const LeftOpenCloses closer{dlg};
      faults << readOnlyFault(dlg.edDeviceName, true) << unnamedFocusable(dlg);
      activate(dlg);
      press(Qt::Key_Escape);
    });
    qv::test::clickMenuItem(form, form.ConfigDrive);
    QTRY_VERIFY(seen);
    seen = false;
    whenModal<TCDDBDlg>([&](TCDDBDlg& dlg) {
      seen = true;
      const LeftOpenCloses closer{dlg};
      faults << readOnlyFault(dlg.editServer, true) << readOnlyFault(dlg.editLocation, true)
             << readOnlyFault(dlg.editEmail, false) << unnamedFocusable(dlg);
      activate(dlg);
      press(Qt::Key_Escape);
    });
    qv::test::clickMenuItem(form, form.ConfigureCDDB1);
    QTRY_VERIFY(seen);
    faults.removeAll(QString());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    qv::test::mainWindowAsBefore(form);
    QVERIFY(form.close());
  }
  // "CDDB Settings": Tab reaches the CDDB homepage link, and Return opens it.
  void theHomepageLinkOpensFromTheKeyboard() {
    AudioDisc disc;
    auto form = qv::test::shown(disc);
    form->CDDBSettings.Email = "ripper@example.org";
    QStringList opened;
    bool seen = false;
    whenModal<TCDDBDlg>([&](TCDDBDlg& dlg) {
      seen = true;
      const LeftOpenCloses closer{dlg};
      dlg.OpenAddress = [&](const QString& address) { opened << address; };
      activate(dlg);
      tabTo(dlg.lblAddress);
      press(Qt::Key_Return);
      QVERIFY(dlg.isVisible());
      press(Qt::Key_Escape);
    });
    qv::test::clickMenuItem(*form, form->ConfigureCDDB1);
    QTRY_VERIFY(seen);
    QCOMPARE(opened, QStringList{QString::fromLatin1(kCddbHomepage)});
    qv::test::mainWindowAsBefore(*form);
  }

  // Every window of zendrel, opened from its main window as the user opens it, audited as
  // the keyboard, a screen reader and voice control meet it: each control named, the name
  // starting with the caption it shows, no two commands sharing a name; Escape in each
  // list closes the list only, and Escape in the window closes that window and no other.
  // The main window stays (zendrel has no Escape of its own; a rip would end with it). A
  // window with a task running ends the task as its Cancel or Abort does: none of them
  // asks first. Qt's own file dialogs are checked for Escape only.
  void everyWindowPassesTheAudit() {
    AudioDisc disc;
    auto form = qv::test::shown(disc);
    QStringList faults, audited;
    const auto audit = [&](QWidget& window, const QString& name, EscapeCloses closes = EscapeCloses::Yes,
                           const QStringList& oneCommand = {}) {
      audited << name;
      for (const QString& fault : qv::test::windowAuditFaults(&window, closes, oneCommand))
        faults << name + QStringLiteral(": ") + fault;
    };
    const auto auditEscape = [&](QWidget& window, const QString& name) {
      audited << name;
      for (const QString& fault : qv::test::escapeFaults(&window)) faults << name + QStringLiteral(": ") + fault;
    };

    audit(*form, QStringLiteral("main window"), EscapeCloses::No);
    qv::test::mainWindowAsBefore(*form);

    // The block count is typed in its field or stepped by the arrows beside it: one
    // setting, one name.
    whenModal<TConfigDlg>([&](TConfigDlg& dlg) {
      audit(dlg, QStringLiteral("Options"), EscapeCloses::Yes, {"edBlockCount", "spinBlockcount"});
    });
    qv::test::clickMenuItem(*form, form->ConfigDrive);
    qv::test::mainWindowAsBefore(*form);
    whenModal<TWaveFormatDlg>([&](TWaveFormatDlg& dlg) { audit(dlg, QStringLiteral("Select Waveformat")); });
    qv::test::clickMenuItem(*form, form->SelectWaveformat1);
    qv::test::mainWindowAsBefore(*form);

    // "Read ISRC-Code": its window while it reads; Escape stops the reading as Cancel does.
    form->OnIsrcRead = [&](TCDISRCDlg& dlg, int track) {
      if (track == 0) audit(dlg, QStringLiteral("Read ISRC-Codes"));
    };
    qv::test::clickMenuItem(*form, form->ReadISRCCode1);
    QTRY_VERIFY(audited.contains(QStringLiteral("Read ISRC-Codes")));
    form->OnIsrcRead = nullptr;
    qv::test::mainWindowAsBefore(*form);

    // "CDDB Settings", the progress of "&Get List" (a server that never answers, so it
    // stays up until Escape aborts it), then the site chooser from a server that answers.
    {
      CddbTestServer silent(cddbScenario({{"sites", qv::test::CddbScenario::kSilent}}));
      qv::test::useServer(*form, silent);
      whenModal<TCDDBDlg>([&](TCDDBDlg& dlg) {
        // A check that fails here must not leave the window up over a menu click that
        // waits for it.
        const LeftOpenCloses closer{dlg};
        // The progress is a window modal to the whole program, up for as long as the
        // exchange runs: it is audited as soon as it is the one taking input, however
        // late a busy machine shows it.
        whenModal<TCDDBProgress>([&](TCDDBProgress& progress) { audit(progress, QStringLiteral("CDDB progress")); });
        // Alt+G reaches the window only once it has the keyboard: a busy machine may show
        // it before it takes it.
        activate(dlg);
        press(Qt::Key_G, Qt::AltModifier);
        // The audit presses every control of the progress window: slow on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(audited.contains(QStringLiteral("CDDB progress")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!CDDBProgress, 60000);
        audit(dlg, QStringLiteral("CDDB Settings"));
      });
      qv::test::clickMenuItem(*form, form->ConfigureCDDB1);
      QTRY_VERIFY(audited.contains(QStringLiteral("CDDB Settings")));
      qv::test::mainWindowAsBefore(*form);
    }
    {
      CddbTestServer sites(cddbScenario({{"sites", "210 OK, site information follows (until terminating `.')\r\n"
                                                   "near.example.org cddbp 888 - N000.00 W000.00 Around the corner\r\n.\r\n"}}));
      qv::test::useServer(*form, sites);
      form->CDDB.Sites.clear();
      whenModal<TCDDBDlg>([&](TCDDBDlg& dlg) {
        const LeftOpenCloses closer{dlg};
        whenModal<TCDDBSelectDlg>([&](TCDDBSelectDlg& chooser) { audit(chooser, QStringLiteral("Available CDDB sites")); });
        activate(dlg);
        press(Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(audited.contains(QStringLiteral("Available CDDB sites")));
        // Escape closed the chooser alone.
        QVERIFY(dlg.isVisible());
      });
      qv::test::clickMenuItem(*form, form->ConfigureCDDB1);
      QTRY_VERIFY(audited.contains(QStringLiteral("Available CDDB sites")));
      qv::test::mainWindowAsBefore(*form);
    }
    // "Inexact matches found" during a lookup.
    {
      CddbTestServer server(cddbScenario({{"cddb query ", kInexact}, {"cddb read ", entry("jazz", "1e025a04")}}));
      qv::test::useServer(*form, server);
      whenModal<TCDDBSelectDlg>([&](TCDDBSelectDlg& chooser) { audit(chooser, QStringLiteral("Inexact matches found")); });
      qv::test::clickMenuItem(*form, form->GetFromCDDB1);
      QTRY_VERIFY(audited.contains(QStringLiteral("Inexact matches found")));
      QTRY_VERIFY(!CDDBProgress);
      QVERIFY(!server.commands().contains("cddb read jazz 1e025a04"));
      qv::test::mainWindowAsBefore(*form);
    }

    // "&Copy Tracks": the save dialog, the copy window while it copies (Escape ends the
    // copy as Cancel does), then once it has copied.
    const QString dir = qv::test::tempDir() + "auditcopy/";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    whenModal<QFileDialog>([&](QFileDialog& dlg) { auditEscape(dlg, QStringLiteral("WAV save dialog")); });
    qv::test::clickMenuItem(*form, form->Copy);
    QTRY_VERIFY(audited.contains(QStringLiteral("WAV save dialog")));
    qv::test::mainWindowAsBefore(*form);
    for (int i = 0; i < form->TrackListBox->count(); ++i) form->TrackListBox->item(i)->setSelected(true);
    const std::function<void()> started = form->WaveCopy->OnStart;
    for (const bool running : {true, false}) {
      const QString name = running ? QStringLiteral("Copying Data, copying") : QStringLiteral("Copying Data, copied");
      form->ChooseWavFile = [&](const QString&) { return dir + (running ? "Running.wav" : "Done.wav"); };
      // The copy held on its first track while the window is audited: the chain's pump
      // stops after its first turn.
      form->WaveCopy->OnStart = [&, running] {
        started();
        if (!running) return;
        QTimer* pump = form->WaveCopy->findChild<QTimer*>();
        QObject::connect(pump, &QTimer::timeout, pump, [pump] { pump->stop(); }, Qt::SingleShotConnection);
      };
      if (running) qv::test::dialogs().expect("Copyprocess terminated by user!");
      whenModal<TCopyDlg>([&, running, name](TCopyDlg& copy) {
        if (running) QTRY_VERIFY(form->WaveCopy->Started());
        else QTRY_COMPARE_WITH_TIMEOUT(copy.btnAbort->text(), QStringLiteral("Close"), 20000);
        audit(copy, name);
      });
      qv::test::clickMenuItem(*form, form->Copy);
      QTRY_VERIFY(audited.contains(name));
      QTRY_VERIFY(!CopyDlg);
      qv::test::mainWindowAsBefore(*form);
    }
    form->WaveCopy->OnStart = started;
    // Escape ended the copy on its first track.
    QCOMPARE(QDir(dir).entryList({"Running0[23]*"}, QDir::Files), QStringList());

    // "Rip Track>>": its save dialog.
    form->ChooseMp3File = [](const QString& proposal) {
      return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save you new MP3 file-"), proposal,
                                          QStringLiteral("Mp3 Files (*.mp3)"));
    };
    whenModal<QFileDialog>([&](QFileDialog& dlg) { auditEscape(dlg, QStringLiteral("MP3 save dialog")); });
    QTest::mouseClick(form->mainlist->viewport(), Qt::LeftButton, {},
                      form->mainlist->visualItemRect(form->mainlist->topLevelItem(0)).center());
    QTest::mouseClick(form->FlatButton1, Qt::LeftButton);
    QTRY_VERIFY(audited.contains(QStringLiteral("MP3 save dialog")));
    QVERIFY(!form->CDRIP1->Ripping());
    qv::test::mainWindowAsBefore(*form);

    QCOMPARE(audited, QStringList({"main window", "Options", "Select Waveformat", "Read ISRC-Codes", "CDDB progress",
                                   "CDDB Settings", "Available CDDB sites", "Inexact matches found", "WAV save dialog",
                                   "Copying Data, copying", "Copying Data, copied", "MP3 save dialog"}));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }
};

QV_QTEST_MAIN(ZendrelKeysTest)
#include "zendrel_keys_test.moc"
