#pragma once
// A full disk for one scope: the process may not grow any file beyond `bytes`, so a write
// past it fails with EFBIG as a write to a full disk fails with ENOSPC. SIGXFSZ, which
// would otherwise end the process at that write, is ignored meanwhile.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace qv::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

}  // namespace qv::test
