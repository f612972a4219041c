#pragma once
// The export list "export1": a two-column list (track caption and playing time) that the
// playlist's exports fill and then write as an HTML page, an XML document, an Excel
// workbook or a Word document.
//
// No spreadsheet or word processor is driven: the workbook is written as SpreadsheetML
// (the XML workbook format Excel and LibreOffice read, under the ".xls" name the user
// chose) and the document as RTF (which Word and LibreOffice read under ".doc").
// Every text is escaped for the format it goes into, so a file name cannot add markup.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TExportList {
 public:
  struct Row {
    QString Caption;
    QString SubItem;
  };

  // Removes every row and empties both column captions.
  void Clear();
  void SetColumnCaption(int column, const QString& caption);
  QString ColumnCaption(int column) const { return captions_.at(size_t(column)); }
  void AddRow(const QString& caption, const QString& subItem);
  const std::vector<Row>& Rows() const { return rows_; }

  // The page's header and footer files: their lines go before and after the table when
  // the files exist (they are the user's or the installation's HTML and pass unchanged).
  QString HeaderFile = QStringLiteral("planetheader.htm");
  QString FooterFile = QStringLiteral("brand.htm");
  // The table's look.
  int BorderSize = 0;
  int CellSpacing = 1;
  int WidthPercent = 100;
  QString TableStyle = QStringLiteral("<Font size=\"1\" face=\"Tahoma\">");

  // Each writer replaces the file only once it is complete; throws qv::EFileError naming
  // the file when it cannot be written.
  void SaveToHTML(const QString& fileName) const;
  void SaveToXML(const QString& fileName, const QString& root, const QString& record, const QStringList& fields) const;
  void SaveToXLS(const QString& fileName) const;
  void SaveToDoc(const QString& fileName) const;

  // The texts of the four files (what the writers above save).
  QByteArray HtmlText() const;
  QByteArray XmlText(const QString& root, const QString& record, const QStringList& fields) const;
  QByteArray XlsText() const;
  QByteArray DocText() const;

 private:
  std::array<QString, 2> captions_;
  std::vector<Row> rows_;
};
