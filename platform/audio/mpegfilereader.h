#pragma once
// An MPEG audio file opened once for everything that reads it: an import's header search,
// ID3v1 tag and frame scan, and libmpg123 when it scans or decodes the file. The first
// block, where nearly every file has its first frames and its VBR header, is read when
// the file is opened; other reads go through one moving block, so the many small reads
// of a header search, a frame scan or a decode (libmpg123 reads each frame's header and
// body separately) cost few system calls.
#include <sys/stat.h>

#include <QString>
#include <cstdint>
#include <memory>

struct mpg123_handle_struct;

namespace qv {

// libmpg123 before 1.27 wants one initialisation per process before its first handle;
// later versions ignore it. Every maker of a handle calls this first.
void InitMpg123();

class MpegFileReader {
 public:
  // The size of the first block and of the moving block for an import, which mostly
  // reads a file's head: a whole file's decode reads ahead further (kDecodeBlockSize).
  static constexpr int64_t kBlockSize = 16384;
  static constexpr int64_t kDecodeBlockSize = 65536;

  // Opens `fileName` for reading; Error() tells whether that worked.
  explicit MpegFileReader(const QString& fileName, int64_t blockSize = kBlockSize);
  ~MpegFileReader();
  MpegFileReader(const MpegFileReader&) = delete;
  MpegFileReader& operator=(const MpegFileReader&) = delete;

  const QString& FileName() const { return fileName_; }
  // 0 once the file is open and its status read, else the errno value of the failure
  // (EISDIR for a folder, EINVAL for a pipe, device or socket).
  int Error() const { return error_; }
  // Why it could not be opened, as words that follow its name ("is a named pipe (FIFO),
  // not a regular file"); empty once it is open.
  const QString& Problem() const { return problem_; }
  bool IsOpen() const { return error_ == 0; }
  const struct stat& Status() const { return status_; }
  int64_t Size() const { return int64_t(status_.st_size); }

  // Copies `count` bytes from `pos`; false when the file has fewer or cannot be read.
  bool ReadAt(int64_t pos, uint8_t* out, int64_t count);
  bool ByteAt(int64_t pos, uint8_t& byte);
  // Copies up to `count` bytes from `pos`: fewer only at the end of the file (0 there),
  // -1 when the file cannot be read.
  int64_t ReadSome(int64_t pos, uint8_t* out, int64_t count);

  // Opens `handle` on this file from its start, libmpg123 reading through this reader
  // (one handle at a time) until the handle is closed. False when the file is not open
  // or libmpg123 cannot open it (the handle's error then says why).
  bool OpenIn(mpg123_handle_struct* handle);

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> data;
    int64_t start = 0;
    int64_t length = 0;
    bool Holds(int64_t pos, int64_t count) const { return pos >= start && pos + count <= start + length; }
  };
  bool Fill(Block& block, int64_t pos);
  int64_t Pread(int64_t pos, uint8_t* out, int64_t count);
  // libmpg123's read and seek callbacks.
  struct Stream;

  QString fileName_;
  int64_t blockSize_;
  // Where libmpg123 reads next.
  int64_t streamPos_ = 0;
  int fd_ = -1;
  int error_ = 0;
  QString problem_;
  struct stat status_ {};
  Block head_;
  Block moving_;
};

}  // namespace qv
