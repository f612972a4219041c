#pragma once
// A window's Tab chain, walked the way a keyboard user walks it: real Tab presses from
// the control that has the focus, until the focus comes back to a stop already seen.
// Windows here keep controls placed outside their visible area (lists and buttons the
// program uses as storage); the user can neither see nor use them, so the chain must
// offer every control on screen before it reaches one of those. Inside the window, every
// stop must show: the focus on a control that paints nothing (of no size, scrolled out of
// the view that holds it, or covered by an opaque control above it) is a stop the user
// cannot see.
//
//   const auto walk = qv::test::walkTabChain(window);
//   QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join('\n')));
//   QVERIFY(walk.reaches("FlatButton4"));
//
// The window must be shown and active (QTest::qWaitForWindowActive).
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace qv::test {

struct TabWalk {
  // Each control the focus stopped on, in order, the first being where the focus was
  // when the walk began. A compound control (spin box, combo box) is named by itself,
  // not by its inner editor.
  QList<QPointer<QWidget>> stops;
  // Object names of the stops, in the same order; "(unnamed) ClassName" where a control
  // has no name.
  QStringList names;
  // One readable line per fault: a control off screen that comes before one on screen
  // (seen round the cycle), a stop inside the window that shows nothing, or a control
  // that never lets Tab go.
  QStringList faults;

  bool reaches(const QString& objectName) const { return names.contains(objectName); }
};

// True when any part of the control lies within its window's visible area, after every
// parent's clipping; false for a control the window keeps outside what it shows.
bool onScreen(const QWidget* control);

// True when the control paints some pixel the user sees: its own part not clipped by its
// parents nor covered by an opaque control above it, or such a part of one of its
// children.
bool showsSomething(const QWidget* control);

// Presses Tab up to maxStops times (and a control that keeps Tab for a while, such as a
// table that moves between its cells, up to a thousand times more) and reports what the
// keyboard user met.
TabWalk walkTabChain(QWidget* window, int maxStops = 200);

}  // namespace qv::test
