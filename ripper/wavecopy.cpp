/*
 * Copies a CD sector range into a wave file as a chain driven by a zero-interval timer. Start
 * builds three parts: the overlap reader over the range, a format converter when the output
 * differs from CD audio, and the writer. Each Pump turn then takes one reader result, converts it
 * and writes it. Read and write failures go through Fail or WriteOut, which record lastError_,
 * raise the events and stop. Stop finishes the file only when no error was recorded. Close stops
 * and then drops the converter.
 */
#include "ripper/wavecopy.h"

#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/audio/formatconverter.h"
#include "engine/scsi/aspierror.h"
#include "platform/audio/wavwriter.h"
#include "platform/cd/cd_toc.h"
#include "ripper/overlap_reader.h"

namespace {
const qv::WaveFormat kCdAudio{44100, 2, 16};
}

TWaveCopy::TWaveCopy(QObject* parent)
    : QObject(parent), pump_(new QTimer(this)) {
  // An interval of 0 makes the timer fire on every pass of the event loop, so the copy moves one
  // reader result per pass.
  pump_->setInterval(0);
  connect(pump_, &QTimer::timeout, this, &TWaveCopy::Pump);
}

TWaveCopy::~TWaveCopy() = default;

void TWaveCopy::SetCopyRange(int32_t start, int32_t length) {
  start_ = start;
  // A negative length becomes 0. Start then builds no reader, and the first Pump treats the copy
  // as Done and leaves an empty finished file.
  length_ = std::max(length, 0);
  position_ = start;
}

void TWaveCopy::Start() {
  if (started_) throw EWaveCopyError(QStringLiteral("The copy runs already."));
  open_ = true;
  position_ = start_;
  delivered_ = 0;
  lastError_.clear();
  reader_.reset();
  if (length_ > 0) {
    // The reader reads a little around the range, within the disc's audio tracks.
    qv::cd::AudioArea area{start_, start_ + length_};
    std::vector<uint8_t> reply;
    // If the TOC cannot be read or parsed, the reader's area stays the copy range itself.
    if (drive_.readToc(0, 1, reply))
      if (const std::optional<qv::cd::CdToc> toc = qv::cd::parseFormattedToc(reply.data(), reply.size()))
        area = qv::cd::audioAreaAround(*toc, start_);
    reader_ = std::make_unique<qv::ripper::OverlapReader>(
        [this](int32_t lba, int count, uint8_t* out) { return drive_.readAudio(lba, count, out); }, start_,
        start_ + length_ - 1, kBufferSectors, area.first, area.end);
  }
  converter_.reset();
  if (OutputFormat != kCdAudio) {
    try {
      converter_ = std::make_unique<qv::FormatConverter>(kCdAudio, OutputFormat);
    } catch (const qv::FormatConverterError& e) {
      throw EWaveCopyError(QString::fromUtf8(e.what()));
    }
  }
  try {
    wave_ = std::make_unique<qv::WavWriter>(FileName, OutputFormat);
  } catch (const qv::WavWriteError& e) {
    throw EWaveCopyError(e.message());
  }
  started_ = true;
  if (OnStart) OnStart();
  // OnStart may already have stopped the copy, so the timer is started only if started_ is still
  // set.
  if (started_) pump_->start();
}

void TWaveCopy::Stop() {
  if (!started_) return;
  started_ = false;
  pump_->stop();
  // A copy that failed leaves no file behind (the writer drops its partial file); a
  // stopped or finished one keeps what was copied.
  if (wave_ && lastError_.isEmpty()) {
    try {
      wave_->Finish();
    } catch (const qv::WavWriteError& e) {
      lastError_ = e.message();
      if (OnError) OnError();
    }
  }
  wave_.reset();
  if (OnStop) OnStop();
}

void TWaveCopy::Close() {
  Stop();
  if (!open_) return;
  open_ = false;
  converter_.reset();
  if (OnClose) OnClose();
}

void TWaveCopy::Fail(const QString& why) {
  lastError_ = why;
  if (OnError) OnError();
  Stop();
}

bool TWaveCopy::WriteOut(const QByteArray& bytes) {
  if (bytes.isEmpty()) return true;
  try {
    wave_->Write(bytes.constData(), bytes.size());
    return true;
  } catch (const qv::WavWriteError& e) {
    lastError_ = e.message();
  }
  // The writer is dropped before Stop. Stop then finds no writer and does not try to finish a file
  // that just failed.
  wave_.reset();
  // The file closed under a running copy: the window decides what that means.
  if (OnWaveClose) OnWaveClose();
  Stop();
  return false;
}

void TWaveCopy::Pump() {
  if (!started_) return;
  std::vector<uint8_t> audio;
  using Status = qv::ripper::OverlapReader::Status;
  const Status status = reader_ ? reader_->next(audio) : Status::Done;
  if (status == Status::Error) {
    const qv::cd::CdSense& s = drive_.lastSense();
    Fail(QStringLiteral("Read error at sector %1: %2 (sense %3/%4/%5)")
             .arg(reader_->failedSector())
             .arg(SenseText(s.key, s.asc, s.ascq))
             .arg(s.key, 2, 16, QLatin1Char('0'))
             .arg(s.asc, 2, 16, QLatin1Char('0'))
             .arg(s.ascq, 2, 16, QLatin1Char('0')));
    return;
  }
  if (status == Status::Lost) {
    Fail(QStringLiteral("The drive does not keep its place at sector %1: the track cannot be read exactly")
             .arg(reader_->failedSector()));
    return;
  }
  // A jitter was met, or samples are held until readings agree where they stand: the
  // reader goes on on the next turn.
  if (status == Status::Jitter || (status == Status::Data && audio.empty())) return;
  delivered_ += int64_t(audio.size());
  // Positions count whole sectors of 2352 bytes. For example, one full buffer of 35,280 bytes
  // moves position_ to start_ + 15.
  position_ = start_ + int32_t(delivered_ / 2352);
  const bool done = status == Status::Done;
  QByteArray out;
  if (converter_) {
    converter_->Convert(reinterpret_cast<const char*>(audio.data()), audio.size(), out);
    // On the last block the converter's held samples are flushed into the same output, so the file
    // ends with them.
    if (done) converter_->Flush(out);
  } else {
    out = QByteArray(reinterpret_cast<const char*>(audio.data()), qsizetype(audio.size()));
  }
  if (!WriteOut(out)) return;
  if (done) Stop();
}
