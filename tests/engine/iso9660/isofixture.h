#pragma once
// Fixture trees for the data disc tests, the expected tree an ISO 9660 reader must
// extract from them (names as the builder maps them, refused entries absent), and the
// independent judges: isoinfo, xorriso, bsdtar and diff.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "engine/iso9660/datadiscjob.h"
#include "engine/iso9660/filesystemtree.h"

namespace qv::test {

// A job status that cancels the job at the first log line starting with `cancelAt`, as
// a user pressing Cancel would.
class CancellingStatus : public RecordingJobStatus {
 public:
  QString cancelAt;

 protected:
  void ShowLogLine(const QString& line) override {
    RecordingJobStatus::ShowLogLine(line);
    if (!cancelAt.isEmpty() && line.startsWith(cancelAt)) Cancelled.Set();
  }
};

// Hands the tree to the job as the drive chooser does; with `image` set, the job
// writes only that image file.
void fillJob(TDataDiscJob& job, const TFileSystemTree& tree, const QString& isoFileName, bool imageOnly);

// Writes `bytes` bytes of a pattern that differs per file (seeded by `seed`).
bool writePatternFile(const QString& path, qint64 bytes, int seed);

// Under `root`: "src" with empty and 4097-byte files, three levels of folders, a long
// name, a hidden and a read-only file, a link back to "src", a pipe and two names that
// differ only in case. Returns the path of "src".
QString makeFixtureTree(const QString& root);
// The tree an extraction must equal: `source` copied under upper-cased names, without
// the loop, the pipe and the refused lower-case twin.
bool makeExpectedTree(const QString& source, const QString& expected);

// Extracts the image (from `sessionStart` on, for a later session of a disc) with
// xorriso into `into`; the failure text, or empty.
QString extractWithXorriso(const QString& image, const QString& into, int sessionStart = 0);
// diff -r of two trees; the differences, or empty when equal.
QString diffTrees(const QString& a, const QString& b);
// Makes every folder below `root` writable again, so the temporary folders can go.
void makeWritable(const QString& root);

}  // namespace qv::test
