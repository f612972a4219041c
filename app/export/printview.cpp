/*
 * Shows a local page in a read-only browser that follows no links and loads only local resources,
 * and prints it on request. Print asks PrintDialog first. PrintPage then lays a copy of the shown
 * document out on the printer page by page, between a header band and a footer band.
 */
#include "app/export/printview.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <memory>

TPreviewBrowser::TPreviewBrowser(QWidget* parent) : QTextBrowser(parent) {
  // A clicked link neither changes the page nor goes to the system's browser.
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant TPreviewBrowser::loadResource(int type, const QUrl& name) {
  // Relative names were resolved against the page, a local file; anything else (http,
  // ftp, data from elsewhere) is not fetched.
  if (!name.isLocalFile() && !name.isRelative()) return {};
  return QTextBrowser::loadResource(type, name);
}

// Accepting the event without building a menu means no context menu appears at all.
void TPreviewBrowser::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

TIEPrint::TIEPrint(const QString& pageFile, QPrinter& printer, QWidget* parent)
    : QDialog(parent), pageFile_(pageFile), printer_(printer) {
  setObjectName(QStringLiteral("IEPrint"));
  setWindowTitle(QStringLiteral("Digital MP3 Playlist Print Preview-"));
  setFixedSize(426, 318);
  wb = new TPreviewBrowser(this);
  wb->setObjectName(QStringLiteral("wb"));
  wb->setAccessibleName(QStringLiteral("Playlist Print Preview"));
  wb->setGeometry(3, 1, 418, 281);
  FlatButton1 = new QPushButton(QStringLiteral("&Print Playlist"), this);
  FlatButton1->setObjectName(QStringLiteral("FlatButton1"));
  FlatButton1->setGeometry(3, 288, 120, 24);
  FlatButton2 = new QPushButton(QStringLiteral("&Close"), this);
  FlatButton2->setObjectName(QStringLiteral("FlatButton2"));
  FlatButton2->setGeometry(341, 288, 80, 24);
  PrintDialog = [this](QPrinter& p) {
    QPrintDialog dialog(&p, this);
    return dialog.exec() == QDialog::Accepted;
  };
  connect(FlatButton1, &QPushButton::clicked, this, &TIEPrint::FlatButton1Click);
  connect(FlatButton2, &QPushButton::clicked, this, &QDialog::close);
  FormCreate();
}

void TIEPrint::FormCreate() { wb->setSource(QUrl::fromLocalFile(pageFile_)); }

void TIEPrint::FlatButton1Click() {
  // Prints only when the dialog answers yes; the printer keeps whatever the dialog set for the
  // next print.
  if (PrintDialog && PrintDialog(printer_)) PrintPage(printer_);
}

void TIEPrint::PrintPage(QPrinter& printer) const {
  constexpr double kMarginInch = 0.75;
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(kMarginInch, kMarginInch, kMarginInch, kMarginInch), QPageLayout::Inch);
  QPainter painter;
  if (!painter.begin(&printer)) return;
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  const QFontMetricsF lines(painter.font(), &printer);
  // Header and footer each take one and a half text lines; the document gets the height between
  // them.
  const double band = lines.height() * 1.5;
  const QRectF body(0, band, page.width(), page.height() - 2 * band);

  // A clone, so that laying it out for the printer leaves the preview's own layout untouched.
  std::unique_ptr<QTextDocument> doc(wb->document()->clone());
  doc->documentLayout()->setPaintDevice(&printer);
  doc->setPageSize(body.size());
  // At least one page, so an empty document still prints its header and footer.
  const int pages = qMax(1, doc->pageCount());
  // "&w&bPage &p of &P" above, "&u&b&d" below: left part, then the right-aligned part.
  const QString title = wb->documentTitle();
  const QString address = wb->source().toString();
  const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  QFont bold = painter.font();
  bold.setBold(true);
  for (int p = 0; p < pages; ++p) {
    if (p > 0) printer.newPage();
    painter.setFont(bold);
    const QRectF head(0, 0, page.width(), band), foot(0, page.height() - band, page.width(), band);
    painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, address);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, date);
    painter.save();
    // Page p shows the document slice from p·h to (p+1)·h, where h is the body height. With h =
    // 900 and p = 1, the painter shifts up by 900 less the band, so y = 900 lands at the body's
    // top, and the clip keeps only that slice.
    painter.translate(body.left(), body.top() - p * body.height());
    const QRectF clip(0, p * body.height(), body.width(), body.height());
    doc->drawContents(&painter, clip);
    painter.restore();
  }
  painter.end();
}
