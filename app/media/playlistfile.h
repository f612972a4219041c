#pragma once
// Playlist files (".ksv") and the autosave file "digitalhold.zrc": the item stream of the
// playlist control, one record for the invisible root with one child record per track.
//
// Texts: a text that Windows-1252 can hold, and whose bytes could not be taken for UTF-8,
// is written in Windows-1252 as the format's readers expect; any other text is written
// as UTF-8, with a byte order mark before it when it begins with U+FEFF itself. A text
// read back is taken as UTF-8 when its bytes are valid UTF-8 (two or more leading marks
// lose the first), else as Windows-1252, so every name survives any number of saves and
// loads unchanged.
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

#include "app/media/fileerrors.h"
#include "app/media/playlistitem.h"

namespace qv::playlist {

// A file the reader refuses; the message says where and why.
class EPlaylistError : public EFileError {
 public:
  using EFileError::EFileError;
};

// The whole stream. `selected` (one flag per track, may be empty) sets the stored
// selected bit; no record carries the focused bit.
QByteArray WriteItems(const std::vector<TPlaylistItem>& tracks, const std::vector<bool>& selected = {});
// The tracks of a stream; the root record's own values are read and dropped.
// Throws EPlaylistError for a damaged stream; nothing partial is returned.
std::vector<TPlaylistItem> ReadItems(QByteArrayView data);

// Writes through a temporary file renamed into place. Throws EFileError with the cause.
void SaveItemsToFile(const QString& fileName, const std::vector<TPlaylistItem>& tracks,
                     const std::vector<bool>& selected = {});
// Throws EFOpenError, EReadError or EPlaylistError.
std::vector<TPlaylistItem> LoadItemsFromFile(const QString& fileName);

// The bytes a text is stored as, and the text stored bytes stand for.
QByteArray EncodeText(const QString& text);
QString DecodeText(QByteArrayView bytes);

}  // namespace qv::playlist
