#include "app/export/exportlist.h"

#include "app/media/fileerrors.h"
#include "platform/paths/savefile.h"

namespace {

// Written beside the target and put in its place only when complete, so a failed write
// leaves an earlier file as it was.
void writeWhole(const QString& fileName, const QByteArray& bytes) {
  QString error;
  if (!qv::SaveWholeFile(fileName, bytes, &error))
    throw qv::EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error));
}

}  // namespace

void TExportList::Clear() {
  rows_.clear();
  captions_ = {};
}

void TExportList::SetColumnCaption(int column, const QString& caption) { captions_.at(size_t(column)) = caption; }

void TExportList::AddRow(const QString& caption, const QString& subItem) { rows_.push_back({caption, subItem}); }

void TExportList::SaveToHTML(const QString& fileName) const { writeWhole(fileName, HtmlText()); }

void TExportList::SaveToXML(const QString& fileName, const QString& root, const QString& record,
                            const QStringList& fields) const {
  writeWhole(fileName, XmlText(root, record, fields));
}

void TExportList::SaveToXLS(const QString& fileName) const { writeWhole(fileName, XlsText()); }

void TExportList::SaveToDoc(const QString& fileName) const { writeWhole(fileName, DocText()); }
