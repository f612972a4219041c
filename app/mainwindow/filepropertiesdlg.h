#pragma once
// "Selected MP3 File Properties": a small sheet of one file's path, size, dates and MP3
// information, shown modeless and freed when closed.
#include <QDialog>

class QTreeWidget;

class TFilePropertiesDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TFilePropertiesDlg(const QString& path, QWidget* parent = nullptr);

  // The rows shown, name and value.
  QTreeWidget* Properties = nullptr;
  QString Value(const QString& name) const;
};
