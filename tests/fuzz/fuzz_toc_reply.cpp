// libFuzzer target for the TOC grabber's parsers: any READ TOC reply (full or plain, MSF
// or LBA) of any length is parsed without reading past it, every data track asks for its
// first sector once, and every address taken lies on a CD (else the TOC is refused whole).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/model/calculations.h"
#include "engine/tools/tocgrab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const uint8_t* reply = data + 1;
  const size_t length = size - 1;
  size_t reads = 0;
  const TRawSectorReader reader = [&reads](int32_t, uint8_t* sector) {
    ++reads;
    sector[15] = 1;
    return false;
  };
  TTocGrab grab;
  if (flags & 1)
    ParseFullTOC(reply, length, reader, grab);
  else
    ParseTOC(1, reply, length, (flags & 2) != 0, reader, grab);
  if (grab.Tracks.size() > length / 8 + 1 || reads > grab.Tracks.size()) std::abort();
  if (!grab.Refusal.isEmpty() && (!grab.Tracks.empty() || grab.LeadOutLBA != 0)) std::abort();
  if (!IsAddressableLBA(grab.LeadOutLBA)) std::abort();
  for (const TTrackData& t : grab.Tracks)
    if (!IsAddressableLBA(t.StartLBA) || !IsAddressableLBA(t.Length)) std::abort();
  return 0;
}
