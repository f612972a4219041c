#pragma once
// zendrel as a user meets it: its main window shown and active on the fixture disc, its
// menu items reached by clicks on the menu bar, and what must hold once a window it
// opened has closed.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "ripper/cdmain.h"
#include "tests/platform/cddb/cddb_test_server.h"
#include "tests/ripper/audio_disc.h"
#include "tests/ripper/ripper_window.h"

namespace qv::test {

inline std::unique_ptr<TCDMainForm> showActive(std::unique_ptr<TCDMainForm> form) {
  form->show();
  form->activateWindow();
  if (!QTest::qWaitForWindowActive(form.get())) QTest::qFail("the main window is active", __FILE__, __LINE__);
  return form;
}

// The main window shown and active, on a fresh fixture disc.
inline std::unique_ptr<TCDMainForm> shown(AudioDisc& disc, const QString& ini = QString()) {
  return showActive(openRipperWindow(disc, ini));
}

// The main window shown and active, on the disc already in its recorder.
inline std::unique_ptr<TCDMainForm> shownOnTheBus() { return showActive(openRipperWindowOnTheBus()); }

// A click on the menu in the menu bar, then on the item, as a user does.
inline void clickMenuItem(TCDMainForm& form, QAction* item) {
  QMenu* menu = nullptr;
  for (QAction* top : form.MainMenu->actions())
    if (top->menu() && top->menu()->actions().contains(item)) menu = top->menu();
  QVERIFY(menu);
  QVERIFY(item->isEnabled());
  QTest::mouseClick(form.MainMenu, Qt::LeftButton, {}, form.MainMenu->actionGeometry(menu->menuAction()).center());
  QTRY_VERIFY(menu->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// The lookups go to the test's server, with an e-mail address to give it.
inline void useServer(TCDMainForm& form, const CddbTestServer& server) {
  form.CDDBSettings.Server = server.address();
  form.CDDBSettings.Email = "ripper@example.org";
}

// After a window closed: the main window alive, shown, enabled, active, its disc as it was.
inline void mainWindowAsBefore(TCDMainForm& form) {
  QVERIFY(form.isVisible());
  QVERIFY(form.isEnabled());
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(form.mainlist->topLevelItemCount(), 3);
  QCOMPARE(form.mainlist->topLevelItem(0)->text(1), QStringLiteral("Track 1"));
}

}  // namespace qv::test
