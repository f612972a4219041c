#pragma once
// What screen readers are told about controls Qt cannot describe by itself: drop-down
// lists read by their own names, and picture buttons (plain widgets to Qt) read as push
// buttons that the reader can press.
#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace qv {

// Makes a drop-down list read by its name, with its current item as its value. Qt on
// Linux reads a list's name as its current item and leaves the caption to the label
// relation, so a reader asking for the name hears "44100 Hz" and not what the list sets.
// With no name given, the caption of the label whose buddy the list is names it. The
// editor of an editable list takes the same name: the reader meets it on its own.
void NameDropDown(QComboBox* box, const QString& name = QString());

// A caption for `control`: a plain label with the same parent, tied to it, so the reader
// names the control by it (a drop-down list too; an editable one must be made editable
// first).
QLabel* CaptionFor(QWidget* control, const QString& text);

// The name of a button whose caption is short ("Vol", "B1"): the caption first, as voice
// control calls the button by what it shows, then what the button does, as a screen
// reader says it: "Vol, IDE Volume". A job that starts with the caption's words names
// the button alone ("Play" for "Play"); a caption of signs only ("<<", "||") can be said
// by nobody, and the job alone names the button.
QString CaptionAndJob(const QString& caption, const QString& job);

// Makes `button` (and every other widget of its class) read as a push button whose press
// action runs `press` on it, as a click does. Its name is its accessible name, else its
// tool tip: a picture is the only caption such a button shows. Call from the class's
// constructor.
using PressFunction = void (*)(QWidget* button);
void ReadAsPushButton(QWidget* button, PressFunction press);

}  // namespace qv
