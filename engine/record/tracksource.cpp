#include "engine/record/tracksource.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "engine/sources/getmp3decodeddata.h"
#include "platform/mp3decode/mp3decoder.h"

namespace qv {

namespace {

// The decoder's own words when it has them, so the log says why a file failed.
QString ReasonOf(const std::exception& e) {
  if (const auto* mp3 = dynamic_cast<const Mp3DecodeError*>(&e)) return mp3->message();
  return QString::fromUtf8(e.what());
}

}  // namespace

TTrackSource::TTrackSource(std::function<void(const QString&)> log) : log_(std::move(log)) {}

TTrackSource::~TTrackSource() = default;

bool TTrackSource::IsMp3(const QString& fileName) {
  return fileName.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
}

bool TTrackSource::Open(const TTrackImageData& track, int32_t skipSectors) {
  fileName_ = track.FileName;
  bytesPerSector_ = track.BytesPerSector;
  const int64_t skip = int64_t(std::max(skipSectors, 0)) * bytesPerSector_;
  try {
    if (IsMp3(fileName_)) {
      mp3_ = std::make_unique<TGetMP3DecodedData>(fileName_);
      std::vector<uint8_t> skipped(size_t(std::min<int64_t>(skip, 1 << 20)));
      for (int64_t left = skip; left > 0; left -= int64_t(skipped.size()))
        mp3_->Read(skipped.data(), std::min<int64_t>(left, int64_t(skipped.size())));
    } else {
      file_ = std::make_unique<TTrackFile>();
      if (!file_->Open(track, std::max(skipSectors, 0))) {
        fileName_ = file_->FileName();
        QString why = file_->Error();
        if (!why.isEmpty()) why[0] = why[0].toUpper();
        throw std::runtime_error(why.toStdString());
      }
    }
  } catch (const std::exception& e) {
    log_(QStringLiteral("A critical error has occurred while trying to open ") + fileName_);
    log_(ReasonOf(e));
    mp3_.reset();
    file_.reset();
    return false;
  }
  return true;
}

bool TTrackSource::Read(uint8_t* buffer, int32_t sectors) {
  const int64_t want = int64_t(sectors) * bytesPerSector_;
  try {
    if (mp3_) {
      mp3_->Read(buffer, want);
      return true;
    }
    if (!file_) throw std::runtime_error("not open");
    if (file_->Read(buffer, sectors)) return true;
    // The file is shorter than when the layout measured it, or cannot be read: the
    // buffer is zero, never stale bytes.
    log_(QStringLiteral("A critical error has occurred while reading ") + file_->FileName());
    log_(file_->Error());
    return false;
  } catch (const std::exception& e) {
    std::memset(buffer, 0, size_t(want));
    log_(QStringLiteral("A critical error has occurred while reading ") + fileName_);
    log_(ReasonOf(e));
    return false;
  }
}

bool TTrackSource::Close() {
  try {
    mp3_.reset();
    file_.reset();
  } catch (const std::exception&) {
    log_(QStringLiteral("A critical error has occurred while freeing ") + fileName_);
    return false;
  }
  return true;
}

}  // namespace qv
