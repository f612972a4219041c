#include "engine/record/leadintoc.h"

#include "engine/model/calculations.h"
#include "engine/record/cuesheet.h"

namespace qv {

namespace {

TSubBlock entry(uint8_t ctlAdr, uint8_t point, uint8_t pmin, uint8_t psec, uint8_t pframe) {
  TSubBlock q{};
  q[0] = ctlAdr;
  q[2] = point;
  q[7] = pmin;
  q[8] = psec;
  q[9] = pframe;
  return q;
}

}  // namespace

std::optional<TLeadInTOC> BuildLeadInTOC(const std::vector<const TTrackImageData*>& layout, const QString& discType,
                                         QString* error) {
  if (!LayoutFitsADisc(layout, error)) return std::nullopt;
  TLeadInTOC toc;
  toc.Entries.reserve(layout.size() + 3);
  int32_t lba = -150;
  for (size_t i = 0; i < layout.size(); ++i) {
    const TTrackImageData& t = *layout[i];
    if (!TrackDataForm(t.Mode, t.BytesPerSector, error)) return std::nullopt;
    uint8_t m = 0, s = 0, f = 0;
    LBAToMSFBCD(lba + t.EffectivePregap(), m, s, f);
    toc.Entries.push_back(entry(ModeToCtlAdr(t.Mode), IntToBCD(uint8_t(i + 1)), m, s, f));
    lba += t.TotalSectors();
  }
  toc.LeadOutLBA = lba;
  toc.Entries.push_back(entry(0x01, 0xA0, 0x01, discType == QLatin1String("CD-ROM XA") ? 0x20 : 0x00, 0x00));
  toc.Entries.push_back(entry(0x01, 0xA1, IntToBCD(uint8_t(layout.size())), 0x00, 0x00));
  uint8_t m = 0, s = 0, f = 0;
  LBAToMSFBCD(lba, m, s, f);
  toc.Entries.push_back(entry(0x01, 0xA2, m, s, f));
  return toc;
}

}  // namespace qv
