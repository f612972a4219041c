/*
 * Reads a track's sectors from one or two files through a list of pieces. PiecesOf splits the
 * track into an optional lead piece and a main piece. Open builds that list and positions the
 * reader on a starting sector, and Read copies sectors forward, opening the next piece through
 * OpenPiece when the current one runs out. The position (piece_, sectorInPiece_) is kept between
 * Read calls, so each read continues where the last one stopped.
 */
#include "engine/model/trackfile.h"

#include <algorithm>
#include <cstring>

#include "platform/paths/regularfile.h"

namespace qv {

std::vector<TTrackFile::Piece> TTrackFile::PiecesOf(const TTrackImageData& t) {
  std::vector<Piece> pieces;
  const int64_t bps = std::max(t.BytesPerSector, 1);
  // A lead file name without lead sectors gives no lead piece, and neither do lead sectors without
  // a name; the lead is clamped to the track's length.
  const int64_t lead = t.LeadFileName.isEmpty() ? 0 : std::clamp<int64_t>(t.LeadSectors, 0, t.Sectors);
  if (lead > 0) pieces.push_back({t.LeadFileName, t.LeadFileOffset, std::clamp<int64_t>(t.LeadBytes, 0, lead * bps), lead});
  // For example, with 2352-byte sectors, Sectors 100 and a 30-sector lead, the main piece covers
  // 70 sectors and at most 164640 bytes.
  const int64_t rest = std::max<int64_t>(t.Sectors - lead, 0);
  // Bytes 0 means "every sector whole" (a track measured in sectors only).
  pieces.push_back({t.FileName, t.FileOffset, t.Bytes > 0 ? std::min(t.Bytes, rest * bps) : rest * bps, rest});
  return pieces;
}

bool TTrackFile::OpenPiece(size_t piece, int64_t sectorInPiece) {
  piece_ = piece;
  sectorInPiece_ = sectorInPiece;
  file_.close();
  // Past the last piece there is nothing to open. That is the end of the track, not an error, and
  // the file stays closed.
  if (piece >= pieces_.size()) return true;
  const Piece& p = pieces_[piece];
  fileName_ = p.FileName;
  QString why;
  if (!OpenRegularFile(file_, p.FileName, &why)) {
    error_ = QStringLiteral("it ") + why;
    return false;
  }
  // The seek is capped at the piece's Bytes, so a start inside the unheld tail seeks to the end of
  // the piece's data.
  const int64_t at = std::min(sectorInPiece * bytesPerSector_, p.Bytes);
  if (!file_.seek(p.Offset + at)) {
    error_ = file_.errorString();
    return false;
  }
  return true;
}

bool TTrackFile::Open(const TTrackImageData& track, int64_t sector) {
  pieces_ = PiecesOf(track);
  bytesPerSector_ = std::max(track.BytesPerSector, 1);
  error_.clear();
  size_t piece = 0;
  sector = std::max<int64_t>(sector, 0);
  while (piece + 1 < pieces_.size() && sector >= pieces_[piece].Sectors) sector -= pieces_[piece++].Sectors;
  return OpenPiece(piece, sector);
}

bool TTrackFile::Read(uint8_t* buffer, int64_t sectors) {
  const int64_t bps = bytesPerSector_;
  const size_t total = size_t(sectors * bps);
  // The buffer is zeroed first, so sectors past the track's end and the unheld tail of a partial
  // sector read as zeros.
  std::memset(buffer, 0, total);
  uint8_t* out = buffer;
  while (sectors > 0 && piece_ < pieces_.size()) {
    const Piece& p = pieces_[piece_];
    const int64_t n = std::min(sectors, p.Sectors - sectorInPiece_);
    // This piece is used up, so the next one opens at its first sector.
    if (n <= 0) {
      if (!OpenPiece(piece_ + 1, 0)) {
        std::memset(buffer, 0, total);
        return false;
      }
      continue;
    }
    // What the file holds of these sectors; the rest of a last partial sector stays zero.
    const int64_t want = std::clamp<int64_t>(p.Bytes - sectorInPiece_ * bps, 0, n * bps);
    int64_t got = 0;
    while (got < want) {
      // The read loops because a single read may return fewer bytes than asked.
      const qint64 r = file_.read(reinterpret_cast<char*>(out) + got, want - got);
      if (r < 0) {
        error_ = file_.errorString();
        std::memset(buffer, 0, total);
        return false;
      }
      if (r == 0) break;
      got += r;
    }
    if (got < want) {
      // The file is shorter than when the layout measured it: never hand on stale bytes.
      error_ = QStringLiteral("The file ends %1 bytes before the track does: ").arg(want - got) + p.FileName;
      std::memset(buffer, 0, total);
      return false;
    }
    // The position advances by whole sectors even when fewer bytes were wanted; the gap keeps the
    // zeros from the memset.
    out += n * bps;
    sectors -= n;
    sectorInPiece_ += n;
  }
  return true;
}

}  // namespace qv
