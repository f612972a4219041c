#include "engine/ui/filesystembuilder.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/ui/drivechooser.h"
#include "engine/ui/statusform.h"
#include "platform/paths/regularfile.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/plainlabel.h"

namespace {

QWidget* statusBar(QWidget* owner, const char* name, QLabel* panels[2]) {
  auto* bar = new QFrame(owner);
  bar->setObjectName(QString::fromLatin1(name));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  for (int i = 0; i < 2; ++i) {
    panels[i] = qv::PlainLabel(QString(), bar);
    panels[i]->setObjectName(QString::fromLatin1(name) + QString::number(i));
    panels[i]->setFrameShape(QFrame::Panel);
    panels[i]->setFrameShadow(QFrame::Sunken);
    row->addWidget(panels[i], 1);  // two halves, as the panel's width is shared
  }
  return bar;
}

}  // namespace

TVisualFileSystemBuilder::TVisualFileSystemBuilder(QWidget* owner) : QFrame(owner) {
  setObjectName(QStringLiteral("VisualFileSystemBuilder"));
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setAccessibleName(QStringLiteral("Data Track Files"));
  TreeView->setHeaderHidden(true);
  TreeView->setColumnCount(1);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView->setUniformRowHeights(true);

  TopStatusBar = statusBar(this, "TopStatusBar", TopPanels);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setAccessibleName(QStringLiteral("Disc Full"));
  // The gauge and the percentage share one scale: the gauge is full at 100 %.
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  BottomStatusBar = statusBar(this, "BottomStatusBar", BottomPanels);
  TopPanels[1]->setText(QStringLiteral("Maximum capacity:  74 minutes"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TreeView, 1);
  layout->addWidget(TopStatusBar);
  layout->addWidget(ProgressBar);
  layout->addWidget(BottomStatusBar);

  connect(TreeView, &QTreeWidget::itemCollapsed, this, &TVisualFileSystemBuilder::TreeViewCollapsed);
  connect(TreeView, &QTreeWidget::itemExpanded, this, &TVisualFileSystemBuilder::TreeViewExpanded);
  TreeView->viewport()->installEventFilter(this);
  TreeView->installEventFilter(this);
  RefreshStatus();
}

TVisualFileSystemBuilder::~TVisualFileSystemBuilder() {
  scan_.reset();
  TreeView->clear();
  tree_.Clear();
}

TFsNode* TVisualFileSystemBuilder::NodeOf(QTreeWidgetItem* item) const {
  return item ? reinterpret_cast<TFsNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

bool TVisualFileSystemBuilder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView->viewport() && event->type() == QEvent::MouseButtonRelease)
    TreeViewMouseUp(static_cast<QMouseEvent*>(event)->button());
  if (watched == TreeView && event->type() == QEvent::KeyRelease)
    TreeViewKeyUp(static_cast<QKeyEvent*>(event)->key());
  return QFrame::eventFilter(watched, event);
}

const QIcon& TVisualFileSystemBuilder::picture(Picture p) {
  static constexpr QStyle::StandardPixmap kStandard[] = {QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon,
                                                         QStyle::SP_FileIcon};
  QIcon& icon = pictures_[p];
  if (icon.isNull()) icon = style()->standardIcon(kStandard[p]);
  return icon;
}

QTreeWidgetItem* TVisualFileSystemBuilder::makeItem(TFsNode* node) {
  auto* item = new QTreeWidgetItem(QStringList(node->Record.Name));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  item->setIcon(0, picture(node->Record.IsDirectory() ? ClosedFolder : SingleDocument));
  // A folder's entries get their items when it is opened; until then it only shows
  // that it has some.
  if (!node->Children.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void TVisualFileSystemBuilder::populate(QTreeWidgetItem* item) {
  TFsNode* node = NodeOf(item);
  if (!node || item->childCount() > 0 || node->Children.empty()) return;
  QList<QTreeWidgetItem*> made;
  made.reserve(int(node->Children.size()));
  for (const auto& c : node->Children) made << makeItem(c.get());
  item->addChildren(made);
}

void TVisualFileSystemBuilder::showChildren(QTreeWidgetItem* parentItem,
                                            const std::vector<std::unique_ptr<TFsNode>>& children) {
  // The items below `parentItem` are made again in the tree's order; folders that were
  // open stay open (and so get their items again).
  QSet<const TFsNode*> expanded;
  QList<QTreeWidgetItem*> old = parentItem ? parentItem->takeChildren() : TreeView->invisibleRootItem()->takeChildren();
  std::vector<QTreeWidgetItem*> stack(old.begin(), old.end());
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    stack.pop_back();
    if (item->isExpanded()) expanded.insert(NodeOf(item));
    for (int i = 0; i < item->childCount(); ++i) stack.push_back(item->child(i));
  }
  qDeleteAll(old);
  QList<QTreeWidgetItem*> made;
  for (const auto& c : children) made << makeItem(c.get());
  if (parentItem)
    parentItem->addChildren(made);
  else
    TreeView->addTopLevelItems(made);
  if (expanded.isEmpty()) return;
  std::vector<QTreeWidgetItem*> walk(made.begin(), made.end());
  while (!walk.empty()) {
    QTreeWidgetItem* it = walk.back();
    walk.pop_back();
    if (!expanded.contains(NodeOf(it))) continue;
    populate(it);
    it->setExpanded(true);
    for (int i = 0; i < it->childCount(); ++i) walk.push_back(it->child(i));
  }
}

void TVisualFileSystemBuilder::AddFiles(const QStringList& paths) {
  // A drop that comes while one is read follows it, to the place selected then.
  if (scan_) {
    waitingDrops_ << paths;
    return;
  }
  QTreeWidgetItem* selected = TreeView->currentItem();
  if (selected && !selected->isSelected()) selected = nullptr;
  QTreeWidgetItem* parentItem = nullptr;
  if (TFsNode* node = NodeOf(selected)) {
    if (!node->Record.IsDirectory())
      parentItem = selected->parent();
    else if (!(node->Level == 0 && !selected->isExpanded()))
      parentItem = selected;
  }
  scanParentItem_ = parentItem;
  scanParent_ = NodeOf(parentItem);
  scan_ = std::make_unique<TFileSystemScan>(paths, scanParent_ != nullptr, tree_.Sizes().Folders);
  // A small drop is read before the box would show; a large one shows its count.
  scanProgress_ = new QProgressDialog(QStringLiteral("Reading the dropped files and folders..."),
                                      QStringLiteral("Cancel"), 0, 0, window());
  scanProgress_->setObjectName(QStringLiteral("ScanProgress"));
  scanProgress_->setWindowTitle(window()->windowTitle());
  scanProgress_->setWindowModality(Qt::WindowModal);
  scanProgress_->setMinimumDuration(400);
  scanProgress_->setAutoClose(false);
  scanProgress_->setAutoReset(false);
  connect(scanProgress_, &QProgressDialog::canceled, this, [this] {
    if (scan_) scan_->Cancel();
  });
  scanTimer_ = new QTimer(this);
  scanTimer_->setInterval(100);
  connect(scanTimer_, &QTimer::timeout, this, [this, ticks = 0]() mutable {
    if (!scan_ || !scanProgress_) return;
    scanProgress_->setLabelText(QStringLiteral("Reading the dropped files and folders: %1 found").arg(scan_->Entries()));
    if (++ticks >= 4 && !scanProgress_->isVisible() && !scan_->Cancelled()) scanProgress_->show();
  });
  scanTimer_->start();
  scan_->Start([this] { ScanEnded(); });
}

void TVisualFileSystemBuilder::ScanEnded() {
  std::unique_ptr<TFileSystemScan> scan = std::move(scan_);
  EndScanProgress();
  if (scan->Cancelled()) {
    waitingDrops_.clear();  // Cancel gives up the drops still waiting too
    return;
  }
  TFsRefusals refusals = scan->Refusals();
  tree_.OnRefused = [&refusals](const QString& reason, const QString& path) { refusals.push_back({reason, path}); };
  tree_.Adopt(std::move(scan->Tree()), scanParent_);
  tree_.OnRefused = nullptr;
  showChildren(scanParentItem_, scanParent_ ? scanParent_->Children : tree_.Roots());
  RefreshStatus();
  const QPointer<TVisualFileSystemBuilder> self(this);
  if (!refusals.empty()) qv::MessageDlg(RefusalsText(refusals), qv::MsgType::Error, qv::mbOK);
  if (self && !waitingDrops_.isEmpty()) AddFiles(waitingDrops_.takeFirst());
}

void TVisualFileSystemBuilder::EndScanProgress() {
  delete scanTimer_;
  scanTimer_ = nullptr;
  delete scanProgress_;
  scanProgress_ = nullptr;
}

void TVisualFileSystemBuilder::WaitForScan() {
  while (scan_ || !waitingDrops_.isEmpty()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (scan_ || !waitingDrops_.isEmpty()) QThread::msleep(1);
  }
}

void TVisualFileSystemBuilder::Clear() {
  // A drop still being read would go to a place that is gone.
  waitingDrops_.clear();
  if (scan_) {
    scan_.reset();
    EndScanProgress();
  }
  TreeView->clear();
  tree_.Clear();
  RefreshStatus();
}

void TVisualFileSystemBuilder::RefreshStatus() {
  const TFileSystemStatus s = StatusFor(tree_);
  ProgressBar->setValue(std::min(s.Percent, 100));
  TopPanels[0]->setText(s.Full);
  BottomPanels[0]->setText(s.TotalMB);
  BottomPanels[1]->setText(s.TotalTime);
}

void TVisualFileSystemBuilder::TreeViewCollapsed(QTreeWidgetItem* item) {
  if (NodeOf(item) && NodeOf(item)->Record.IsDirectory()) item->setIcon(0, picture(ClosedFolder));
}

void TVisualFileSystemBuilder::TreeViewExpanded(QTreeWidgetItem* item) {
  populate(item);
  if (NodeOf(item) && NodeOf(item)->Record.IsDirectory()) item->setIcon(0, picture(OpenFolder));
}

void TVisualFileSystemBuilder::TreeViewMouseUp(Qt::MouseButton button) {
  if (button != Qt::RightButton) return;
  TreeView->clearSelection();
  TreeView->setCurrentItem(nullptr);
}

void TVisualFileSystemBuilder::TreeViewKeyUp(int key) {
  // The place a drop being read goes to stays until it has been added.
  if (key != Qt::Key_Delete || scan_) return;
  QTreeWidgetItem* item = TreeView->currentItem();
  TFsNode* node = NodeOf(item);
  if (!node || !item->isSelected()) return;
  delete item;
  tree_.Remove(node);
  RefreshStatus();
}

void TVisualFileSystemBuilder::Build(const QString& imageFileName) {
  if (Scanning()) return;  // the tree is not complete yet
  if (tree_.Empty()) {
    qv::MessageDlg(QStringLiteral("There are no files to build a file system with!"), qv::MsgType::Error, qv::mbOK);
    return;
  }
  if (imageFileName.isEmpty()) {
    qv::MessageDlg(QStringLiteral("The save filename is empty!"), qv::MsgType::Error, qv::mbOK);
    return;
  }
  // The image replaces the file at that name: never a device, a pipe or a folder.
  if (const QString kind = qv::FileKindProblem(imageFileName); !kind.isEmpty()) {
    qv::MessageDlg(imageFileName + QLatin1Char(' ') + kind + QStringLiteral(", so no image can be saved under its name."),
                   qv::MsgType::Error, qv::mbOK);
    return;
  }
  if (!StatusForm) {
    ownJobWindow_ = std::make_unique<TStatusForm>();
    StatusForm = ownJobWindow_.get();
  }
  TDriveChooserForm chooser(*StatusForm, this);
  chooser.ShowJobWindow = [status = StatusForm](QWidget* hiddenForm) {
    status->HiddenForm = hiddenForm;
    status->show();
  };
  chooser.Sizes = tree_.Sizes();
  chooser.ISOFileName = imageFileName;
  chooser.VolumeIdentifier = VolumeIdentifier;
  chooser.Nodes = tree_.Snapshot();
  chooser.HostForm = window();
  if (OnDriveChooser) OnDriveChooser(chooser);
  chooser.exec();
}
