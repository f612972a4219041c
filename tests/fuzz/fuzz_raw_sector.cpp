// libFuzzer target for what reads a raw image's sectors: the track checker's Mode 1 and
// Mode 2 checks, the sector mode the TOC grabber and the layout take from a sector's
// header, and the sector viewers' dump. Every 2352 bytes of the input are one sector
// (the last one padded with zeros); nothing may read outside it.
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/model/calculations.h"
#include "engine/sector/edc_ecc.h"
#include "engine/tools/sectordump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kSector = 2352;
  for (size_t at = 0; at < size; at += kSector) {
    // A heap copy of exactly one sector, so a read past it is caught.
    auto* sector = static_cast<uint8_t*>(std::calloc(kSector, 1));
    std::memcpy(sector, data + at, std::min(kSector, size - at));
    QStringList log;
    const bool mode1Failed = CheckMode1Sector(sector, qint64(at / kSector), log);
    if (mode1Failed == log.isEmpty()) std::abort();  // a failure always says why
    log.clear();
    const bool mode2Failed = CheckMode2Sector(sector, qint64(at / kSector), log);
    if (mode2Failed == log.isEmpty()) std::abort();
    (void)GetTrackModeFromSector(sector);
    if (DumpBytes(sector, kSector).count(QLatin1Char('\n')) != int(kSector / 12)) std::abort();
    std::free(sector);
  }
  return 0;
}
