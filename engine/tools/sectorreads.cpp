#include "engine/tools/sectorreads.h"

#include <QFile>
#include <algorithm>

#include "engine/scsi/mmc.h"
#include "engine/tools/toolrun.h"
#include "platform/paths/regularfile.h"

bool ReadDiscSector(const TDriveData& drive, int32_t lba, bool qSubchannel, TSectorBuffer& buffer, TSCSIStatus& status) {
  // The raw flag with a data mode asks for every byte of the sector; a drive gives an
  // audio sector's 2352 bytes for the same request.
  return ReadCD(drive.HostAdapter, drive.Target, QStringLiteral("Mode1"), true, qSubchannel ? 0x02 : 0x00, lba, 1,
                buffer.data(), uint32_t(buffer.size()), status);
}

int ImageSectorShownBytes(const TImageTrack& track) {
  return std::clamp(track.BytesPerSector, 0, int(kSectorBufferBytes));
}

bool ReadImageSector(const TImageTrack& track, int64_t sector, TSectorBuffer& buffer, QString* error) {
  buffer.fill(0);
  const bool lead = !track.LeadFileName.isEmpty() && sector < track.LeadSectors;
  const QString& name = lead ? track.LeadFileName : track.FileName;
  QFile file;
  QString why;
  // Never waits: a pipe put in place of the image is refused, not read.
  if (!qv::OpenRegularFile(file, name, &why)) {
    if (error) *error = QStringLiteral("Cannot open ") + name + QStringLiteral(": it ") + why;
    return false;
  }
  const int64_t at = lead ? track.LeadFileOffset + sector * int64_t(track.BytesPerSector)
                          : track.FileOffset + (sector - (track.LeadFileName.isEmpty() ? 0 : track.LeadSectors)) *
                                                   int64_t(track.BytesPerSector);
  // A position past the end reads nothing: the sector shows as zeros.
  if (at < file.size() && (!file.seek(at) || !ReadUpTo(file, reinterpret_cast<char*>(buffer.data()),
                                                         ImageSectorShownBytes(track)))) {
    if (error) *error = QStringLiteral("Cannot read ") + name + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return true;
}
