#pragma once
// "Image File Sector Browser": one sector of a layout track at a time, read from its
// image file.
#include "engine/ui/sectorbrowser.h"

class TFileSectorBrowserForm : public TSectorBrowserBase {
  Q_OBJECT
 public:
  explicit TFileSectorBrowserForm(QWidget* owner = nullptr);

  int64_t CurrentSector = 0;
  // Set by the opener from the layout track.
  TImageTrack Track;

  void SectorChange() override;

 protected:
  int64_t Position() const override { return CurrentSector; }
  void SetPosition(int64_t position) override { CurrentSector = position; }
};
