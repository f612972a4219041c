#pragma once
// One window checked as the keyboard, a screen reader and voice control meet it, beside
// what accessibilityFaults already asks of each control:
// - every control the reader meets has a name, and where the control shows a caption of
//   its own (a button's text, the label tied to it) the name starts with that caption,
//   so that "press Vol" finds the button captioned "Vol";
// - no two controls of the window share a name, unless they are one command offered
//   twice (tool buttons of one action);
// - Escape pressed in the window closes that window and no other; a popup list of the
//   window closes on Escape and leaves the window open.
// Each fault comes back as one readable line:
//
//   const QStringList faults = qv::test::windowAuditFaults(window);
//   QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
//
// The naming checks work on any window, shown or not. The key checks need the window
// shown; they give it the keyboard first. A window that asks before it closes (a running
// job) is checked with EscapeCloses::No after the test scripted the question's answer.
#include <QStringList>

class QWidget;

namespace qv::test {

// The names the controls of `window` are read by. `oneCommand` names (by object name)
// controls that run one command, offered twice by the window, which may share a name.
QStringList namingFaults(const QWidget* window, const QStringList& oneCommand = {});

enum class EscapeCloses { Yes, No };

// Presses Escape in each popup list of `window` (each shown drop-down list), then in the
// window itself, where its keyboard focus is. Every other window of the program that was
// shown before must still be shown afterwards (the windows `window` owns may go with it);
// the window itself must be closed, or still open with EscapeCloses::No.
QStringList escapeFaults(QWidget* window, EscapeCloses closes = EscapeCloses::Yes);

// namingFaults and accessibilityFaults, then escapeFaults.
QStringList windowAuditFaults(QWidget* window, EscapeCloses closes = EscapeCloses::Yes,
                              const QStringList& oneCommand = {});

}  // namespace qv::test
