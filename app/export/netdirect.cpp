/*
 * Shows the web links window. TNetDirect keeps a hidden TNetDialog, hands it the links file's
 * address and brings it up on Execute. Each show lists the local copy kept from the last update.
 * Update has TLinksFetch fetch the file, and its Finished result fills the tree. Link nodes carry
 * an index into urls_, the raw URLs in tree order; a click resolves that URL against the links
 * file's address and opens it through OpenUrl.
 */
#include "app/export/netdirect.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/widgets/windowkeys.h"
#include "app/widgets/windowplace.h"
#include "platform/paths/apppath.h"

QString qv::PageNotOpenedText(const QUrl& url) {
  const QString cause = QStringLiteral("The page could not be opened: no web browser is available.\n");
  if (url.isLocalFile()) return cause + QStringLiteral("It is saved as ") + QDir::toNativeSeparators(url.toLocalFile());
  return cause + url.toString();
}

// The dialog has no parent widget until Execute finds one, so it is not freed with this object's
// children; the destructor deletes it.
TNetDirect::TNetDirect(QObject* parent) : QObject(parent), dialog_(new TNetDialog(*this)) {}

TNetDirect::~TNetDirect() { delete dialog_; }

QString TNetDirect::Title() const { return dialog_->windowTitle(); }

void TNetDirect::SetTitle(const QString& title) { dialog_->setWindowTitle(title); }

void TNetDirect::Execute() {
  // The address is handed over on every call, so a URL changed between calls is used by the next
  // show and the next update.
  dialog_->SetURL(URL);
  if (!dialog_->parentWidget()) {
    // The window belongs to the window this component sits in: it opens centred on it and
    // stays above it, not wherever the window manager puts a window without an owner.
    for (QObject* o = parent(); o; o = o->parent())
      if (auto* owner = qobject_cast<QWidget*>(o)) {
        // Passing Qt::Tool keeps it a separate window, where a plain setParent would make it a
        // child widget drawn inside the owner. This runs once, since parentWidget is set from then
        // on.
        dialog_->setParent(owner->window(), Qt::Tool);
        qv::PlaceOnOwner(dialog_);
        break;
      }
  }
  qv::ShowActive(dialog_);
}

TNetDialog::TNetDialog(TNetDirect& owner) : QWidget(nullptr, Qt::Tool), owner_(owner) {
  setObjectName(QStringLiteral("NetDialog"));
  qv::CloseOnEscape(this);
  setMinimumSize(470, 310);
  resize(470, 310);
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("Panel1"));
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(4, 4, 4, 4);
  btnUpdate = new QPushButton(QStringLiteral("Update"), top);
  btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
  btnUpdate->setFlat(true);
  topRow->addWidget(btnUpdate);
  topRow->addStretch();
  tvDirect = new QTreeWidget(this);
  tvDirect->setObjectName(QStringLiteral("tvDirect"));
  tvDirect->setAccessibleName(QStringLiteral("Web Links"));
  tvDirect->header()->hide();
  tvDirect->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvDirect->setMouseTracking(true);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(top);
  column->addWidget(tvDirect, 1);
  column->addWidget(StatusBar);
  OpenUrl = [this](const QUrl& url) {
    // The default opener reports a failure on the single-line status bar, so the text's line
    // breaks become spaces.
    if (!QDesktopServices::openUrl(url)) StatusBar->showMessage(qv::PageNotOpenedText(url).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  };
  connect(btnUpdate, &QPushButton::clicked, this, &TNetDialog::btnUpdateClick);
  connect(tvDirect, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvDirectClick(node); });
  connect(&Fetch, &TLinksFetch::Finished, this, &TNetDialog::fetched);
}

QString TNetDialog::LocalFile() const {
  QString name = qv::links::LocalFileName(QUrl(url_).path());
  // The name comes from our own address; still, it never leaves the program folder.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("netdirect.inf");
  return TAppPath::GetPath() + name;
}

void TNetDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

QString TNetDialog::KeptListText() { return QStringLiteral("The list of the last update; \"Update\" fetches the current one"); }
QString TNetDialog::NoListText() { return QStringLiteral("No list kept yet: \"Update\" fetches it"); }

void TNetDialog::FormShow() {
  // A fetch under way shows its own result when it ends.
  if (Fetch.Running()) return;
  // Runs on every show, so the tree reflects the kept copy; urls_ is cleared with the tree so that
  // node indices restart at 0.
  urls_.clear();
  tvDirect->clear();
  QFile kept(LocalFile());
  if (!kept.open(QIODevice::ReadOnly)) {
    StatusBar->showMessage(NoListText());
    return;
  }
  // Reading stops at Fetch.MaxBytes.
  showGroups(qv::links::ParseLinks(kept.read(Fetch.MaxBytes)));
  StatusBar->showMessage(KeptListText());
}

void TNetDialog::btnUpdateClick() {
  urls_.clear();
  tvDirect->clear();
  StatusBar->showMessage(TLinksFetch::ConnectingText(url_));
  // The button stays disabled and the wait cursor set until fetched undoes both.
  btnUpdate->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Fetch.Start(QUrl(url_), LocalFile());
}

void TNetDialog::fetched(const TLinksFetch::TResult& result) {
  QApplication::restoreOverrideCursor();
  btnUpdate->setEnabled(true);
  StatusBar->showMessage(result.Status);
  showGroups(result.Groups);
}

void TNetDialog::showGroups(const std::vector<qv::links::TLinkGroup>& groups) {
  // Indexed by image number: 0 for groups, 1 to 3 for links as LinkImage gives them.
  const QIcon images[] = {style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileLinkIcon),
                          style()->standardIcon(QStyle::SP_DriveFDIcon), style()->standardIcon(QStyle::SP_ComputerIcon)};
  const QUrl base(url_);
  for (const qv::links::TLinkGroup& group : groups) {
    auto* root = new QTreeWidgetItem(tvDirect, {group.Caption});
    root->setIcon(0, images[0]);
    root->setData(0, ImageRole, 0);
    for (const qv::links::TLink& link : group.Links) {
      auto* node = new QTreeWidgetItem(root, {link.Caption});
      node->setIcon(0, images[link.Image]);
      node->setData(0, ImageRole, link.Image);
      // The index is the URL's position in urls_, taken before the append below: the first group's
      // two links get 0 and 1, and the next group's first link gets 2.
      node->setData(0, UrlIndexRole, int(urls_.size()));
      // Resolved only for the tip; urls_ keeps the link's text as the file gives it.
      const QUrl target = qv::links::LinkTarget(base, link.Url);
      // The links file is outside text: the tip shows it as it stands, never as markup.
      node->setToolTip(0, Qt::convertFromPlainText(
                              target.isEmpty() ? QStringLiteral("Not a web address: ") + link.Url : target.toString(),
                              Qt::WhiteSpaceNoWrap));
      urls_.append(link.Url);
    }
  }
}

void TNetDialog::tvDirectClick(QTreeWidgetItem* node) {
  // Group nodes have no parent and carry no URL.
  if (!node || !node->parent()) return;
  const QVariant index = node->data(0, UrlIndexRole);
  // An index past the end of urls_ is ignored.
  if (!index.isValid() || index.toInt() >= urls_.size()) return;
  const QString url = urls_.at(index.toInt());
  if (url.isEmpty()) return;
  // The handler gets the unresolved text, and it runs even when the address will not open.
  if (owner_.OnURLSelected) owner_.OnURLSelected(url);
  const QUrl target = qv::links::LinkTarget(QUrl(url_), url);
  if (target.isEmpty()) {
    StatusBar->showMessage(QStringLiteral("Not a web address: ") + url);
  } else {
    StatusBar->showMessage(QStringLiteral("Opening: ") + target.toString());
    if (OpenUrl) OpenUrl(target);
  }
  tvDirect->clearSelection();
  tvDirect->setCurrentItem(nullptr);
}
