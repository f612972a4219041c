#pragma once
// The face of a window, checked the way a user would see it: no visible control hides a
// sibling, every control lies inside its parent, every caption fits the room its
// control gives it, by the style's own metrics, and no two captions on a line run
// together. Item views are read cell by cell: each text fits its cell or its tip gives
// the whole text, each editable row is tall enough for its editor, and the columns fit
// the view. Each fault comes back as one readable
// line, so a test prints exactly what is wrong:
//
//   QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
//
// The window must be shown (a hidden window has no settled geometry).
#include <QString>
#include <QStringList>

class QWidget;

namespace qv::test {

struct LayoutAllowances {
  // Object names of controls that are meant to reach past their parent's edge (a
  // picture that scrolls, a ruler that bleeds).
  QStringList mayLeaveParent;
  // Object names of controls that are meant to lie over a sibling (a caption painted on
  // a picture). Either control of a pair being named allows the pair.
  QStringList mayOverlap;
  // Object names of labels that show markup of the program's own (a link).
  QStringList mayShowMarkup;
  // Object names of item views whose columns are meant to be wider than the view (the
  // user scrolls sideways through data that has no narrower form).
  QStringList mayScrollSideways;
};

QStringList layoutFaults(const QWidget* window, const LayoutAllowances& allow = {});

// Labels, shown or not, that would take their text for markup: every label that is not
// allowed to show markup must be plain text, since captions, file names, tags and
// server texts reach labels, and markup in them is not the user's to run (an image
// source naming a pipe blocks the painter).
QStringList markupLabels(const QWidget* window, const LayoutAllowances& allow = {});

// Shows the window, waits until it is on screen, and returns both kinds of fault, each
// line led by `name`. With QV_FACE_SHOTS=<folder> in the environment it also saves a
// picture of the window there as <name>.png, to be looked at.
QStringList showAndCheck(QWidget* window, const QString& name, const LayoutAllowances& allow = {});

// The room a caption needs beside what its control gives it, in pixels; 0 when it fits.
// Exposed for tests that want one control's shortfall.
int captionShortfall(const QWidget* control);

}  // namespace qv::test
