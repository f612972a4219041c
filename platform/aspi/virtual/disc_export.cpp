#include "platform/aspi/virtual/disc_export.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/aspi/virtual/sector_synthesis.h"
#include "platform/paths/regularfile.h"

namespace qv::aspi {

namespace {

QString msfText(int32_t lba) {
  uint8_t m, s, f;
  lbaToMsf(lba, m, s, f);
  return QString::asprintf("%02d:%02d:%02d", m, s, f);
}

// A position in the image file, in frames, as a cue sheet writes it.
QString cueTime(int64_t frames) {
  return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(frames / 4500),
                           static_cast<long long>(frames / 75 % 60), static_cast<long long>(frames % 75));
}

QString cueType(TrackMode mode) {
  switch (mode) {
    case TrackMode::Audio: return "AUDIO";
    case TrackMode::Mode1: return "MODE1/2352";
    case TrackMode::Mode2: return "MODE2/2352";
  }
  return "AUDIO";
}

QString statusName(VirtualDisc::Status s) {
  switch (s) {
    case VirtualDisc::Status::Blank: return "blank";
    case VirtualDisc::Status::Appendable: return "appendable";
    case VirtualDisc::Status::Complete: return "complete";
  }
  return "blank";
}

}  // namespace

QString tocText(const VirtualDisc& d) {
  QString t;
  t += QString("disc %1, %2 session(s), first lead-in %3 (%4)\n")
           .arg(statusName(d.status))
           .arg(d.sessions.size())
           .arg(msfText(d.firstLeadIn))
           .arg(d.firstLeadIn);
  for (const auto& s : d.sessions) {
    t += QString("session %1 %2 lead-in %3 (%4) lead-out %5 (%6) disc type %7\n")
             .arg(s.number)
             .arg(s.closed ? "closed" : "open")
             .arg(msfText(s.leadInStart))
             .arg(s.leadInStart)
             .arg(msfText(s.leadOutStart))
             .arg(s.leadOutStart)
             .arg(QString::asprintf("%02X", s.discType));
    for (const auto& tr : d.tracks) {
      if (tr.session != s.number) continue;
      t += QString("  track %1 %2 control %3 pregap %4 start %5 (%6) length %7")
               .arg(tr.number, 2, 10, QChar('0'))
               .arg(trackModeName(tr.mode), -5)
               .arg(tr.control)
               .arg(tr.pregap)
               .arg(tr.start)
               .arg(msfText(tr.start))
               .arg(tr.length);
      for (size_t i = 0; i < tr.indexes.size(); ++i)
        t += QString(" index %1 %2").arg(i + 2, 2, 10, QChar('0')).arg(tr.indexes[i]);
      t += tr.runOut ? QString(" run-out %1\n").arg(tr.runOut) : QString("\n");
    }
  }
  if (d.status != VirtualDisc::Status::Complete)
    t += QString("next writable %1, last possible lead-out %2 (%3)\n")
             .arg(d.nextWritable)
             .arg(d.lastLeadOut)
             .arg(msfText(d.lastLeadOut));
  return t;
}

namespace {

// The export is copied in large blocks: a session is up to 800 MB, and sector-sized
// reads and writes (with a seek each) cost far more than the bytes themselves.
constexpr int kSector = 2352;
constexpr int kBufferSectors = 448;  // about 1 MB
constexpr int64_t kCopyChunk = int64_t(1) << 30;

// A file of the export, written under a temporary name and put in place by rename, so
// that a reader never sees half of it. Not synced to the device: the export is made
// again from the disc whenever asked, and waiting for 800 MB to reach the disk would
// hold SYNCHRONIZE CACHE for seconds.
class ExportFile {
 public:
  explicit ExportFile(QString path) : path_(std::move(path)) {}
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  ~ExportFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.isEmpty()) ::unlink(QFile::encodeName(temp_).constData());
  }

  const QString& path() const { return path_; }

  bool open() {
    // Unique within the process too: two recorders may export to one folder at once.
    static std::atomic<unsigned> serial{0};
    temp_ = path_ + QString(".%1-%2.part").arg(::getpid()).arg(serial++);
    const QByteArray name = QFile::encodeName(temp_);
    ::unlink(name.constData());
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) temp_.clear();
    return fd_ >= 0;
  }

  // Room for the next sector, filled by the caller.
  uint8_t* nextSector() {
    if (buffer_.empty()) buffer_.resize(size_t(kBufferSectors) * kSector);
    if (used_ == buffer_.size() && !flush()) return nullptr;
    uint8_t* at = buffer_.data() + used_;
    used_ += kSector;
    return at;
  }

  bool write(const void* bytes, size_t length) {
    if (!flush()) return false;
    return writeAll(static_cast<const uint8_t*>(bytes), length);
  }

  // Bytes of another file, straight from the kernel's page cache when the file system
  // allows (copy_file_range), else read and written through the buffer. copied: bytes
  // in place, short of `length` only when the source ended early (false, errno 0).
  bool copy(int from, int64_t offset, int64_t length, int64_t& copied) {
    copied = 0;
    if (!flush()) return false;
    while (copied < length && directCopy_) {
      loff_t in = offset + copied;
      loff_t out = position_;
      const ssize_t n = ::copy_file_range(from, &in, fd_, &out, size_t(std::min(length - copied, kCopyChunk)), 0);
      if (n > 0) {
        copied += n;
        position_ += n;
      } else if (n == 0) {
        errno = 0;
        return false;
      } else if (errno == EINTR) {
        continue;
      } else if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF ||
                 errno == EPERM) {
        directCopy_ = false;  // not between these files: plain reads and writes from here on
      } else {
        return false;
      }
    }
    if (buffer_.empty()) buffer_.resize(size_t(kBufferSectors) * kSector);
    while (copied < length) {
      const auto want = size_t(std::min<int64_t>(length - copied, int64_t(buffer_.size())));
      const ssize_t n = ::pread(from, buffer_.data(), want, offset + copied);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = 0;
        return false;
      }
      if (!writeAll(buffer_.data(), size_t(n))) return false;
      copied += n;
    }
    return true;
  }

  // The whole of another file as this one without copying a byte: a clone where the
  // file system shares blocks copy-on-write, else a second name for the same file, made
  // read-only (see disc_export.h). False, with the temporary file still open and empty,
  // when neither is possible.
  bool share(const QString& from) {
    const QByteArray source = QFile::encodeName(from);
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const bool cloned = ::ioctl(fd_, FICLONE, in) == 0;
    struct stat st {};
    const bool known = ::fstat(in, &st) == 0;
    ::close(in);
    if (cloned) return true;
    if (!known) return false;
    const QByteArray name = QFile::encodeName(temp_);
    ::close(fd_);
    fd_ = -1;
    ::unlink(name.constData());
    if (::link(source.constData(), name.constData()) == 0) {
      linked_ = true;
      if (::chmod(name.constData(), st.st_mode & 07555) == 0) return true;
      ::unlink(name.constData());
      linked_ = false;
    }
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) temp_.clear();
    return false;
  }

  bool commit() {
    if (fd_ >= 0) {
      if (!flush()) return false;
      const int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) return false;
    }
    const QByteArray name = QFile::encodeName(temp_);
    if (::rename(name.constData(), QFile::encodeName(path_).constData()) != 0) return false;
    // Renaming a name onto another name of the same file leaves both: an export shared
    // with the file it already shared.
    if (linked_) ::unlink(name.constData());
    temp_.clear();
    return true;
  }

 private:
  bool flush() {
    const size_t used = used_;
    used_ = 0;
    return writeAll(buffer_.data(), used);
  }

  bool writeAll(const uint8_t* bytes, size_t length) {
    while (length > 0) {
      const ssize_t n = ::pwrite(fd_, bytes, length, position_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      bytes += n;
      length -= size_t(n);
      position_ += n;
    }
    return true;
  }

  QString path_;
  QString temp_;
  int fd_ = -1;
  int64_t position_ = 0;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  bool directCopy_ = true;
  bool linked_ = false;
};

// Calls run(extent, from, to) for each stretch of [from, to) whose sectors come from one
// extent (null where none holds them), in order, while it returns true.
template <typename Run>
bool forEachRun(const VirtualDisc& disc, int32_t from, int32_t to, Run run) {
  for (int32_t lba = from; lba < to;) {
    const SectorExtent* e = disc.extentAt(lba);
    // The run ends where the extent does or where another one starts, whichever is
    // first, so that each sector comes from the extent a single read would pick.
    int32_t end = e ? static_cast<int32_t>(std::min<int64_t>(to, int64_t(e->lba) + e->count)) : to;
    for (const SectorExtent& other : disc.extents)
      if (other.count > 0 && other.lba > lba && other.lba < end) end = other.lba;
    if (!run(e, lba, end)) return false;
    lba = end;
  }
  return true;
}

// Whether disc.bin would hold exactly the bytes of `file`, the recorder's own sectors:
// every sector of every track stored whole in it, in the file's order from its first
// byte to its last, with no run-out or generated sector between them.
bool exportIsWholeFile(const VirtualDisc& d, const QString& file) {
  if (file.isEmpty() || d.kind != VirtualDisc::Kind::Recorded || d.tracks.empty()) return false;
  const QString path = QFileInfo(file).absoluteFilePath();
  int64_t position = 0;
  for (const auto& t : d.tracks) {
    if (t.runOut != 0) return false;
    const bool stored = forEachRun(d, t.pregapStart(), t.end(), [&](const SectorExtent* e, int32_t lba, int32_t end) {
      if (!e || e->source != SectorExtent::Source::File || e->sectorSize != kSector || e->file != path ||
          e->offset + int64_t(lba - e->lba) * kSector != position)
        return false;
      position += int64_t(end - lba) * kSector;
      return true;
    });
    if (!stored) return false;
  }
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == position;
}

bool writeWhole(const QString& path, const QByteArray& bytes) {
  ExportFile f(path);
  return f.open() && f.write(bytes.constData(), size_t(bytes.size())) && f.commit();
}

// Writes the sectors of a stretch of LBAs to disc.bin: runs stored whole are copied
// from their file in one piece; everything else is made a sector at a time.
class SectorCopier {
 public:
  SectorCopier(const VirtualDisc& disc, ExportFile& bin) : disc_(disc), bin_(bin) {}

  bool copy(int32_t from, int32_t to, QString* error) {
    return forEachRun(disc_, from, to, [&](const SectorExtent* e, int32_t lba, int32_t end) {
      return e ? copyRun(*e, lba, end, error) : zeros(end - lba, error);
    });
  }

  // A track's empty sectors (silence, or data sectors of zeros).
  bool empty(TrackMode mode, int32_t from, int32_t to, QString* error) {
    for (int32_t lba = from; lba < to; ++lba) {
      uint8_t* out = bin_.nextSector();
      if (!out) return writeFailed(error);
      synthesizeSector(mode, lba, nullptr, out);
    }
    return true;
  }

 private:
  bool writeFailed(QString* error) {
    if (error) *error = "cannot write " + bin_.path();
    return false;
  }

  bool zeros(int32_t count, QString* error) {
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* out = bin_.nextSector();
      if (!out) return writeFailed(error);
      std::memset(out, 0, kSector);
    }
    return true;
  }

  QFile* source(const QString& path, QString* error) {
    auto& slot = files_[path];
    if (!slot) {
      slot = std::make_unique<QFile>();
      QString why;
      if (!OpenRegularFile(*slot, path, &why, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        slot.reset();
        if (error) *error = "cannot open " + path + ": it " + why;
        return nullptr;
      }
    }
    return slot.get();
  }

  bool copyRun(const SectorExtent& e, int32_t from, int32_t to, QString* error) {
    if (e.source != SectorExtent::Source::File)
      return empty(e.source == SectorExtent::Source::Silence ? TrackMode::Audio : e.mode, from, to, error);
    QFile* file = source(e.file, error);
    if (!file) return false;
    const int64_t offset = e.offset + int64_t(from - e.lba) * e.sectorSize;
    auto readFailed = [&](int32_t lba) {
      if (error) *error = "cannot read sector " + QString::number(lba) + " from " + e.file;
      return false;
    };
    if (e.sectorSize == kSector) {
      int64_t copied = 0;
      if (bin_.copy(file->handle(), offset, int64_t(to - from) * kSector, copied)) return true;
      // A source that ends early names its first missing sector, as a sector-by-sector
      // read would; anything else is a failing write.
      if (errno == 0 || copied % kSector != 0) return readFailed(from + int32_t(copied / kSector));
      return writeFailed(error);
    }
    // User data to be made into whole sectors.
    std::vector<uint8_t> user(size_t(std::min(to - from, kBufferSectors)) * e.sectorSize);
    for (int32_t lba = from; lba < to;) {
      const int32_t n = std::min(to - lba, kBufferSectors);
      const auto want = int64_t(n) * e.sectorSize;
      int64_t got = 0;
      while (got < want) {
        const ssize_t r = ::pread(file->handle(), user.data() + got, size_t(want - got),
                                  offset + int64_t(lba - from) * e.sectorSize + got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return readFailed(lba + int32_t(got / e.sectorSize));
        got += r;
      }
      for (int32_t i = 0; i < n; ++i) {
        uint8_t* out = bin_.nextSector();
        if (!out) return writeFailed(error);
        synthesizeSector(e.mode, lba + i, user.data() + int64_t(i) * e.sectorSize, out);
      }
      lba += n;
    }
    return true;
  }

  const VirtualDisc& disc_;
  ExportFile& bin_;
  std::map<QString, std::unique_ptr<QFile>> files_;
};

}  // namespace

bool exportDisc(const VirtualDisc& d, const QString& folder, QString* error, const QString& ownData) {
  const QDir dir(folder);
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  ExportFile bin(dir.filePath("disc.bin"));
  if (!bin.open()) return fail("cannot write " + bin.path());
  const bool shared = exportIsWholeFile(d, ownData) && bin.share(ownData);
  QString cue = "FILE \"disc.bin\" BINARY\n";
  SectorCopier sectors(d, bin);
  int64_t position = 0;  // frames written to disc.bin
  int session = 0;
  QString copyError;
  for (const auto& t : d.tracks) {
    if (d.sessions.size() > 1 && t.session != session) cue += QString("  REM SESSION %1\n").arg(t.session, 2, 10, QChar('0'));
    session = t.session;
    cue += QString("  TRACK %1 %2\n").arg(t.number, 2, 10, QChar('0')).arg(cueType(t.mode));
    if (t.pregap > 0) cue += "    INDEX 00 " + cueTime(position) + "\n";
    cue += "    INDEX 01 " + cueTime(position + t.pregap) + "\n";
    for (size_t i = 0; i < t.indexes.size(); ++i)
      cue += QString("    INDEX %1 ").arg(i + 2, 2, 10, QChar('0')) + cueTime(position + (t.indexes[i] - t.pregapStart())) + "\n";
    if (!shared) {
      if (!sectors.copy(t.pregapStart(), t.end(), &copyError)) return fail(copyError);
      // Run-out blocks read as nothing on the disc; here they hold the track's empty
      // sectors so that the addresses after them stay in step.
      if (!sectors.empty(t.mode, t.end(), t.end() + t.runOut, &copyError)) return fail(copyError);
    }
    position += std::max(0, t.end() - t.pregapStart()) + std::max(0, t.runOut);
  }
  if (!bin.commit()) return fail("cannot write " + bin.path());
  if (!writeWhole(dir.filePath("disc.cue"), cue.toUtf8())) return fail("cannot write " + dir.filePath("disc.cue"));
  if (!writeWhole(dir.filePath("toc.txt"), tocText(d).toUtf8())) return fail("cannot write " + dir.filePath("toc.txt"));
  if (!d.subq.isEmpty()) {
    QFile from(d.subq);
    ExportFile to(dir.filePath("subq.bin"));
    if (!from.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return fail("cannot read " + d.subq);
    if (!to.open()) return fail("cannot write " + to.path());
    int64_t copied = 0;
    const int64_t size = from.size();
    if (!to.copy(from.handle(), 0, size, copied)) return fail(errno == 0 ? "cannot read " + d.subq : "cannot write " + to.path());
    if (!to.commit()) return fail("cannot write " + to.path());
  } else {
    QFile::remove(dir.filePath("subq.bin"));
  }
  return true;
}

bool unshareExport(const QString& path, QString* error) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return errno == ENOENT;
  auto fail = [&] {
    if (error) *error = "cannot write " + path;
    return false;
  };
  if (st.st_nlink <= 1) {
    // Its export was replaced or removed: the file is the recorder's alone again.
    if ((st.st_mode & S_IWUSR) == 0 && ::chmod(name.constData(), st.st_mode | S_IWUSR) != 0) return fail();
    return true;
  }
  const int from = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return fail();
  ExportFile own(path);
  int64_t copied = 0;
  const bool ok = own.open() && own.copy(from, 0, st.st_size, copied) && own.commit();
  ::close(from);
  return ok || fail();
}

}  // namespace qv::aspi
