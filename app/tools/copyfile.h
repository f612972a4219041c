#pragma once
// The file copier: copies or moves one file. The new file is written beside its
// destination under a temporary name and put in place only when every byte is written,
// so a full disk or a failed write never leaves a half file, never costs the old
// destination and never deletes the source of a move. A destination that exists is
// never appended to: the owner chooses to replace it, skip the file, or keep both.
#include <QDateTime>
#include <QString>
#include <functional>

namespace qv {

class TSaveFile;

enum TCopyOrMove { swCCopy, swCMove };
enum TOverOrAppend { swCAppend, swCOver };
enum TOverDialogs { swCNone, swCDialogs };
enum TProgressOrSilent { swCSilent, swCProgress };
enum TRequestOrSilent { swCSilented, swCRequest };
enum TBackupOrThrow { swCThrow, swCBackup };
enum TSetFileDate { swCActual, swCSource, swCDest };

enum class TConflictChoice { Replace, Skip, KeepBoth };

// Cancelled: the copy was stopped between two blocks; source and destination are as
// they were before.
enum class TCopyResult { Done, Skipped, Failed, Cancelled };

class TCopyFile {
 public:
  TCopyOrMove CopyOrMove = swCCopy;
  // Kept for stored settings; a name conflict always goes through OnConflict.
  TOverOrAppend OverOrAppend = swCAppend;
  TOverDialogs OverDialogs = swCNone;
  TProgressOrSilent ProgressOrSilent = swCSilent;
  TRequestOrSilent RequestOrSilent = swCSilented;
  TBackupOrThrow BackupOrThrow = swCThrow;
  TSetFileDate DateOptions = swCActual;
  QString Source;
  QString Destination;

  std::function<void()> OnCopy;               // before each block
  std::function<void(int)> OnProgress;        // 0..100
  std::function<void(const QString&)> OnDialog;  // a problem, instead of the message box
  // Asked when the destination exists; unassigned, both files are kept.
  std::function<TConflictChoice(const QString& destination)> OnConflict;
  // Asked before each block (from the thread that runs Execute): true stops the copy.
  std::function<bool()> Cancelled;

  static constexpr qint64 kBlockSize = 4096;

  // Copies or moves Source to Destination (or to a free "name (n).ext" beside it when
  // both are kept). Done also for a move of a file onto itself, which changes nothing.
  TCopyResult Execute();
  // Where the file went after Done.
  QString FinalDestination() const { return FFinal; }
  // Why Execute failed.
  QString LastError() const { return FError; }

 private:
  TCopyResult Fail(const QString& message);
  // Done, Failed or Cancelled; the temporary file is gone unless Done.
  TCopyResult CopyBytes(TSaveFile& out, qint64 size);

  QString FFinal;
  QString FError;
};

// "name (2).ext", "name (3).ext", ... : the first that does not exist.
QString FreeNameBeside(const QString& path);

}  // namespace qv
