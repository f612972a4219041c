/*
 * Turns a playlist total in milliseconds into the main window's gauge values and label texts,
 * measured against the two fixed capacities kCapacity74 and kCapacity80. capacity picks the
 * constant for a mode. TotalsDisplay fills both gauges, and the remaining-time text only for the
 * chosen mode.
 */
#include "app/mainwindow/playlisttotals.h"

#include <algorithm>

#include "app/mainwindow/timetext.h"

namespace {
int64_t capacity(TCdrMode disc) { return disc == TCdrMode::Min74 ? kCapacity74 : kCapacity80; }
}  // namespace

QString RemainingText(int64_t total, TCdrMode disc) {
  const QString prefix = disc == TCdrMode::Min74 ? QStringLiteral("DD74]-") : QStringLiteral("DD80]-");
  // A total equal to the capacity shows a time of zero; one millisecond more shows OVERTIME. A
  // negative total counts as zero.
  if (total > capacity(disc)) return prefix + QStringLiteral("OVERTIME");
  return prefix + TimeText(capacity(disc) - std::max<int64_t>(total, 0));
}

// Clamped to the disc's range. For example, 5000000 against the 74-minute disc gives 4380000, a
// full gauge.
int GaugeValue(int64_t total, TCdrMode disc) { return int(std::clamp<int64_t>(total, 0, capacity(disc))); }

QString TrackCountText(int count) { return QStringLiteral("Total Tracks: ") + QString::number(count); }
QString TotalTimeText(int64_t total) { return QStringLiteral("GLTime- ") + TimeText(total); }

TTotalsDisplay TotalsDisplay(int64_t total, int count, TCdrMode mode) {
  TTotalsDisplay d;
  d.Gauge1 = GaugeValue(total, TCdrMode::Min74);
  d.Gauge2 = GaugeValue(total, TCdrMode::Min80);
  d.Label5 = RemainingText(total, mode);
  d.Label3 = TrackCountText(count);
  d.Label4 = TotalTimeText(total);
  return d;
}

QString TitleCaption(TCdrMode mode) {
  return mode == TCdrMode::Min74 ? QStringLiteral("MP3 Song Title: 74 MIN CDR Mode")
                                 : QStringLiteral("MP3 Song Title: 80 MIN CDR Mode");
}
