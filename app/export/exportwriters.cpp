// The four export formats of the export list.
#include <QFile>
#include <QTextStream>

#include "app/export/exportlist.h"
#include "platform/paths/regularfile.h"

namespace {

// XML 1.0 admits tab, line feed, carriage return and the characters from U+0020 on (bar
// the two non-characters U+FFFE and U+FFFF); a file name may hold any other control
// character, which is given as U+FFFD so the document stays well formed.
QString xmlChars(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool allowed = u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u != 0xFFFE && u != 0xFFFF);
    out += allowed ? c : QChar(0xFFFD);
  }
  return out;
}

// Escaped for element content and quoted attribute values alike (HTML and XML).
QString markupEscape(const QString& text) { return xmlChars(text).toHtmlEscaped(); }

QString cellText(const QString& text) { return text.isEmpty() ? QStringLiteral("&nbsp;") : markupEscape(text); }

// The lines of a header or footer file; nothing when it cannot be read or is not a
// regular file (a pipe would hold the export, a device never end).
QString fileLines(const QString& fileName) {
  QFile file;
  if (fileName.isEmpty() || !qv::OpenRegularFile(file, fileName, nullptr, QIODevice::ReadOnly | QIODevice::Text)) return {};
  QString lines;
  QTextStream in(&file);
  while (!in.atEnd()) lines += in.readLine() + u'\n';
  return lines;
}

// RTF holds 7-bit text: the group and escape characters are escaped, other characters go
// as \uN with "?" for readers without Unicode, and control characters become blanks.
QByteArray rtfEscape(const QString& text) {
  QByteArray out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u'{' || u == u'}') {
      out += '\\';
      out += char(u);
    } else if (u < 0x20) {
      out += ' ';
    } else if (u < 0x80) {
      out += char(u);
    } else {
      out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
    }
  }
  return out;
}

}  // namespace

QByteArray TExportList::HtmlText() const {
  QString page = QStringLiteral(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>MP3 Playlist</title>\n</head>\n<body>\n");
  page += fileLines(HeaderFile);
  page += QStringLiteral("<table border=\"%1\" cellspacing=\"%2\" width=\"%3%\">\n")
              .arg(BorderSize)
              .arg(CellSpacing)
              .arg(WidthPercent);
  auto row = [this](const QString& tag, const QString& a, const QString& b) {
    // The table style opens each cell's text and is closed with it.
    return QStringLiteral("<tr><%1>%2%3</font></%1><%1>%2%4</font></%1></tr>\n").arg(tag, TableStyle, cellText(a), cellText(b));
  };
  page += row(QStringLiteral("th"), captions_[0], captions_[1]);
  for (const Row& r : rows_) page += row(QStringLiteral("td"), r.Caption, r.SubItem);
  page += QStringLiteral("</table>\n");
  page += fileLines(FooterFile);
  page += QStringLiteral("</body>\n</html>\n");
  return page.toUtf8();
}

QByteArray TExportList::XmlText(const QString& root, const QString& record, const QStringList& fields) const {
  QString doc = QStringLiteral("<?xml version=\"1.0\"?>\n<%1>\n").arg(root);
  for (const Row& r : rows_) {
    doc += QStringLiteral("  <%1>\n").arg(record);
    const QString values[] = {r.Caption, r.SubItem};
    for (int i = 0; i < fields.size() && i < 2; ++i)
      doc += QStringLiteral("    <%1>%2</%1>\n").arg(fields[i], markupEscape(values[i]));
    doc += QStringLiteral("  </%1>\n").arg(record);
  }
  doc += QStringLiteral("</%1>\n").arg(root);
  return doc.toUtf8();
}

QByteArray TExportList::XlsText() const {
  QString book = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
      " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
      " <Worksheet ss:Name=\"Playlist\">\n"
      "  <Table>\n"
      "   <Column ss:Width=\"240\"/>\n"
      "   <Column ss:Width=\"70\"/>\n");
  auto row = [](const QString& a, const QString& b) {
    return QStringLiteral(
               "   <Row><Cell><Data ss:Type=\"String\">%1</Data></Cell><Cell><Data ss:Type=\"String\">%2</Data></Cell></Row>\n")
        .arg(markupEscape(a), markupEscape(b));
  };
  book += row(captions_[0], captions_[1]);
  for (const Row& r : rows_) book += row(r.Caption, r.SubItem);
  book += QStringLiteral("  </Table>\n </Worksheet>\n</Workbook>\n");
  return book.toUtf8();
}

QByteArray TExportList::DocText() const {
  // One table: a row of captions, then one row per track; the cells are 240 and 70
  // pixels wide as in the list, in twips at 96 pixels an inch.
  QByteArray doc = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Tahoma;}}\n\\f0\\fs20\n";
  auto row = [](const QString& a, const QString& b, bool bold) {
    QByteArray r = "\\trowd\\trgaph70\\cellx3600\\cellx4650\n";
    const QByteArray on = bold ? "\\b " : "", off = bold ? "\\b0" : "";
    r += "\\pard\\intbl " + on + rtfEscape(a) + off + "\\cell\\pard\\intbl " + on + rtfEscape(b) + off + "\\cell\\row\n";
    return r;
  };
  doc += row(captions_[0], captions_[1], true);
  for (const Row& r : rows_) doc += row(r.Caption, r.SubItem, false);
  doc += "\\pard\\par\n}\n";
  return doc;
}
