#pragma once
// "MP3 Quorvane-Track Browser": one raw sector of the disc in a CD device at a time, by
// LBA, starting at the track chosen in the CD explorer.
#include "engine/scsi/drivedata.h"
#include "engine/ui/sectorbrowser.h"

class TTrackBrowserForm : public TSectorBrowserBase {
  Q_OBJECT
 public:
  explicit TTrackBrowserForm(QWidget* owner = nullptr);

  int32_t StartLBA = 0;
  TDriveData Drive;

  void SectorChange() override;

 protected:
  int64_t Position() const override { return StartLBA; }
  void SetPosition(int64_t position) override;
};
