#include "app/media/playlistkind.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstdint>

#include "platform/paths/regularfile.h"

namespace qv::playlist {

bool KindByExtension(const QString& fileName, TPlaylistKind& kind) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("ksv") || suffix == QLatin1String("zrc")) kind = TPlaylistKind::Playlist;
  else if (suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8")) kind = TPlaylistKind::M3U;
  else if (suffix == QLatin1String("pls")) kind = TPlaylistKind::PLS;
  else return false;
  return true;
}

bool KindByContent(QByteArrayView head, TPlaylistKind& kind) {
  // A playlist file is one item record: its first Int32 is a record marker (a small negative
  // number: -1 to -10 so far, and the reader takes any) or, in the oldest records, the root's
  // text length, which is 0. Only these: any text whose fourth byte is 80h or above (UTF-8
  // "Café.mp3") is a negative Int32 too, but no text has FF in the three bytes after its first
  // (never in UTF-8; "ÿÿÿ" in Windows-1252).
  constexpr int32_t kSmallestMarker = -256;
  if (head.size() >= 4) {
    const auto first = qFromLittleEndian<int32_t>(head.data());
    if (first <= 0 && first >= kSmallestMarker) {
      kind = TPlaylistKind::Playlist;
      return true;
    }
  }
  // Text playlists: after a UTF-8 byte order mark and blank space, "#EXTM3U" (or a first
  // "#EXTINF") for M3U, "[playlist]" for PLS.
  QByteArrayView text = head;
  if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
  while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text = text.sliced(1);
  const QByteArray start = text.first(std::min<qsizetype>(text.size(), 10)).toByteArray().toLower();
  if (start.startsWith("#extm3u") || start.startsWith("#extinf")) kind = TPlaylistKind::M3U;
  else if (start.startsWith("[playlist]")) kind = TPlaylistKind::PLS;
  else return false;
  return true;
}

TPlaylistKind KindOfPlaylistFile(const QString& fileName, TPlaylistKind fallback) {
  TPlaylistKind kind = fallback;
  if (KindByExtension(fileName, kind)) return kind;
  // Only a regular file is looked into: the reader that follows names what else it is.
  QFile file;
  if (OpenRegularFile(file, fileName) && KindByContent(file.read(64), kind)) return kind;
  return fallback;
}

}  // namespace qv::playlist
