#pragma once
// Which reader a playlist file needs: the program's own playlist (".ksv" and the autosave
// file), an extended M3U or a PLS playlist. The file's name decides where its extension
// names a kind; otherwise its first bytes do; where neither says anything, the caller's
// guess (the filter the user chose) stands.
#include <QByteArrayView>
#include <QString>

namespace qv::playlist {

enum class TPlaylistKind { Playlist, M3U, PLS };

// By the extension (any case) alone; false when it names no kind.
bool KindByExtension(const QString& fileName, TPlaylistKind& kind);
// By the first bytes alone; false when they name no kind.
bool KindByContent(QByteArrayView head, TPlaylistKind& kind);
// The extension, then the first bytes of the file (when it is a regular file that can be
// read), then `fallback`.
TPlaylistKind KindOfPlaylistFile(const QString& fileName, TPlaylistKind fallback);

}  // namespace qv::playlist
