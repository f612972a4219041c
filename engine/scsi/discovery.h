#pragma once
// The CD devices of this machine, found once at start-up: ReaderList holds every CD
// device, RecorderList the ones that accept a recording method. Both are filled on
// the main thread before any window exists and only read afterwards.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scsi/drivedata.h"

// A list of devices in scan order: the device string and its shared record.
class TDeviceList {
 public:
  struct Entry {
    QString String;
    std::shared_ptr<TDriveData> Data;
  };

  int Count() const { return int(entries_.size()); }
  const QString& Strings(int index) const { return entries_.at(size_t(index)).String; }
  const std::shared_ptr<TDriveData>& Objects(int index) const { return entries_.at(size_t(index)).Data; }
  QStringList StringList() const;
  void Add(const QString& string, std::shared_ptr<TDriveData> data);
  void Clear() { entries_.clear(); }
  // One device string a line, each ended by CR LF, Windows-1252 (the drive order file).
  // False on failure, with the system's reason in `error` when given.
  bool SaveToFile(const QString& fileName, QString* error = nullptr) const;

 private:
  std::vector<Entry> entries_;
};

extern TDeviceList ReaderList;
extern TDeviceList RecorderList;

// Binds the SCSI layer and fills both lists; without a usable device it says why
// (NoUsableDriveText) and leaves them empty.
void InitializeASPI();
void FinalizeASPI();

int GetHostAdapterCount();
// True when the host adapter inquiry failed.
bool HostAdapterInquiry(uint8_t adapter);
void ScanBusForDevices();
void AddDevice(uint8_t adapter, uint8_t target, const uint8_t* inquiry);
// True on SUCCESS: page 2Ah was read into the record.
bool ReadCDCapabilities(TDriveData& device);
// True when the device is a recorder (accepts at least one write type).
bool ProbeWriteModes(TDriveData& device);
// maximum in x (176 KB/s); 65535 when the drive did not report it.
void BuildSpeedList(uint16_t maximum, TSpeedList& list);
void AddSpeed(uint16_t speed, TSpeedList& list);
void FreeDeviceList(TDeviceList& list);
// "00:01  VENDOR PRODUCT REV"
QString DeviceString(const TDriveData& device);
