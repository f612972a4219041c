#pragma once
// "VORN File Transfer": copies or moves every file of the playlist into one folder; a
// move points the playlist's items at their new place, each only once its file is there.
// The files are copied on a worker: the window repaints, its bar moves through each file,
// and "&Cancel" (or closing the window) stops the run between two blocks, leaving the
// file under way as it was.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/tools/filetransfer.h"

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TPlaylistModel;

class Tfilexfer : public QDialog {
  Q_OBJECT
 public:
  explicit Tfilexfer(TPlaylistModel& playlist, QWidget* parent = nullptr);
  ~Tfilexfer() override;

  QListWidget* ListBox1;
  QLabel* dropcaption;
  QPushButton* KamButton1;  // "Locate"
  QComboBox* FlatComboBox1;
  QProgressBar* prego1;
  QPushButton* KamButton2;  // "Transfer Files"
  QPushButton* KamButton3;  // "&Cancel"

  // The folder dialog ("Locate"); empty when cancelled. Tests replace it.
  std::function<QString()> ChooseFolder;
  // Handed to the transfer: called on its worker at every step (tests hold it from here).
  std::function<void(int index, int percent)> OnStep;
  // The target folder, kept from one opening of the window to the next.
  static QString& TargetFolder();

  void KamButton1Click();
  void FlatComboBox1Change();
  void KamButton2Click();
  // Cancels a running transfer; else closes the window.
  void KamButton3Click();
  bool Transferring() const;

 protected:
  void reject() override;

 private:
  void ShowFolder(const QString& folder);
  void TransferTick();
  void FinishTransfer();

  std::unique_ptr<qv::TTransferJob> FJob;
  QStringList FSources;
  QTimer* FTick = nullptr;
  bool FCloseAfter = false;

  TPlaylistModel& FPlaylist;
  qv::TCopyOrMove FMode = qv::swCMove;
};
