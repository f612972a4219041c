#pragma once
// "VORN File Transfer": copies or moves every file of the playlist into one folder; a
// move points the playlist's items at their new place, each only once its file is there.
#include <QDialog>
#include <functional>

#include "app/tools/filetransfer.h"

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TPlaylistModel;

class Tfilexfer : public QDialog {
  Q_OBJECT
 public:
  explicit Tfilexfer(TPlaylistModel& playlist, QWidget* parent = nullptr);

  QListWidget* ListBox1;
  QLabel* dropcaption;
  QPushButton* KamButton1;  // "Locate"
  QComboBox* FlatComboBox1;
  QProgressBar* prego1;
  QPushButton* KamButton2;  // "Transfer Files"
  QPushButton* KamButton3;  // "&Cancel"

  // The folder dialog ("Locate"); empty when cancelled. Tests replace it.
  std::function<QString()> ChooseFolder;
  // The target folder, kept from one opening of the window to the next.
  static QString& TargetFolder();

  void KamButton1Click();
  void FlatComboBox1Change();
  void KamButton2Click();

 private:
  void ShowFolder(const QString& folder);

  TPlaylistModel& FPlaylist;
  qv::TCopyOrMove FMode = qv::swCMove;
};
