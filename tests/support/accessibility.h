#pragma once
// A window as a screen reader meets it, read through Qt's accessibility interfaces (the
// same ones the AT-SPI bridge serves). Every control a user can reach (shown in the
// window; the focus stops on it, it can be clicked, or it shows a figure such as a gauge
// or a slider) must have:
// - a name of its own: not empty, not merely its current value (a drop-down list's item,
//   an edit's text), not only signs ("...", "<<");
// - a name no other control of its kind in the window has, unless both are buttons that
//   show that very caption;
// - when it can be clicked (a Qt button, or any class announcing a click), the role of a
//   button and a press the reader can give it.
// Inner parts of compound controls that the reader never meets on their own are skipped.
// Each fault comes back as one readable line naming the control's object name and class:
//
//   const QStringList faults = qv::test::accessibilityFaults(window);
//   QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
//
// Works headless (offscreen), without an accessibility bus; the window need not be shown.
#include <QList>
#include <QStringList>

class QWidget;

namespace qv::test {

QStringList accessibilityFaults(const QWidget* window);

// A control as the checks name it in their faults: "objectName (ClassName)".
QString describeControl(const QWidget* control);

// The controls of `window` the reader meets, as accessibilityFaults picks them: shown in
// the window, and focusable, clickable or showing a figure; inner parts of compound
// controls and tab bars left out.
QList<QWidget*> controlsMet(const QWidget* window);

// Presses `control` as a screen reader does, by its press action; false when the reader
// is offered no press (then nothing happens).
bool pressAsReader(QWidget* control);

}  // namespace qv::test
