// The print preview printed to PDF (read back with pdftotext) and the web links window
// against an HTTP server on 127.0.0.1.
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextDocument>
#include <QTreeWidget>

#include "app/export/exportlist.h"
#include "app/export/netdirect.h"
#include "app/export/printview.h"
#include "platform/paths/apppath.h"
#include "tests/support/program_run.h"
#include "tests/support/qtest_main.h"

namespace {

// Drives the print preview and the web links window through their public members and checks what a
// user would see. The print test saves a long exported list with a header file to HTML and prints
// it to PDF by replacing PrintDialog. It reads the result back through pdftotext for the text and
// pdfinfo for the page count. The links tests point TNetDirect at a local TestServer, whose
// answers map decides each reply, then press Update and wait for the button to come back before
// checking the status bar, the tree and the copy kept in the program folder. pdfText returns the
// failure reason instead of the output, so a failed run shows up in the QVERIFY2 message.
QString pdfText(const QString& pdf) {
  const auto run = qv::test::runProgram("pdftotext", {"-layout", pdf, "-"});
  return run.ok ? QString::fromUtf8(run.out) : QStringLiteral("pdftotext failed: ") + run.failure;
}

// A small HTTP server: each path answers with its status and body; a path it does not
// know is accepted and never answered.
class TestServer : public QObject {
 public:
  struct Answer {
    int status;
    QByteArray body;
  };
  // Keyed by the path exactly as it appears in the request line, e.g. "/dir/netdirect.inf". A path
  // with no entry leaves the socket open and unanswered, which is what makes the "/silent" case
  // run into the fetch timeout.
  QMap<QByteArray, Answer> answers;
  // Counts every complete request header, answered or not.
  int requests = 0;

  TestServer() {
    QVERIFY(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // A request may arrive over several reads, so it is gathered per socket until the blank
          // line that ends the headers.
          buffer_[socket] += socket->readAll();
          const QByteArray& request = buffer_[socket];
          if (!request.contains("\r\n\r\n")) return;
          ++requests;
          // "GET /dir/netdirect.inf HTTP/1.1" split on spaces gives the path at index 1; value()
          // yields an empty array when there is no space.
          const QByteArray path = request.split(' ').value(1);
          if (!answers.contains(path)) return;
          const Answer a = answers.value(path);
          // The reason phrase is always "X", so the "Not Found" text the 404 case expects must
          // come from the status code. Content-Length and Connection: close mark where the body
          // ends.
          socket->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                        "\r\nConnection: close\r\n\r\n" + a.body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString url(const QByteArray& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromLatin1(path)); }

 private:
  QTcpServer server_;
  QMap<QTcpSocket*, QByteArray> buffer_;
};

// Flattens the tree into group names, each followed by its indented children with their ImageRole
// value after '#', e.g. "  Zipper #2".
QStringList treeText(QTreeWidget* tree) {
  QStringList out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* g = tree->topLevelItem(i);
    out << g->text(0);
    for (int j = 0; j < g->childCount(); ++j) out << "  " + g->child(j)->text(0) + " #" + g->child(j)->data(0, TNetDialog::ImageRole).toString();
  }
  return out;
}

// Groups are itemN and their links subitemN-M as "name|target"; the spaces around the first bar
// must be trimmed, since the tree shows "Zipper".
const QByteArray kLinks = "item0=Tools\r\nsubitem0-0=Zipper | files/tool.zip\r\nsubitem0-1=Mail|mailto:a@example.com\r\n"
                          "item1=Pages\r\nsubitem1-0=Home|https://www.example.org/\r\n";

}  // namespace

class ExportWindowsTest : public QObject {
  Q_OBJECT
 private:
  // The file the window keeps its last fetched list in, which the tests remove or read back.
  QString localCopy() const { return TAppPath::GetPath() + "netdirect.inf"; }

  // Runs "Update" on the window for `path` and waits for its end.
  void update(TNetDirect& links, TestServer& server, const QByteArray& path) {
    links.URL = server.url(path);
    links.Execute();
    TNetDialog* d = links.Dialog();
    d->btnUpdate->click();
    // The status and the disabled button are checked right after the click, so the fetch must
    // still be under way; the wait below allows 10 s for it to end.
    QCOMPARE(d->StatusBar->currentMessage(), "Connecting to: " + links.URL);
    QVERIFY(!d->btnUpdate->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(d->btnUpdate->isEnabled(), 10000);
  }

 private slots:
  void printsThePageWithItsHeaderAndFooter() {
    const QString page = TAppPath::GetPath() + "export.htm";
    TExportList list;
    list.SetColumnCaption(0, "MP3 Track Title-");
    list.SetColumnCaption(1, "Time-");
    // 200 rows make the list run past one page, which the page-count check below relies on.
    for (int i = 1; i <= 200; ++i) list.AddRow(QStringLiteral("%1 .Track number %1").arg(i), "3:45.500");
    // The markup must come through as literal text in both the preview and the PDF.
    list.AddRow("201 .<b>not bold</b> & more", "0:04.000");
    // A header that asks for a remote picture: the preview does not fetch it.
    list.HeaderFile = TAppPath::GetPath() + "planetheader.htm";
    QFile header(list.HeaderFile);
    QVERIFY(header.open(QIODevice::WriteOnly));
    header.write("<p>My Mix CD</p><img src=\"http://127.0.0.1:9/remote.png\">\n");
    header.close();
    list.SaveToHTML(page);

    QPrinter printer;
    TIEPrint preview(page, printer);
    QCOMPARE(preview.windowTitle(), "Digital MP3 Playlist Print Preview-");
    QCOMPARE(preview.size(), QSize(426, 318));
    QVERIFY(preview.wb->toPlainText().contains("201 .<b>not bold</b> & more"));
    // Remote images must not load, so the header's picture gives an invalid resource.
    QVERIFY(!preview.wb->loadResource(QTextDocument::ImageResource, QUrl("http://127.0.0.1:9/remote.png")).isValid());
    QVERIFY(!preview.wb->loadResource(QTextDocument::ImageResource, QUrl("https://example.org/x.png")).isValid());

    const QString pdf = qv::test::tempDir() + "playlist.pdf";
    // Stands in for the user accepting the dialog, with the printer sent to a PDF file.
    preview.PrintDialog = [&pdf](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      return true;
    };
    preview.FlatButton1->click();
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("My Mix CD"), qPrintable(text));
    QVERIFY(text.contains("MP3 Track Title-"));
    QVERIFY(text.contains("1 .Track number 1"));
    QVERIFY(text.contains("201 .<b>not bold</b> & more"));
    QVERIFY(text.contains("MP3 Playlist"));  // the page's title heads every page
    const auto pages = qv::test::runProgram("pdfinfo", {pdf});
    // The pdfinfo line "Pages: 3" yields 3: the text after "Pages:" up to the end of that line.
    const int count = QString::fromUtf8(pages.out).section("Pages:", 1).trimmed().section('\n', 0, 0).toInt();
    QVERIFY2(count >= 2, pages.out.constData());
    QVERIFY(text.contains(QStringLiteral("Page 1 of %1").arg(count)));
    QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(count)));
    QVERIFY(text.contains("export.htm"));  // the footer's address

    // A cancelled print dialog prints nothing.
    QFile::remove(pdf);
    // Returning false acts as a cancelled dialog.
    preview.PrintDialog = [](QPrinter&) { return false; };
    preview.FlatButton1->click();
    QVERIFY(!QFile::exists(pdf));
    preview.FlatButton2->click();
    QVERIFY(!preview.isVisible());
  }

  void linksWindowShowsTheFetchedLinks() {
    QFile::remove(localCopy());
    TestServer server;
    server.answers["/dir/netdirect.inf"] = {200, kLinks};
    TNetDirect links;
    links.SetTitle("Kestrava- User Community");
    // Before any update: no list, and it says so.
    links.URL = server.url("/dir/netdirect.inf");
    links.Execute();
    // The local copy was removed above, so with no update yet the window shows the no-list text
    // and an empty tree.
    QCOMPARE(links.Dialog()->StatusBar->currentMessage(), TNetDialog::NoListText());
    QCOMPARE(links.Dialog()->tvDirect->topLevelItemCount(), 0);
    links.Dialog()->hide();
    QString selected;
    links.OnURLSelected = [&selected](const QString& url) { selected = url; };
    QList<QUrl> opened;
    TNetDialog* d = links.Dialog();
    // Records each URL instead of opening it.
    d->OpenUrl = [&opened](const QUrl& url) { opened << url; };
    update(links, server, "/dir/netdirect.inf");
    QCOMPARE(d->windowTitle(), "Kestrava- User Community");
    QVERIFY(d->minimumWidth() >= 470 && d->minimumHeight() >= 310);
    QCOMPARE(d->StatusBar->currentMessage(), QString());
    QCOMPARE(treeText(d->tvDirect), (QStringList{"Tools", "  Zipper #2", "  Mail #1", "Pages", "  Home #1"}));
    // The copy is kept in the program folder.
    QFile copy(localCopy());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), kLinks);

    // A link opens resolved against the links file's address, after OnURLSelected; the
    // address is the node's tip before any click.
    QTreeWidgetItem* zipper = d->tvDirect->topLevelItem(0)->child(0);
    // "files/tool.zip" resolved against ".../dir/netdirect.inf" gives ".../dir/files/tool.zip".
    const QString target = server.url("/dir/files/tool.zip");
    // (shown as it stands: the tip escapes it).
    QCOMPARE(zipper->toolTip(0), Qt::convertFromPlainText(target, Qt::WhiteSpaceNoWrap));
    d->tvDirect->setCurrentItem(zipper);
    d->tvDirectClick(zipper);
    // OnURLSelected gets the target as written in the file, not resolved.
    QCOMPARE(selected, "files/tool.zip");
    QCOMPARE(opened, QList<QUrl>{QUrl(target)});
    QCOMPARE(d->StatusBar->currentMessage(), "Opening: " + target);
    QVERIFY(d->tvDirect->selectedItems().isEmpty());
    // Not a web address: named, not opened.
    d->tvDirectClick(d->tvDirect->topLevelItem(0)->child(1));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(d->StatusBar->currentMessage(), "Not a web address: mailto:a@example.com");
    // A group opens nothing.
    d->tvDirectClick(d->tvDirect->topLevelItem(1));
    QCOMPARE(opened.size(), 1);
    d->close();
  }

  void failedFetchesSayWhyAndKeepThePreviousCopy() {
    TestServer server;
    server.answers["/gone/netdirect.inf"] = {404, "<html>404 Not Found</html>"};
    server.answers["/broken/netdirect.inf"] = {500, "oops"};
    server.answers["/empty/netdirect.inf"] = {200, ""};
    server.answers["/good/netdirect.inf"] = {200, kLinks};
    // A port nobody listens on.
    QTcpServer closed;
    // Listening and then closing leaves a port with nothing behind it, so a connection to it is
    // refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    TNetDirect links;
    TNetDialog* d = links.Dialog();
    // Bounds the wait on "/silent", well inside the 10 s that update() allows.
    d->Fetch.TimeoutMs = 1500;
    const struct {
      QByteArray path;
      const char* withoutCopy;
      const char* withCopy;
    } cases[] = {
        {"/gone/netdirect.inf", "Remote server \"Not Found\" error, request aborted",
         "Remote server \"Not Found\" error, using previous update"},
        {"/broken/netdirect.inf", "Connection error, request aborted", "Connection error, using previous update"},
        {"/empty/netdirect.inf", "Connection error, request aborted", "Connection error, using previous update"},
        {"/silent/netdirect.inf", "Connection error, request aborted", "Connection error, using previous update"},
        {"refused", "Connection error, request aborted", "Connection error, using previous update"},
    };
    auto run = [&](const QByteArray& path) {
      if (path == "refused") {
        links.URL = QStringLiteral("http://127.0.0.1:%1/netdirect.inf").arg(refusedPort);
        links.Execute();
        d->btnUpdate->click();
        QTRY_VERIFY_WITH_TIMEOUT(d->btnUpdate->isEnabled(), 10000);
      } else {
        update(links, server, path);
      }
    };
    // First pass: each failure with no copy on disk must leave no list and write no copy.
    for (const auto& c : cases) {
      QFile::remove(localCopy());
      run(c.path);
      QCOMPARE(d->StatusBar->currentMessage(), QString::fromUtf8(c.withoutCopy));
      QCOMPARE(d->tvDirect->topLevelItemCount(), 0);
      QVERIFY(!QFile::exists(localCopy()));
    }
    // One good fetch writes the copy; in the second pass every failure must leave the five tree
    // lines and the file's bytes untouched.
    update(links, server, "/good/netdirect.inf");
    for (const auto& c : cases) {
      run(c.path);
      QCOMPARE(d->StatusBar->currentMessage(), QString::fromUtf8(c.withCopy));
      QCOMPARE(treeText(d->tvDirect).size(), 5);
      QFile copy(localCopy());
      QVERIFY(copy.open(QIODevice::ReadOnly));
      QCOMPARE(copy.readAll(), kLinks);
    }
    // The window opens on the kept list, and says it is the last update's.
    d->hide();
    links.Execute();
    QCOMPARE(d->StatusBar->currentMessage(), TNetDialog::KeptListText());
    QCOMPARE(treeText(d->tvDirect).size(), 5);
    // Three links across the two groups: Zipper, Mail and Home.
    QCOMPARE(d->Urls().size(), 3);
  }
};

QV_QTEST_MAIN(ExportWindowsTest)
#include "export_windows_test.moc"
