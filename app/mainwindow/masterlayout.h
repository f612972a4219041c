#pragma once
// Where every control of the main window sits. The builders of the window's parts take
// their controls' places from this one table, so that the whole face is planned in one
// place: no two controls share a pixel, and each lies inside the window (the settings grid
// alone reaches one pixel past the left edge, as it always has).
#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

namespace qv::masterlayout {

// The client area the table is planned for.
inline constexpr int kWidth = 608;
inline constexpr int kHeight = 534;

// The place of the control with this object name; an empty rectangle when the table does
// not plan it (a control made without a place is a fault the window's tests catch).
QRect PlaceOf(const QString& name);

// Names the control and puts it at its planned place; returns it.
template <class W>
W* Place(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(PlaceOf(QLatin1String(name)));
  return widget;
}

// A button of the window at its planned place. Tab reaches it, but a click leaves the
// keyboard with the control the user works in (the playlist keeps its keys).
QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& text);

}  // namespace qv::masterlayout
