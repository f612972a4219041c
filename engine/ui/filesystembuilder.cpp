#include "engine/ui/filesystembuilder.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/ui/drivechooser.h"
#include "engine/ui/statusform.h"
#include "platform/dialogs/dialogs.h"

namespace {

QWidget* statusBar(QWidget* owner, const char* name, QLabel* panels[2]) {
  auto* bar = new QFrame(owner);
  bar->setObjectName(QString::fromLatin1(name));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  for (int i = 0; i < 2; ++i) {
    panels[i] = new QLabel(bar);
    panels[i]->setTextFormat(Qt::PlainText);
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
  TreeView->setHeaderHidden(true);
  TreeView->setColumnCount(1);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView->setUniformRowHeights(true);

  TopStatusBar = statusBar(this, "TopStatusBar", TopPanels);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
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
  return item;
}

void TVisualFileSystemBuilder::showChildren(QTreeWidgetItem* parentItem,
                                            const std::vector<std::unique_ptr<TFsNode>>& children) {
  // The items below `parentItem` are made again in the tree's order; folders that were
  // open stay open.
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
  struct Make {
    static QTreeWidgetItem* item(TVisualFileSystemBuilder* self, TFsNode* node) {
      QTreeWidgetItem* it = self->makeItem(node);
      for (const auto& c : node->Children) it->addChild(item(self, c.get()));
      return it;
    }
  };
  for (const auto& c : children) made << Make::item(this, c.get());
  if (parentItem)
    parentItem->addChildren(made);
  else
    TreeView->addTopLevelItems(made);
  for (QTreeWidgetItem* item : made) {
    std::vector<QTreeWidgetItem*> walk{item};
    while (!walk.empty()) {
      QTreeWidgetItem* it = walk.back();
      walk.pop_back();
      if (expanded.contains(NodeOf(it))) it->setExpanded(true);
      for (int i = 0; i < it->childCount(); ++i) walk.push_back(it->child(i));
    }
  }
}

void TVisualFileSystemBuilder::AddFiles(const QStringList& paths) {
  QTreeWidgetItem* selected = TreeView->currentItem();
  if (selected && !selected->isSelected()) selected = nullptr;
  QTreeWidgetItem* parentItem = nullptr;
  if (TFsNode* node = NodeOf(selected)) {
    if (!node->Record.IsDirectory())
      parentItem = selected->parent();
    else if (!(node->Level == 0 && !selected->isExpanded()))
      parentItem = selected;
  }
  TFsNode* parent = NodeOf(parentItem);
  tree_.AddFiles(paths, parent);
  showChildren(parentItem, parent ? parent->Children : tree_.Roots());
  RefreshStatus();
}

void TVisualFileSystemBuilder::Clear() {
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
  if (NodeOf(item) && NodeOf(item)->Record.IsDirectory()) item->setIcon(0, picture(OpenFolder));
}

void TVisualFileSystemBuilder::TreeViewMouseUp(Qt::MouseButton button) {
  if (button != Qt::RightButton) return;
  TreeView->clearSelection();
  TreeView->setCurrentItem(nullptr);
}

void TVisualFileSystemBuilder::TreeViewKeyUp(int key) {
  if (key != Qt::Key_Delete) return;
  QTreeWidgetItem* item = TreeView->currentItem();
  TFsNode* node = NodeOf(item);
  if (!node || !item->isSelected()) return;
  delete item;
  tree_.Remove(node);
  RefreshStatus();
}

void TVisualFileSystemBuilder::Build(const QString& imageFileName) {
  if (tree_.Empty()) {
    qv::MessageDlg(QStringLiteral("There are no files to build a file system with!"), qv::MsgType::Error, qv::mbOK);
    return;
  }
  if (imageFileName.isEmpty()) {
    qv::MessageDlg(QStringLiteral("The save filename is empty!"), qv::MsgType::Error, qv::mbOK);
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
