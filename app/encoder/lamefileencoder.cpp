/*
 * Adapts TLameCoder to the track copy's encoder interface. Open starts a stream for 44100 Hz
 * stereo input at the coder's default settings, with the header frame, and creates the file. Write
 * regroups blocks of any size into chunks of exactly SamplesPerCall samples through pending_.
 * Finish encodes the remainder, flushes, writes the header over the first frame and closes the
 * file. failed_ holds the first failure, so every later Write returns false.
 */
#include "app/encoder/lamefileencoder.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<TAudioFileEncoder> TLameFileEncoder::Open(const QString& fileName, QString* error) {
  // Uses plain new because the constructor is private.
  std::unique_ptr<TLameFileEncoder> encoder(new TLameFileEncoder);
  encoder->coder_.SetWriteVBRHeader(true);
  const int rc = encoder->coder_.InitStream(44100, 2);
  if (rc != BE_ERR_SUCCESSFUL || encoder->coder_.SamplesPerCall() == 0) {
    if (error) *error = QStringLiteral("The MP3 encoder refused its settings (error %1)").arg(rc);
    return nullptr;
  }
  encoder->file_.setFileName(fileName);
  // NewOnly makes open fail when the file already exists.
  if (!encoder->file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    if (error) *error = encoder->file_.errorString();
    return nullptr;
  }
  // For example, 2304 samples × 2 bytes gives 4608 bytes per chunk.
  encoder->chunkBytes_ = 2 * encoder->coder_.SamplesPerCall();
  encoder->out_.resize(encoder->coder_.OutputBytesPerCall());
  encoder->pending_.resize(encoder->chunkBytes_);
  return encoder;
}

TLameFileEncoder::~TLameFileEncoder() { coder_.CloseStream(); }

bool TLameFileEncoder::Encode(const uint8_t* pcm, uint32_t bytes) {
  uint32_t produced = 0;
  if (coder_.EncodeChunk(bytes / 2, pcm, out_.data(), produced) != BE_ERR_SUCCESSFUL) return false;
  return file_.write(reinterpret_cast<const char*>(out_.data()), qint64(produced)) == qint64(produced);
}

bool TLameFileEncoder::Write(const uint8_t* pcm, size_t bytes) {
  if (failed_) return false;
  // A chunk begun by the previous block is completed first; then whole chunks straight
  // from the block; the rest waits for the next one.
  if (pendingBytes_ > 0) {
    // With a 4608-byte chunk, 4000 bytes pending and a 1000-byte block, 608 bytes complete the
    // chunk; the remaining 392 bytes become the new pending data.
    const size_t n = std::min(bytes, chunkBytes_ - pendingBytes_);
    std::memcpy(pending_.data() + pendingBytes_, pcm, n);
    pendingBytes_ += n;
    pcm += n;
    bytes -= n;
    if (pendingBytes_ < chunkBytes_) return true;
    pendingBytes_ = 0;
    // The assignment sets failed_, and the function returns false.
    if (!Encode(pending_.data(), chunkBytes_)) return !(failed_ = true);
  }
  for (; bytes >= chunkBytes_; pcm += chunkBytes_, bytes -= chunkBytes_)
    if (!Encode(pcm, chunkBytes_)) return !(failed_ = true);
  std::memcpy(pending_.data(), pcm, bytes);
  pendingBytes_ = bytes;
  return true;
}

bool TLameFileEncoder::Finish() {
  // The last samples, less than a chunk, are encoded as they are (whole sample frames).
  bool ok = !failed_ && (pendingBytes_ < 4 || Encode(pending_.data(), uint32_t(pendingBytes_ - pendingBytes_ % 4)));
  pendingBytes_ = 0;
  uint32_t flushed = 0;
  ok = ok && coder_.DeinitStream(out_.data(), flushed) == BE_ERR_SUCCESSFUL &&
       file_.write(reinterpret_cast<const char*>(out_.data()), qint64(flushed)) == qint64(flushed);
  // The first frame was kept free for the header frame, complete only now.
  const QByteArray header = ok ? coder_.VBRHeaderFrame() : QByteArray();
  // The header is written only when everything before it succeeded.
  if (!header.isEmpty()) ok = file_.seek(0) && file_.write(header) == header.size();
  coder_.CloseStream();
  // Flushed even after a failure, before the file is closed.
  ok = file_.flush() && ok;
  file_.close();
  return ok;
}

void InstallTrackCopyMp3Encoder() { SetTrackCopyMp3Encoder(&TLameFileEncoder::Open); }
