#pragma once
// recorder.ini of a virtual recorder folder: identity, capabilities, the disc to start
// with and faults to inject. Every key is optional; the defaults make a careful MMC-3
// recorder with an 80-minute blank CD-R.
//
//   [identity]
//   vendor=QUORVANE              INQUIRY bytes 8-15
//   product=VIRTUAL RECORDER     INQUIRY bytes 16-31
//   revision=1.00                INQUIRY bytes 32-35
//
//   [capabilities]
//   sao=1 raw=1 tao=1            write types accepted by MODE SELECT of page 05h
//   test_write=1                 test write (simulation) accepted
//   reader_only=0                1: no write type, no page 05h, write commands refused
//   buffer_kb=2048               page 2Ah bytes 12-13
//   max_read_speed=40            in x (176 KB/s)
//   max_write_speed=16           in x
//
//   [disc]
//   medium=blank                 blank | none (tray open) | image
//   blank_minutes=80             80 or 74
//   lead_in=97:26:66             lead-in start of a blank disc (99:40:00 for fast tests)
//   image=disc.cue               BIN/CUE loaded read-only when medium=image (relative
//                                paths are taken from the recorder folder)
//   last_lead_out=               last possible lead-out start of a blank disc, mm:ss:ff
//                                (default 79:59:74 or 74:00:00; small for capacity tests)
//
//   [faults]
//   not_ready=0                  the next N commands answer NOT READY 02h/04h/01h
//   busy=0                       the next N commands answer BUSY (target status 08h)
//   unit_attention=0             1 (06h/28h/00h) or "asc/ascq" in hex: pending at start
//   read_errors=                 LBAs whose READ CD fails 03h/11h/00h: "100,2000-2010"
//   read_error_tries=0           each of them fails the first N READ CDs that cover it,
//                                then reads (0: never reads)
//   refuse_write_types=          MODE SELECT refuses these: "sao,raw,tao"
//   refuse_test_write=0          MODE SELECT refuses the test write bit
//   write_errors=                LBAs whose WRITE fails 03h/0Ch/00h: "1000,5000-5010"
//   sync_cache_failures=0        SYNCHRONIZE CACHE fails 03h/0Ch/00h N times, or "always"
//   sync_cache_not_ready=0       SYNCHRONIZE CACHE of each track or session answers
//                                02h/04h/08h (long write in progress) N times first
//   underrun_ms=0                a WRITE more than N ms after the previous one of the
//                                same track or session fails 03h/0Ch/09h (0: off)
//   slow_write_speed=0           WRITEs take as long as at this speed in x, e.g. 0.5
//                                (1x = 75 blocks a second; 0: as fast as possible)
//   slow_read_speed=0            READ CDs take as long as at this speed in x, e.g. 2.5
//                                (1x = 75 sectors a second; 0: as fast as possible)
//   jitter, jitter_samples, jitter_always, jitter_random, jitter_random_samples,
//   jitter_seed                  audio reads that start samples away: read_jitter.h
//
// The disc a recorder holds is kept in "disc.ini" beside it: the [disc] keys choose the
// disc only the first time, and again whenever medium or image change.
#include <QString>
#include <cstdint>
#include "platform/aspi/virtual/lba_ranges.h"

namespace qv::aspi {

struct RecorderFaultConfig {
  int notReady = 0;
  int busy = 0;
  bool unitAttention = false;
  uint8_t unitAttentionAsc = 0x28;
  uint8_t unitAttentionAscq = 0x00;
  LbaRanges readErrors;
  int readErrorTries = 0;  // 0: they never read
  bool refuseSao = false, refuseRaw = false, refuseTao = false;
  bool refuseTestWrite = false;
  LbaRanges writeErrors;
  int syncCacheFailures = 0;  // -1: always
  int syncCacheNotReady = 0;
  int underrunMs = 0;
  double slowWriteX = 0;
  double slowReadX = 0;
};

struct RecorderConfig {
  QString vendor = "QUORVANE";
  QString product = "VIRTUAL RECORDER";
  QString revision = "1.00";
  bool sao = true, raw = true, tao = true;
  bool testWrite = true;
  bool readerOnly = false;
  int bufferKb = 2048;
  int maxReadSpeedX = 40;
  int maxWriteSpeedX = 16;

  enum class Medium { Blank, None, Image };
  Medium medium = Medium::Blank;
  int blankMinutes = 80;
  int32_t leadInStart = -11634;  // 97:26:66
  int32_t lastLeadOut = 0;       // 0: as the blank's minutes say
  QString image;                 // absolute

  RecorderFaultConfig faults;

  // Reads <folder>/recorder.ini; a missing file gives the defaults. False (with the
  // reason) when a value cannot be understood.
  static bool load(const QString& folder, RecorderConfig& config, QString* error);
};

// "100,2000-2010" -> the LBAs; false on anything else.
bool parseLbaList(const QString& text, LbaRanges& out);

}  // namespace qv::aspi
