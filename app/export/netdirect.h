#pragma once
// The web links window: TNetDirect, the main window's component (NetDirect1), owns the
// hidden TNetDialog and shows it on Execute; "Update" fetches the links file and shows
// its groups and links as a tree; clicking a link opens it in the user's browser.
//
// A link opens only as an http or https address, resolved against the links file's
// address; the address a link leads to is its tool tip, and the status bar names it as
// it opens.
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "app/export/linksfetch.h"

class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class TNetDialog;

namespace qv {
// What a page the program hands to the browser says when there is no browser to take it:
// the address, or for a page the program wrote (a local file) where that file is.
QString PageNotOpenedText(const QUrl& url);
}  // namespace qv

class TNetDirect : public QObject {
  Q_OBJECT
 public:
  explicit TNetDirect(QObject* parent = nullptr);
  ~TNetDirect() override;

  QString Title() const;
  void SetTitle(const QString& title);
  QString URL;
  // Raised with a link's address before it opens.
  std::function<void(const QString& url)> OnURLSelected;

  // Shows the window without waiting.
  void Execute();
  TNetDialog* Dialog() const { return dialog_; }

 private:
  TNetDialog* dialog_ = nullptr;
};

class TNetDialog : public QWidget {
  Q_OBJECT
 public:
  // Role of a link node's index in the URL list (group nodes have none) and of a
  // node's image number.
  static constexpr int UrlIndexRole = Qt::UserRole + 1;
  static constexpr int ImageRole = Qt::UserRole + 2;

  explicit TNetDialog(TNetDirect& owner);

  QPushButton* btnUpdate = nullptr;
  QTreeWidget* tvDirect = nullptr;
  QStatusBar* StatusBar = nullptr;
  TLinksFetch Fetch;

  // Opens an address in the user's browser (tests look instead).
  std::function<void(const QUrl&)> OpenUrl;

  void SetURL(const QString& url) { url_ = url; }
  const QStringList& Urls() const { return urls_; }
  // The local copy of the links file in the program folder.
  QString LocalFile() const;

  // Shows the list kept from the last update, or says there is none yet.
  void FormShow();
  static QString KeptListText();
  static QString NoListText();
  void btnUpdateClick();
  void tvDirectClick(QTreeWidgetItem* node);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fetched(const TLinksFetch::TResult& result);
  void showGroups(const std::vector<qv::links::TLinkGroup>& groups);

  TNetDirect& owner_;
  QString url_;
  QStringList urls_;
};
