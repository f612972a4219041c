/*
 * Feeds file contents to the builder packet by packet, either into a caller's buffer or appended
 * straight to an image file. Init fixes the file order and opens the trace. Each Fill or CopyInto
 * goes through place, which calls fillFrom until the packet is full or the files run out. fillFrom
 * opens the current file lazily and keeps its read position across calls. On a file's last piece
 * it pads to a sector boundary and moves to the next file. Any failure closes the open file and
 * leaves its message in error_.
 */
#include "engine/iso9660/filearea.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "engine/iso9660/imagefile.h"
#include "engine/iso9660/tracklayout.h"
#include "platform/paths/apppath.h"
#include "platform/paths/regularfile.h"

namespace qv::iso {

QString TraceFilePath() { return TAppPath::GetPath() + QStringLiteral("FSB2Debug.Txt"); }

TFileArea::~TFileArea() {
  closeFile();
  if (trace_) std::fclose(trace_);
}

// Does nothing once the trace has been closed at the end of the area, or when Init could not
// create it.
void TFileArea::trace(const QString& line) {
  if (!trace_) return;
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), trace_);
  std::fputc('\n', trace_);
}

// Every error path returns through here, so place sees false and returns -1 with no file left
// open.
bool TFileArea::fail(const QString& text) {
  error_ = text;
  closeFile();
  return false;
}

void TFileArea::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Resets all progress, so a second Init starts the area over. files_ holds pointers into `nodes`,
// so `nodes` must stay alive and unchanged while the area is filled.
bool TFileArea::Init(const TFsNodes& nodes, int deepestLevel, const QString& tracePath) {
  closeFile();
  if (trace_) std::fclose(trace_);
  files_.clear();
  next_ = 0;
  error_.clear();
  for (int i : FilePlacementOrder(nodes, deepestLevel)) files_.push_back(&nodes[size_t(i)].Record);
  // Mode "w" truncates the trace left by any earlier build.
  trace_ = std::fopen(QFile::encodeName(tracePath).constData(), "w");
  if (!trace_) {
    error_ = QStringLiteral("Cannot create the trace file %1: %2").arg(tracePath, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  trace(QStringLiteral("Successful initialization"));
  return true;
}

bool TFileArea::fillFrom(const TDirectoryRecord& file, uint8_t* buffer, TImageFile* image, uint32_t size,
                         uint32_t& placed) {
  trace(file.SourcePath + QStringLiteral(" BTR: ") + QString::number(size) + QStringLiteral(" BR: ") +
        QString::number(placed));
  // No open file means this is the file's first piece. The file is opened and its size checked
  // against the size recorded when it was added, so a changed file cannot shift the sectors of the
  // files after it.
  if (fd_ < 0) {
    QString why;
    fd_ = qv::OpenRegularFile(file.SourcePath, &why);
    if (fd_ < 0) return fail(QStringLiteral("Cannot open %1: it %2").arg(file.SourcePath, why));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return fail(QStringLiteral("Cannot open %1: %2").arg(file.SourcePath, QString::fromLocal8Bit(std::strerror(errno))));
    if (uint64_t(st.st_size) != file.Size)
      return fail(QStringLiteral("%1 has changed size since it was added (%2 bytes then, %3 now)")
                      .arg(file.SourcePath)
                      .arg(file.Size)
                      .arg(int64_t(st.st_size)));
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    position_ = 0;
  }
  const uint32_t room = size - placed;
  const uint64_t rest = file.Size - position_;
  trace(QStringLiteral("Bytes left in buf: ") + QString::number(room));
  trace(QStringLiteral("fIn.Size: ") + QString::number(file.Size));
  trace(QStringLiteral("fIn.Position: ") + QString::number(position_));
  if (room == 0) return true;
  const uint32_t want = uint32_t(std::min<uint64_t>(room, rest));
  if (want == rest) trace(QStringLiteral("Reading EOF ") + QString::number(rest) + QStringLiteral(" bytes"));
  uint32_t got = 0;
  // The image copies straight from the descriptor. `got` is set to `want` so that the read loop
  // below is skipped.
  if (image) {
    const int64_t n = image->CopyFrom(fd_, want);
    if (n < 0)
      return fail(QStringLiteral("Cannot %1 %2: %3")
                      .arg(image->SourceFailed() ? QStringLiteral("read") : QStringLiteral("write"),
                           image->SourceFailed() ? file.SourcePath : image->Target(), image->ErrorString()));
    if (uint64_t(n) < want) return fail(QStringLiteral("%1 has changed size since it was added").arg(file.SourcePath));
    got = want;
  }
  // read may return fewer bytes than asked, so it is repeated until `want` bytes arrive. It is
  // retried on EINTR, and an end of file before `want` means the file shrank.
  while (got < want) {
    const ssize_t n = ::read(fd_, buffer + placed + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return fail(QStringLiteral("Cannot read %1: %2").arg(file.SourcePath, QString::fromLocal8Bit(std::strerror(errno))));
    if (n == 0) return fail(QStringLiteral("%1 has changed size since it was added").arg(file.SourcePath));
    got += uint32_t(n);
  }
  position_ += got;
  placed += got;
  if (position_ < file.Size) return true;  // the packet is full; the file goes on in the next one
  // For example, a 5000-byte file ends 904 bytes into its third sector, so 1144 zero bytes follow
  // and `placed` grows by 6144 in all. The buffer is a multiple of 2048 bytes and each file starts
  // on a sector boundary, so the padding fits in the buffer.
  const uint32_t padding = uint32_t((kSectorSize - file.Size % kSectorSize) % kSectorSize);
  trace(QStringLiteral("PaddingBytes: ") + QString::number(padding));
  trace(QString());
  if (image) {
    if (!image->WriteZeros(padding))
      return fail(QStringLiteral("Cannot write %1: %2").arg(image->Target(), image->ErrorString()));
  } else {
    std::memset(buffer + placed, 0, padding);
  }
  placed += padding;
  closeFile();
  ++next_;
  return true;
}

int64_t TFileArea::Fill(uint8_t* buffer, uint32_t size) { return place(buffer, nullptr, size); }

int64_t TFileArea::CopyInto(TImageFile& image, uint32_t size) { return place(nullptr, &image, size); }

int64_t TFileArea::place(uint8_t* buffer, TImageFile* image, uint32_t size) {
  uint32_t placed = 0;
  while (placed < size && next_ < files_.size())
    if (!fillFrom(*files_[next_], buffer, image, size, placed)) return -1;
  // Once all files are placed the trace is closed, which also turns later trace calls into no-ops.
  if (next_ >= files_.size() && trace_) {
    trace(QStringLiteral("Done caching File Area"));
    std::fclose(trace_);
    trace_ = nullptr;
  }
  // This is less than `size` only when the files ran out, and 0 when they had already run out.
  return placed;
}

}  // namespace qv::iso
