#pragma once
// The main window's hidden track rows: an owner-drawn list with the track type's picture
// before each row, the selection that play and copy work on. The window keeps it out of
// sight, and a screen reader meets it as a list whose current row is focused only while
// the list itself has the keyboard.
#include <QListWidget>

class TCDMainForm;

class TTrackListBox : public QListWidget {
  Q_OBJECT
 public:
  TTrackListBox(TCDMainForm* form, QWidget* parent);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
