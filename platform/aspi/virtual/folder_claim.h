#pragma once
// Who holds a recorder folder. Every process that opens a recorder keeps a shared claim
// on the folder's "recorder.lock" for as long as it runs; a tool that would put another
// disc in asks first whether some other process holds the folder, since that program
// keeps its own idea of the disc and would write it back over the new one.
//
// The claim is a POSIX record lock: it never conflicts within one process, and it ends
// with the process however that ends (no stale lock after a crash). Closing any claim
// on a folder ends all of that process's claims on it, so a process opens each folder
// once for as long as it needs it.
#include <QString>
#include <sys/types.h>

namespace qv::aspi {

class FolderClaim {
 public:
  FolderClaim() = default;
  explicit FolderClaim(const QString& folder);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  // The id of another process that holds the folder, or 0 when none does.
  pid_t OtherHolder() const;

 private:
  int fd_ = -1;
};

// "the recorder folder <folder> is in use by a running program (process <pid>); ..."
QString FolderInUseText(const QString& folder, pid_t holder);

}  // namespace qv::aspi
