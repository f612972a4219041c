#pragma once
// The playlist's total against the two CD-R capacities, as the gauges and labels show it.
// The capacities are what the program has always used: 73 and 79 minutes.
#include <QString>
#include <cstdint>

enum class TCdrMode { Min74, Min80 };

inline constexpr int64_t kCapacity74 = 4380000;
inline constexpr int64_t kCapacity80 = 4740000;

struct TTotalsDisplay {
  int Gauge1 = 0;  // progress against the 74-minute disc
  int Gauge2 = 0;  // progress against the 80-minute disc
  QString Label5;  // remaining time on the disc of the chosen mode
  QString Label3;  // track count
  QString Label4;  // total time
};

// Remaining-time text of one disc: "DD74]-" or "DD80]-" and the time left, or "OVERTIME".
QString RemainingText(int64_t total, TCdrMode disc);
int GaugeValue(int64_t total, TCdrMode disc);
// The full refresh.
TTotalsDisplay TotalsDisplay(int64_t total, int count, TCdrMode mode);
QString TrackCountText(int count);
QString TotalTimeText(int64_t total);
// The title section's caption in each mode.
QString TitleCaption(TCdrMode mode);
