#pragma once
// The panel in which the user composes a data disc: a tree of files and folders filled
// by dropping them, with the totals of the track it would make against a 74-minute
// disc. The tree and its sizes are kept by a TFileSystemTree; this panel shows it and
// hands it to the drive chooser to be built.
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>

#include "engine/iso9660/filesystemscan.h"
#include "engine/iso9660/filesystemtree.h"

class QLabel;
class QProgressBar;
class QProgressDialog;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDriveChooserForm;
class TStatusForm;

class TVisualFileSystemBuilder : public QFrame {
  Q_OBJECT
 public:
  explicit TVisualFileSystemBuilder(QWidget* owner = nullptr);
  ~TVisualFileSystemBuilder() override;

  QTreeWidget* TreeView;
  QWidget* TopStatusBar;
  QLabel* TopPanels[2];
  QProgressBar* ProgressBar;
  QWidget* BottomStatusBar;
  QLabel* BottomPanels[2];
  QString VolumeIdentifier;

  // Adds dropped files and folders where the selection says. They are read on a worker
  // while a progress box with Cancel stands over the window; the tree takes them at the
  // end, and every refused entry is named in one box. A drop while one is read waits
  // for it.
  void AddFiles(const QStringList& paths);
  // A drop is being read.
  bool Scanning() const { return scan_ != nullptr || !waitingDrops_.isEmpty(); }
  // Serves the GUI thread's events until the drop being read has been added (tests).
  void WaitForScan();
  // The progress box of the drop being read (null when none is).
  QProgressDialog* ScanProgress() const { return scanProgress_; }
  // Hands the tree to the drive chooser, which builds it into `imageFileName` or burns it.
  void Build(const QString& imageFileName);
  void Clear();

  void TreeViewCollapsed(QTreeWidgetItem* item);
  void TreeViewExpanded(QTreeWidgetItem* item);
  // The right button clears the selection, so that the next drop goes to the root.
  void TreeViewMouseUp(Qt::MouseButton button);
  // Delete removes the selected entry with everything below it.
  void TreeViewKeyUp(int key);

  const TFileSystemTree& Tree() const { return tree_; }
  TFsNode* NodeOf(QTreeWidgetItem* item) const;
  // Called with the drive chooser before it is shown (tests script it from here).
  std::function<void(TDriveChooserForm&)> OnDriveChooser;
  // Called on the worker before each entry of a drop is read (tests hold it from here).
  std::function<void(const QString& path)> OnScanEntry;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ScanEnded();
  void EndScanProgress();
  void showChildren(QTreeWidgetItem* parentItem, const std::vector<std::unique_ptr<TFsNode>>& children);
  // A folder's items are made when it is first opened: a drop of tens of thousands of
  // entries must not make as many items on the window thread at once.
  void populate(QTreeWidgetItem* item);
  QTreeWidgetItem* makeItem(TFsNode* node);
  void RefreshStatus();
  enum Picture { ClosedFolder, OpenFolder, SingleDocument };
  // The style's icons, looked up once: a lookup loads and decodes the pictures anew,
  // which for a tree of thousands of files costs seconds and hundreds of megabytes.
  const QIcon& picture(Picture p);

  TFileSystemTree tree_;
  std::unique_ptr<TFileSystemScan> scan_;
  QProgressDialog* scanProgress_ = nullptr;
  QTimer* scanTimer_ = nullptr;
  // Where the drop being read goes (the tree is not changed while it is read).
  TFsNode* scanParent_ = nullptr;
  QTreeWidgetItem* scanParentItem_ = nullptr;
  QList<QStringList> waitingDrops_;
  std::unique_ptr<TStatusForm> ownJobWindow_;
  QIcon pictures_[3];
};
