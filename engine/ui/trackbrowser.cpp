/*
 * Reads one raw sector on a worker each time the position changes and shows it in the sector
 * viewer, keeping the position as a 32-bit LBA.
 */
#include "engine/ui/trackbrowser.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <limits>
#include <memory>

#include "engine/ui/sectorviewer.h"
#include "platform/dialogs/dialogs.h"

TTrackBrowserForm::TTrackBrowserForm(QWidget* owner)
    : TSectorBrowserBase(QStringLiteral("MP3 Quorvane-Track Browser"), "TrackBrowserForm", owner) {}

// Clamps the base class's 64-bit position into int32 range, so a position beyond that range stops
// at the limit instead of wrapping.
void TTrackBrowserForm::SetPosition(int64_t position) {
  StartLBA = int32_t(std::clamp<int64_t>(position, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
}

void TTrackBrowserForm::SectorChange() {
  // A change while a read runs is ignored. The edit shows the new LBA at once, before the read
  // ends.
  if (work_.Busy()) return;
  CurrentSectorEdit->setText(QString::number(StartLBA));
  struct Read {
    TSectorBuffer buffer{};
    TSCSIStatus status;
    bool failed = false;
  };
  // The shared Read cell carries the buffer and status from the worker to the completion lambda.
  // On failure the previously shown sector stays.
  auto read = std::make_shared<Read>();
  const int32_t lba = StartLBA;
  work_.Run([drive = Drive, lba, q = Subchannel->isChecked(), read] {
    read->failed = ReadDiscSector(drive, lba, q, read->buffer, read->status);
  },
            [this, lba, read] {
              if (read->failed) {
                qv::MessageDlg(QStringLiteral("Read Error @ LBA %1 ").arg(lba) + ASPIErrorText(read->status),
                               qv::MsgType::Error, qv::mbOK);
                return;
              }
              Buffer = read->buffer;
              SectorViewer->ShowSector(Buffer.data(), Buffer.size());
            });
}
