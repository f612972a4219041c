#pragma once
// One track of a disc's table of contents as the TOC grabber reads it and the CD
// explorer, the track browser and the track copy use it.
#include <QString>
#include <cstdint>

struct TTrackData {
  // For the full TOC, Session to PFrame are the entry's 11 bytes in their wire order.
  uint8_t Session = 0;
  uint8_t AdrCtl = 0;  // ADR high nibble, CONTROL low nibble
  uint8_t TrackNumber = 0;
  uint8_t Point = 0;
  uint8_t AMin = 0, ASec = 0, AFrame = 0, Zero = 0;
  uint8_t PMin = 0, PSec = 0, PFrame = 0;  // binary MSF of the track's start
  int32_t StartLBA = 0;
  int32_t Length = 0;  // the session's lead-out from the grabber; sectors after the explorer's pass
  uint32_t Bytes = 0;
  QString Mode;  // "Audio", "Mode1", "Mode2", "Unknown", "Data (ID Error)" or "Error"
};
