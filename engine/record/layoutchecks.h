#pragma once
// Checks a producer makes before the first command that changes the disc. A layout the
// producer would find short, or that runs past the disc's last possible lead-out, must
// be refused while the disc is still blank: found mid-burn, it ruins the disc.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/model/trackimagedata.h"

namespace qv {

// Every image file still holds the bytes its tracks were measured with (a last sector the
// file only partly holds counts as whole: it is padded). MP3 tracks are decoded and padded
// with silence, so they are not checked. False, with the reason logged, otherwise.
bool ImagesHoldTheirTracks(const std::vector<TTrackImageData>& layout,
                           const std::function<void(const QString&)>& log);

// The layout's pregaps, tracks and postgaps fit between `startLBA` and the disc's last
// possible lead-out start. False, with both lengths logged, otherwise.
bool LayoutFitsTheDisc(const std::vector<TTrackImageData>& layout, int32_t startLBA, int32_t lastLeadOutStart,
                       const std::function<void(const QString&)>& log);

}  // namespace qv
