#include "engine/record/layoutchecks.h"

#include <QFileInfo>
#include <algorithm>

#include "engine/model/calculations.h"
#include "engine/model/trackfile.h"
#include "engine/record/tracksource.h"

namespace qv {

bool ImagesHoldTheirTracks(const std::vector<TTrackImageData>& layout,
                           const std::function<void(const QString&)>& log) {
  for (const TTrackImageData& t : layout) {
    if (TTrackSource::IsMp3(t.FileName)) continue;
    for (const TTrackFile::Piece& piece : TTrackFile::PiecesOf(t)) {
      const int64_t needed = piece.Offset + piece.Bytes;
      const int64_t size = QFileInfo(piece.FileName).size();
      if (size < needed) {
        log(QStringLiteral("The file ends %1 bytes before the track does: ").arg(needed - size) + piece.FileName);
        log(QStringLiteral("Nothing has been written; the file has changed since it was added to the layout"));
        return false;
      }
    }
  }
  return true;
}

bool LayoutFitsTheDisc(const std::vector<TTrackImageData>& layout, int32_t startLBA, int32_t lastLeadOutStart,
                       const std::function<void(const QString&)>& log) {
  int64_t sectors = 0;
  for (const TTrackImageData& t : layout) sectors += int64_t(t.Pregap) + t.Sectors + t.Postgap;
  const int64_t room = int64_t(lastLeadOutStart) - startLBA;
  if (sectors <= room) return true;
  log(QStringLiteral("The layout is too long for the disc: it needs %1 (%2 sectors), the disc holds %3 (%4 sectors)")
          .arg(FramesToTimeText(sectors))
          .arg(sectors)
          .arg(FramesToTimeText(std::max<int64_t>(room, 0)))
          .arg(room));
  log(QStringLiteral("Nothing has been written"));
  return false;
}

}  // namespace qv
