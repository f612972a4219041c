#pragma once
// Who holds a recorder folder. The folder is one drive, and every process that opens it
// shares that drive, as programs share a real recorder; the locks on the folder's
// "recorder.lock" say who uses it for what:
//
// - byte 0, shared, for as long as a process has the recorder open: a tool that would
//   put another disc in asks first whether some other process has the folder open;
// - byte 1, exclusive, while a process holds the drive for a job (from its first command
//   to its end) or has a recording under way: every other process is refused the drive
//   meanwhile, as a real recorder opened exclusively by a burning program is;
// - byte 2, exclusive, while a process serves one command: it reads the disc files as
//   they are now, acts, and writes them back before the next process may act, so no
//   process ever writes its older view of the disc over a newer one.
//
// These are POSIX record locks: they never conflict within one process, and they end
// with the process however that ends (no stale lock after a crash). Closing any claim
// on a folder ends all of that process's claims on it, so a process opens each folder
// once for as long as it needs it.
#include <QString>
#include <sys/types.h>

namespace qv::aspi {

class FolderClaim {
 public:
  enum class Mode {
    Open,     // the recorder is open in this process (byte 0 held for the claim's life)
    Inspect,  // only looks: holds nothing and creates no lock file
  };
  FolderClaim() = default;
  explicit FolderClaim(const QString& folder, Mode mode = Mode::Open);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  // The id of another process that has the folder open, or 0 when none does.
  pid_t OtherHolder() const;
  // The id of another process that holds the drive, or 0 when none does.
  pid_t DriveHolder() const;
  // Holds the drive for this process; false when another process holds it.
  bool HoldDrive();
  void ReleaseDrive();
  // Waits until no other process is serving a command, then keeps them waiting until
  // EndCommand.
  void BeginCommand();
  void EndCommand();

 private:
  pid_t holderOf(off_t byte) const;
  bool setLock(short type, off_t byte, bool wait);

  int fd_ = -1;
};

// "the recorder folder <folder> is in use by a running program (process <pid>), ..."
QString FolderInUseText(const QString& folder, pid_t holder);
// "<folder>: in use by another program (process <pid>)." - the words a real recorder
// opened exclusively by another program gets.
QString DriveInUseText(const QString& folder, pid_t holder);

}  // namespace qv::aspi
