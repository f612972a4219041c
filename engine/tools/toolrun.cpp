#include "engine/tools/toolrun.h"

#include <QIODevice>

bool ReadUpTo(QIODevice& source, char* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const qint64 got = source.read(buffer + done, count - done);
    if (got < 0) return false;
    if (got == 0) break;  // end of file: the rest stays zero
    done += got;
  }
  return true;
}
