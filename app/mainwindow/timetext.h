#pragma once
// The playlist's time text: "m:ss.mmm" while the minutes have at most two digits (so a
// disc's 73 or 79 minutes read as such), then "h:mm:ss.mmm" below a day, else
// "d:hh:mm:ss.mmm"; the same text in the time column and in the totals labels.
#include <QString>
#include <cstdint>

QString TimeText(int64_t ms);
