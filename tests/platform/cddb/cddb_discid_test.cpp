// The client's disc IDs and query offsets against libcddb's own calculation.
#include <cddb/cddb.h>
#include <gtest/gtest.h>

#include "platform/cddb/cddb_client.h"

namespace {

using qv::cd::CdToc;

// Tracks are numbered from 1 in order; only the starts and the lead-out are filled in.
CdToc makeToc(std::vector<int32_t> starts, int32_t leadOut) {
  CdToc toc;
  for (size_t i = 0; i < starts.size(); ++i) toc.tracks.push_back({int(i + 1), starts[i], 0, 0});
  toc.leadOut = leadOut;
  return toc;
}

// libcddb takes absolute offsets, so the 150-frame lead-in is added to each start, and the disc
// length in whole seconds; a lead-out of 299 gives (299+150)/75 = 5.
uint32_t libcddbId(const CdToc& toc) {
  cddb_disc_t* disc = cddb_disc_new();
  for (const auto& t : toc.tracks) {
    cddb_track_t* track = cddb_track_new();
    cddb_track_set_frame_offset(track, t.start + 150);
    cddb_disc_add_track(disc, track);
  }
  cddb_disc_set_length(disc, (toc.leadOut + 150) / 75);
  cddb_disc_calc_discid(disc);
  const uint32_t id = uint32_t(cddb_disc_get_discid(disc));
  cddb_disc_destroy(disc);
  return id;
}

TEST(CddbDiscId, AgreesWithLibcddbOnATableOfTocs) {
  const std::vector<CdToc> tocs = {
      makeToc({0}, 13500),                                       // one track of 3 minutes
      makeToc({0, 22462, 41737, 60625}, 80000),                   // four tracks
      makeToc({32, 18000, 36011, 54099, 72076, 90001}, 330000),   // pre-gap on track 1
      makeToc({0, 75, 150}, 299),                                 // short tracks, sub-second lead-out
      makeToc({0, 449000}, 449999),                               // near the end of a long disc
  };
  std::vector<int32_t> many;
  // 99 tracks at irregular starts; for example, i = 8 begins at 24000 + 11 = 24011.
  for (int i = 0; i < 99; ++i) many.push_back(i * 3000 + (i % 7) * 11);
  std::vector<CdToc> all = tocs;
  all.push_back(makeToc(many, 99 * 3000 + 500));
  for (const CdToc& toc : all) {
    SCOPED_TRACE(toc.tracks.size());
    EXPECT_EQ(toc.discId(), libcddbId(toc));
    const QString args = qv::cddb::CddbClient::queryArguments(toc);
    // The query's first field must be the same ID written as eight lowercase hex digits,
    // zero-padded.
    EXPECT_EQ(args.section(' ', 0, 0), QString::number(libcddbId(toc), 16).rightJustified(8, '0'));
  }
}

}  // namespace
