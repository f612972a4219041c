// libFuzzer target for the playlist reader (".ksv" files and "digitalhold.zrc"): any input
// is refused with EPlaylistError or read; a read stream writes back and reads again to
// the same tracks. The first bytes also go through the kind test that picks a reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/media/playlistfile.h"
#include "app/media/playlistkind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::playlist;
  TPlaylistKind kind = TPlaylistKind::Playlist;
  KindByContent(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), kind);
  std::vector<TPlaylistItem> items;
  try {
    items = ReadItems(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const EPlaylistError&) {
    return 0;
  }
  const std::vector<TPlaylistItem> again = ReadItems(WriteItems(items));
  if (again.size() != items.size()) std::abort();
  for (size_t i = 0; i < items.size(); ++i)
    if (again[i].Text != items[i].Text || again[i].ColumnText != items[i].ColumnText || again[i].ImageIndex != items[i].ImageIndex)
      std::abort();
  return 0;
}
