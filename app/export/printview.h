#pragma once
// The print preview "Digital MP3 Playlist Print Preview-" (TIEPrint): shows the written
// playlist page and prints it with a page header (the page's title and "Page p of P")
// and footer (the page's address and the date) inside 0.75-inch margins.
//
// The page is the program's own file, but its header and footer lines come from files
// the user provides: the preview loads nothing that is not a local file, and its links
// lead nowhere.
#include <QDialog>
#include <QTextBrowser>
#include <functional>

class QPrinter;
class QPushButton;

// The browser control "wb": local resources only, no context menu.
class TPreviewBrowser : public QTextBrowser {
 public:
  explicit TPreviewBrowser(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

class TIEPrint : public QDialog {
  Q_OBJECT
 public:
  // `pageFile` is the page to show; `printer` the program's printer (its setup is kept
  // between prints).
  TIEPrint(const QString& pageFile, QPrinter& printer, QWidget* parent = nullptr);

  TPreviewBrowser* wb = nullptr;
  QPushButton* FlatButton1 = nullptr;
  QPushButton* FlatButton2 = nullptr;

  // The print dialog; true to print. Tests answer it without a window.
  std::function<bool(QPrinter&)> PrintDialog;

  void FormCreate();
  void FlatButton1Click();
  // Prints the shown page on the printer as it is set up.
  void PrintPage(QPrinter& printer) const;

 private:
  QString pageFile_;
  QPrinter& printer_;
};
