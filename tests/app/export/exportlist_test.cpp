// The export list's four files, each read back by a tool of its own: xmllint for the XML
// and (as HTML) the page, Python's HTML parser for the page's text, LibreOffice for the
// workbook and the document.
#include "app/export/exportlist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <future>

#include "app/media/fileerrors.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

using qv::test::runProgram;

namespace {

// Texts a file name can hold that would break markup written without escaping.
const QString kHostile = QStringLiteral("<script>alert(1)</script> & \"q\" 'a' </td></tr>");
// Non-ASCII letters and a dash, with braces and a backslash that plain-text markup could treat as
// control words.
const QString kUnicode = QStringLiteral("Ünïcødé – 東京 {\\b x}");
// A control character (0x07) beside a tab, to see which of the two each format keeps.
const QString kControl = QStringLiteral("bell\x07" "tab\tend");

// Three tracks, each name built on one of the texts above and each with a time in a different
// form. The header and footer files are cleared so that no file left on disk can add lines to the
// page.
TExportList threeTracks(const QString& c0 = "MP3 Track Title-", const QString& c1 = "Time-") {
  TExportList list;
  list.SetColumnCaption(0, c0);
  list.SetColumnCaption(1, c1);
  list.AddRow("1 ." + kHostile, "3:45.500");
  list.AddRow("2 ." + kUnicode, "0:04.000");
  list.AddRow("3 ." + kControl, "1:02:03.004");
  list.HeaderFile.clear();
  list.FooterFile.clear();
  return list;
}

// An unreadable file gives an empty array, so a check on its start fails instead of stopping the
// test.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The table cells of a page as an HTML parser sees them, one line per cell, and whether
// the parser met any element besides the page's own.
const char* const kCellsScript = R"PY(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(); self.cell = None; self.cells = []; self.tags = set()
    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag in ('td', 'th'): self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.cell is not None: self.cells.append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())
print('TAGS ' + ' '.join(sorted(p.tags)))
for c in p.cells: print('CELL ' + c.replace('\n', '\\n'))
)PY";

}  // namespace

TEST(ExportList, HtmlPageKeepsEveryTextAsText) {
  const QString file = qv::test::tempDir() + "outputx.htm";
  threeTracks().SaveToHTML(file);
  // A well-formed page to an HTML parser.
  const auto lint = runProgram("xmllint", {"--html", "--noout", file}, 30000, {}, true);
  EXPECT_TRUE(lint.ok) << lint.failure.toStdString() << lint.out.toStdString();
  const auto parsed = runProgram("python3", {"-c", kCellsScript, file});
  ASSERT_TRUE(parsed.ok) << parsed.failure.toStdString() << parsed.err.toStdString();
  // Empty lines are dropped so that the trailing newline from print adds no blank entry.
  const QStringList lines = QString::fromUtf8(parsed.out).split('\n', Qt::SkipEmptyParts);
  // No element came from a track's name.
  EXPECT_EQ(lines.value(0), "TAGS body font head html meta table td th title tr");
  // Header cells come first, then two cells per track. The parser reads the 0x07 as U+FFFD and
  // keeps the tab as it is.
  const QStringList expected = {"CELL MP3 Track Title-", "CELL Time-", "CELL 1 ." + kHostile, "CELL 3:45.500",
                                "CELL 2 ." + kUnicode, "CELL 0:04.000",
                                "CELL 3 .bell\uFFFDtab\tend", "CELL 1:02:03.004"};
  // mid(1) skips the TAGS line and leaves only the cells.
  EXPECT_EQ(lines.mid(1), expected);
}

TEST(ExportList, HtmlPageTakesHeaderAndFooterLinesWhenTheirFilesExist) {
  const QString dir = qv::test::tempDir();
  TExportList list = threeTracks();
  list.HeaderFile = dir + "planetheader.htm";
  list.FooterFile = dir + "brand.htm";
  // Without them the table comes straight after the page's head.
  QByteArray page = list.HtmlText();
  // With both files missing, nothing comes between the opening body tag and the table.
  EXPECT_TRUE(page.contains("<body>\n<table")) << page.toStdString();
  QFile header(list.HeaderFile), footer(list.FooterFile);
  ASSERT_TRUE(header.open(QIODevice::WriteOnly) && footer.open(QIODevice::WriteOnly));
  header.write("<h1>My CD</h1>\n<p>side A</p>\n");
  footer.write("<p>made with quorvane</p>\n");
  header.close();
  footer.close();
  page = list.HtmlText();
  // Header text before the table and footer text after it. A negative index from a missing part
  // fails the h >= 0 check.
  const auto h = page.indexOf("<h1>My CD</h1>\n<p>side A</p>\n"), t = page.indexOf("<table"), f = page.indexOf("<p>made with");
  EXPECT_TRUE(h >= 0 && h < t && t < f) << page.toStdString();
}

TEST(ExportList, EmptyListWritesTheHeaderRowOnly) {
  TExportList list;
  list.SetColumnCaption(0, "MP3 Track Title-");
  list.SetColumnCaption(1, "Time-");
  const QByteArray page = list.HtmlText();
  // With no rows, only the caption row is written.
  EXPECT_EQ(page.count("<tr>"), 1);
  list.Clear();
  EXPECT_TRUE(list.Rows().empty());
  EXPECT_TRUE(list.ColumnCaption(0).isEmpty() && list.ColumnCaption(1).isEmpty());
}

TEST(ExportList, XmlDocumentIsValidWithOneRecordPerTrack) {
  const QString file = qv::test::tempDir() + "list.xml";
  // The captions are empty, so the element names come only from the list passed to SaveToXML.
  threeTracks("", "").SaveToXML(file, "MP3List", "Track", {"Track", "Time"});
  EXPECT_TRUE(readAll(file).startsWith("<?xml version=\"1.0\"?>\n<MP3List>"));
  const auto lint = runProgram("xmllint", {"--noout", file}, 30000, {}, true);
  EXPECT_TRUE(lint.ok) << lint.out.toStdString();
  // xmllint ends its output with a newline. It is cut off here so results compare with bare
  // strings.
  auto xpath = [&file](const QString& expr) {
    QString out = QString::fromUtf8(runProgram("xmllint", {"--xpath", expr, file}).out);
    if (out.endsWith('\n')) out.chop(1);
    return out;
  };
  EXPECT_EQ(xpath("count(/MP3List/Track)"), "3");
  // Three records with two fields each give six child elements.
  EXPECT_EQ(xpath("count(/MP3List/Track/*)"), "6");
  EXPECT_EQ(xpath("string(/MP3List/Track[1]/Track)"), "1 ." + kHostile);
  EXPECT_EQ(xpath("string(/MP3List/Track[2]/Track)"), "2 ." + kUnicode);
  // As in the page, the 0x07 comes back as U+FFFD and the tab survives.
  EXPECT_EQ(xpath("string(/MP3List/Track[3]/Track)"), "3 .bell\uFFFDtab\tend");
  EXPECT_EQ(xpath("string(/MP3List/Track[3]/Time)"), "1:02:03.004");
}

TEST(ExportList, WorkbookAndDocumentOpenInLibreOffice) {
  const QString dir = qv::test::tempDir();
  const TExportList list = threeTracks("Track", "Time");
  list.SaveToXLS(dir + "list.xls");
  list.SaveToDoc(dir + "list.doc");
  // Two conversions at once, each with a profile of its own.
  auto convert = [&dir](const QString& file, const QString& filter, const QString& profile) {
    // Conversions go into dir/out, each named after its source with the new extension.
    return runProgram("soffice", {"-env:UserInstallation=file://" + dir + profile, "--headless", "--convert-to", filter,
                                  "--outdir", dir + "out", dir + file},
                      240000, {}, true);
  };
  auto sheet = std::async(std::launch::async, convert, "list.xls", "csv:Text - txt - csv (StarCalc):44,34,76", "lo1");
  auto text = std::async(std::launch::async, convert, "list.doc", "txt:Text (encoded):UTF8", "lo2");
  // get() waits for both runs, so neither output is read before its conversion ends.
  const auto sheetRun = sheet.get(), textRun = text.get();
  ASSERT_TRUE(sheetRun.ok) << sheetRun.failure.toStdString() << sheetRun.out.toStdString();
  ASSERT_TRUE(textRun.ok) << textRun.failure.toStdString() << textRun.out.toStdString();

  QString csv = QString::fromUtf8(readAll(dir + "out/list.csv"));
  // A byte-order mark at the start is removed so the first row compares as plain text.
  csv.remove(QChar(0xFEFF));
  const QStringList rows = csv.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 4) << csv.toStdString();
  EXPECT_EQ(rows[0], "Track,Time");
  // The CSV writer quotes this field and doubles each quote inside it; the markup stays literal
  // text.
  EXPECT_EQ(rows[1], "\"1 .<script>alert(1)</script> & \"\"q\"\" 'a' </td></tr>\",3:45.500");
  EXPECT_EQ(rows[2], "2 ." + kUnicode + ",0:04.000");

  QString doc = QString::fromUtf8(readAll(dir + "out/list.txt"));
  doc.remove(QChar(0xFEFF));
  const QStringList cells = doc.split('\n', Qt::SkipEmptyParts);
  // The document's text gives one line per cell. The control character and the tab both come back
  // as spaces.
  const QStringList expected = {"Track", "Time", "1 ." + kHostile, "3:45.500", "2 ." + kUnicode, "0:04.000",
                                "3 .bell tab end", "1:02:03.004"};
  EXPECT_EQ(cells, expected) << doc.toStdString();
}

TEST(ExportList, FileThatCannotBeWrittenRaisesAndLeavesWhatIsThere) {
  const QString dir = qv::test::tempDir();
  // A file in a folder that does not exist cannot be created, so saving throws.
  EXPECT_THROW(threeTracks().SaveToHTML(dir + "missing/folder/out.htm"), qv::EFileError);
  // A folder in the file's place stays a folder.
  ASSERT_TRUE(QDir(dir).mkdir("taken.xml"));
  EXPECT_THROW(threeTracks().SaveToXML(dir + "taken.xml", "MP3List", "Track", {"Track", "Time"}), qv::EFileError);
  // The failed save left the folder in place and put nothing over it.
  EXPECT_TRUE(QFileInfo(dir + "taken.xml").isDir());
}
