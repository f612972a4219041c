/*
 * Parses a Session-at-Once cue sheet of 8-byte entries into a SaoLayout, the address entries plus
 * the lead-out, and turns that layout into disc tracks. parseCueSheet enforces the ordering rules:
 * a lead-in first, then track 1, tracks and indexes counting up by one, addresses never going
 * back, and a lead-out last. tracks and entryAt rely on the resulting ascending entries. The two
 * form helpers map a data-form byte to its block size and its track mode.
 */
#include "platform/aspi/virtual/cue_sheet.h"

#include <algorithm>

namespace qv::aspi {

// 0 marks a form whose blocks the drive generates itself, and -1 an unknown form, which
// parseCueSheet refuses.
int bytesPerBlockOfForm(uint8_t form) {
  switch (form) {
    case 0x00: return 2352;  // audio
    case 0x01: return 0;     // audio the drive generates (silence)
    case 0x10: return 2048;  // Mode 1 user data; the drive adds sync, header, EDC, ECC
    case 0x11: return 2352;  // Mode 1 as the whole sector
    case 0x14: return 0;     // Mode 1 the drive generates
    case 0x20: return 2336;  // Mode 2 user data
    case 0x21: return 2352;  // Mode 2 as the whole sector
    case 0x24: return 0;     // Mode 2 the drive generates
    default: return -1;
  }
}

TrackMode modeOfForm(uint8_t form) {
  // Only the high nibble counts. Any nibble other than 1 or 2 maps to audio, but the parser has
  // already refused such forms.
  switch (form & 0xF0) {
    case 0x10: return TrackMode::Mode1;
    case 0x20: return TrackMode::Mode2;
    default: return TrackMode::Audio;
  }
}

// Returns the last entry whose address is at or below lba. An address before the first entry
// yields the first entry. entries must not be empty, which a successful parse guarantees.
const CueEntry& SaoLayout::entryAt(int32_t lba) const {
  const CueEntry* found = &entries.front();
  for (const auto& e : entries) {
    if (e.lba > lba) break;
    found = &e;
  }
  return *found;
}

std::vector<DiscTrack> SaoLayout::tracks(int session, int firstNumber) const {
  std::vector<DiscTrack> out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const CueEntry& e = entries[i];
    // Tracks are renumbered from firstNumber. For example, sheet tracks 1 to 3 with firstNumber 5
    // become tracks 5 to 7.
    if (out.empty() || out.back().number != e.track + firstNumber - entries.front().track) {
      DiscTrack t;
      t.number = e.track + firstNumber - entries.front().track;
      t.session = session;
      t.start = e.lba;  // until its INDEX 01 is seen
      out.push_back(t);
    }
    DiscTrack& t = out.back();
    if (e.index == 1) {
      // The pregap is the distance from the track's first entry to its INDEX 01. With INDEX 00 at
      // -150 and INDEX 01 at 0, the pregap is 150 and the start is 0.
      t.pregap = e.lba - t.start;
      t.start = e.lba;
      t.mode = modeOfForm(e.dataForm);
      t.control = e.control;
    } else if (e.index > 1) {
      t.indexes.push_back(e.lba);
    }
  }
  for (size_t i = 0; i < out.size(); ++i) {
    // A track runs to where the next track's pregap starts, and the last track runs to the
    // lead-out.
    const int32_t next = i + 1 < out.size() ? out[i + 1].pregapStart() : leadOut;
    out[i].length = next - out[i].start;
  }
  return out;
}

bool parseCueSheet(const uint8_t* sheet, size_t length, SaoLayout& layout, QString* why) {
  auto refuse = [&](size_t entry, const QString& text) {
    if (why) *why = QString("cue sheet entry %1: %2").arg(entry + 1).arg(text);
    return false;
  };
  // An empty sheet, or one that is not whole entries, is refused before any entry is read.
  if (length == 0 || length % 8 != 0) {
    if (why) *why = QString("cue sheet of %1 bytes is not whole 8-byte entries").arg(length);
    return false;
  }
  SaoLayout l;
  bool leadIn = false, leadOut = false;
  // Starts at the lead-in's address, so the first track entry, also required at -150, passes the
  // backwards check.
  int32_t previous = -150;
  for (size_t i = 0; i < length / 8; ++i) {
    const uint8_t* p = sheet + 8 * i;
    const uint8_t adr = p[0] & 0x0F;
    // Catalog number and ISRC entries carry text, not addresses.
    if (adr == 0x02 || adr == 0x03) continue;
    if (adr != 0x01) return refuse(i, QString("ADR %1").arg(adr));
    if (leadOut) return refuse(i, "entry after the lead-out");
    const uint8_t control = p[0] >> 4;
    const int tno = p[1], index = p[2];
    const uint8_t form = p[3];
    if (p[5] > 99 || p[6] > 59 || p[7] > 74) return refuse(i, "address is not binary MSF");
    // The MSF address is absolute, so 00:02:00 is LBA 0 and 00:00:00 is -150.
    const int32_t lba = (p[5] * 60 + p[6]) * 75 + p[7] - 150;
    const int bytes = bytesPerBlockOfForm(form);
    if (bytes < 0) return refuse(i, QString::asprintf("data form %02Xh", form));
    // Audio forms go with audio control, data forms with data control.
    if (((control & 0x04) != 0) != (modeOfForm(form) != TrackMode::Audio))
      return refuse(i, QString::asprintf("control %Xh does not suit data form %02Xh", control, form));
    if (!leadIn) {
      // The lead-in entry is checked but not stored in the layout.
      if (tno != 0x00 || index != 0 || lba != -150) return refuse(i, "the sheet must start with the lead-in at 00:00:00");
      leadIn = true;
      continue;
    }
    if (tno == 0x00) return refuse(i, "a second lead-in");
    if (lba < previous) return refuse(i, "addresses go backwards");
    if (tno == 0xAA) {
      if (l.entries.empty()) return refuse(i, "lead-out before any track");
      // The lead-out must lie past the last index, so that index covers at least one block.
      if (lba == previous) return refuse(i, "empty last index");
      l.leadOut = lba;
      leadOut = true;
      continue;
    }
    if (tno < 1 || tno > 99) return refuse(i, QString("track number %1").arg(tno));
    if (index > 99) return refuse(i, QString("index %1").arg(index));
    if (l.entries.empty()) {
      if (lba != -150) return refuse(i, "the first track must begin at 00:00:00");
      if (tno != 1) return refuse(i, "the first track must be track 1");
    } else {
      const CueEntry& last = l.entries.back();
      if (lba == previous) return refuse(i, "an index without blocks before it");
      if (tno == last.track) {
        if (index != last.index + 1) return refuse(i, "indexes must count up by one");
      } else {
        if (tno != last.track + 1) return refuse(i, "track numbers must count up by one");
        // Indexes start at 0 or 1 and count up by one, so a last index other than 0 means the
        // track has reached INDEX 01.
        if (last.index == 0) return refuse(i, QString("track %1 has no INDEX 01").arg(last.track));
      }
    }
    if (l.entries.empty() || tno != l.entries.back().track) {
      if (index != 0 && index != 1) return refuse(i, "a track must begin with INDEX 00 or 01");
    }
    // The first track's INDEX 01 lies at least two seconds into the program area.
    if (tno == 1 && index == 1 && lba < 0) return refuse(i, "track 1 needs a pregap of 150 blocks");
    l.entries.push_back({control, tno, index, form, lba});
    previous = lba;
  }
  if (!leadIn) {
    if (why) *why = "the sheet has no lead-in";
    return false;
  }
  if (!leadOut) {
    if (why) *why = "the sheet has no lead-out";
    return false;
  }
  // This is reported against the sheet's final entry. layout is written only on success, so a
  // refused sheet leaves it unchanged.
  if (l.entries.back().index == 0) return refuse(length / 8 - 1, "the last track has no INDEX 01");
  layout = std::move(l);
  return true;
}

}  // namespace qv::aspi
