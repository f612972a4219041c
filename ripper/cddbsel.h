#pragma once
// The two-column chooser of the CDDB windows: a CDDB site, or one of several inexact
// matches. A press on a row chooses it; a press below the last row closes without a
// choice.
#include <QDialog>
#include <QStringList>

class QHeaderView;
class QLabel;
class QListWidget;
class QPainter;
class QPushButton;

class TCDDBSelectDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TCDDBSelectDlg(QWidget* parent = nullptr);

  // Caption, the two section texts (half the width each), the label and the rows
  // (fields separated by tabs).
  void Setup(const QString& caption, const QString& first, const QString& second, const QString& label,
             const QStringList& rows);

  QHeaderView* Header = nullptr;
  QListWidget* ListBox = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* btnCancel = nullptr;
  int Chosen = -1;

  // A press at a point of the list's viewport.
  void ListBoxMouseDown(const QPoint& at);
  void ListBoxDrawItem(QPainter& painter, const QRect& rect, int row, bool selected) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
