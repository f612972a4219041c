#pragma once
// A window as a screen reader meets it, read through Qt's accessibility interfaces (the
// same ones the AT-SPI bridge serves): every control a user can reach has a name of its
// own, no name is merely the control's current value, and everything that can be
// pressed is a button the reader can press. Each fault comes back as one readable line
// naming the control's object name and class:
//
//   const QStringList faults = qv::test::accessibilityFaults(window);
//   QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
//
// Works headless (offscreen), without an accessibility bus; the window need not be shown.
#include <QStringList>

class QWidget;

namespace qv::test {

QStringList accessibilityFaults(const QWidget* window);

}  // namespace qv::test
