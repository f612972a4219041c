#include "app/mainwindow/timetext.h"

QString TimeText(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t millis = ms % 1000, seconds = ms / 1000 % 60;
  if (ms < 6000000) return QString::asprintf("%d:%2.2d.%3.3d", int(ms / 60000), int(seconds), int(millis));
  const int64_t minutes = ms / 60000 % 60;
  if (ms < 86400000)
    return QString::asprintf("%d:%2.2d:%2.2d.%3.3d", int(ms / 3600000), int(minutes), int(seconds), int(millis));
  return QString::asprintf("%lld:%2.2d:%2.2d:%2.2d.%3.3d", static_cast<long long>(ms / 86400000), int(ms / 3600000 % 24),
                           int(minutes), int(seconds), int(millis));
}
