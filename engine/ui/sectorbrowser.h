#pragma once
// The layout both sector browsers share: the position edit with Inc, Refresh and Dec,
// the sector viewer, and the "Display Options". A subclass reads the sector; the read
// runs off the GUI thread and the viewer shows it when it has ended.
#include <QDialog>

#include "engine/tools/sectorreads.h"
#include "engine/ui/drivework.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSectorViewer;

class TSectorBrowserBase : public QDialog {
  Q_OBJECT
 public:
  TSectorBrowserBase(const QString& caption, const char* name, QWidget* owner);

  QLabel* CurrentSector;
  QLineEdit* CurrentSectorEdit;
  QPushButton* IncButton;
  QPushButton* RefreshButton;
  QPushButton* DecButton;
  TSectorViewer* SectorViewer;
  QCheckBox* Sync;
  QCheckBox* HeaderCodes;
  QCheckBox* Data;
  QCheckBox* EDCECC;
  QCheckBox* Subchannel;
  QCheckBox* Scramble;
  TSectorBuffer Buffer{};

  void IncButtonClick();
  void DecButtonClick();
  void RefreshButtonClick();
  // Reads the current sector and shows it.
  virtual void SectorChange() = 0;
  // The read (tests wait on it).
  TDriveWork& Work() { return work_; }

 protected:
  // The LBA or sector index the browser shows.
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  TDriveWork work_;
};
