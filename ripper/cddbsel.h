#pragma once
// The two-column chooser of the CDDB windows: a CDDB site, or one of several inexact
// matches. A press on a row chooses it, as Return, Enter or Space on the current row
// does; a press below the last row closes without a choice.
#include <QDialog>
#include <QStringList>

class QHeaderView;
class QLabel;
class QPainter;
class QPushButton;
class QTreeWidget;

class TCDDBSelectDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TCDDBSelectDlg(QWidget* parent = nullptr);

  // Caption, the two section texts (half the width each), the label and the rows
  // (fields separated by tabs).
  void Setup(const QString& caption, const QString& first, const QString& second, const QString& label,
             const QStringList& rows);

  // The list's header: its sections are the columns a row's fields are drawn in.
  QHeaderView* Header = nullptr;
  // One item per row, its columns the fields the header's sections show.
  QTreeWidget* ListBox = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* btnCancel = nullptr;
  int Chosen = -1;

  int RowCount() const;
  // The row as given to Setup, every field with it.
  QString Row(int row) const;
  // Where the row is drawn, in the list's viewport.
  QRect RowRect(int row) const;

  // A press at a point of the list's viewport.
  void ListBoxMouseDown(const QPoint& at);
  void ListBoxDrawItem(QPainter& painter, const QRect& rect, int row, int column, bool selected) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Choose(int row);
};
