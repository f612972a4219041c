#include "engine/scsi/discovery.h"

#include <cmath>
#include <cstring>

#include "engine/scsi/deviceaccess.h"
#include "engine/scsi/mmc.h"
#include "engine/scsi/modepage.h"
#include "platform/aspi/aspi.h"
#include "platform/dialogs/dialogs.h"
#include "platform/paths/savefile.h"
#include "platform/text/cp1252.h"

TDeviceList ReaderList;
TDeviceList RecorderList;

namespace {

constexpr uint8_t kDefaultValues = 0x80;
constexpr uint8_t kCurrentValues = 0x00;
constexpr uint16_t kModePageLength = 255;
constexpr uint8_t kInquiryLength = 36;
constexpr int kTargetsPerAdapter = 8;
constexpr uint8_t kCdDevice = 5;
constexpr uint16_t kNotReported = kFastestSpeed;
constexpr uint16_t kStandardSpeeds[] = {40, 30, 20, 16, 12, 10, 8, 6, 4, 2, 1};

QString inquiryText(const uint8_t* bytes, int length) {
  QString text = qv::text::fromCp1252(QByteArrayView(reinterpret_cast<const char*>(bytes), length));
  int end = int(text.size());
  while (end > 0 && text.at(end - 1).unicode() <= 0x20) --end;
  text.truncate(end);
  return text;
}

// Nearest whole x, a half going to the even neighbour.
uint16_t toX(uint16_t kbps) { return uint16_t(std::nearbyint(double(kbps) / kKBpsPerX)); }

bool bit(uint8_t byte, int n) { return (byte >> n) & 1; }

QString bits(uint8_t byte, std::initializer_list<int> positions) {
  QString text;
  for (int n : positions) text += bit(byte, n) ? QLatin1Char('1') : QLatin1Char('0');
  return text;
}

}  // namespace

QStringList TDeviceList::StringList() const {
  QStringList list;
  for (const Entry& e : entries_) list << e.String;
  return list;
}

void TDeviceList::Add(const QString& string, std::shared_ptr<TDriveData> data) {
  entries_.push_back(Entry{string, std::move(data)});
}

bool TDeviceList::SaveToFile(const QString& fileName, QString* error) const {
  QByteArray bytes;
  for (const Entry& e : entries_) bytes += qv::text::toCp1252(e.String) + "\r\n";
  // Through a temporary file: a failed write (a full disk) leaves the old list whole.
  return qv::SaveWholeFile(fileName, bytes, error);
}

QString DeviceString(const TDriveData& device) {
  return QString::asprintf("%.2X:%.2X  ", device.HostAdapter, device.Target) + device.Vendor +
         QLatin1Char(' ') + device.Product + QLatin1Char(' ') + device.Revision;
}

void InitializeASPI() {
  ReaderList.Clear();
  RecorderList.Clear();
  if (!qv::aspi::AspiBus::open()) {
    // The program then runs on without drives, as it would without a SCSI layer.
    qv::MessageDlg(NoUsableDriveText(qv::aspi::AspiBus::accessProblems()), qv::MsgType::Error, qv::mbOK);
    return;
  }
  GetASPI32SupportInfo();
  ScanBusForDevices();
}

void FinalizeASPI() {
  FreeDeviceList(ReaderList);
  RecorderList.Clear();
  qv::aspi::AspiBus::close();
}

int GetHostAdapterCount() { return int(GetASPI32SupportInfo() & 0xFF); }

bool HostAdapterInquiry(uint8_t adapter) {
  SRB_HAInquiry request;
  request.command = SC_HA_INQUIRY;
  request.adapter = adapter;
  return SendASPI32Command(&request) != SS_COMP;
}

void ScanBusForDevices() {
  uint8_t inquiry[kInquiryLength];
  const int adapters = GetHostAdapterCount();
  for (int adapter = 0; adapter < adapters; ++adapter) {
    HostAdapterInquiry(uint8_t(adapter));
    for (int target = 0; target < kTargetsPerAdapter; ++target) {
      std::memset(inquiry, 0, sizeof inquiry);
      if (Inquiry(uint8_t(adapter), uint8_t(target), inquiry, kInquiryLength)) continue;
      if ((inquiry[0] & 0x1F) != kCdDevice) continue;
      AddDevice(uint8_t(adapter), uint8_t(target), inquiry);
    }
  }
}

void AddDevice(uint8_t adapter, uint8_t target, const uint8_t* inquiry) {
  auto device = std::make_shared<TDriveData>();
  device->HostAdapter = adapter;
  device->Target = target;
  device->PageBuffer = std::make_shared<TModePageBuffer>();
  device->PageBuffer->fill(0);
  device->Vendor = inquiryText(inquiry + 8, 8);
  device->Product = inquiryText(inquiry + 16, 16);
  device->Revision = inquiryText(inquiry + 32, 4);
  device->MaxWriteSpeedX = kNotReported;
  device->MaxReadSpeedX = kNotReported;
  device->CapabilitiesRead = ReadCDCapabilities(*device);
  device->IsRecorder = ProbeWriteModes(*device);
  device->ReadSpeeds = std::make_shared<TSpeedList>();
  device->WriteSpeeds = std::make_shared<TSpeedList>();
  BuildSpeedList(device->MaxReadSpeedX, *device->ReadSpeeds);
  BuildSpeedList(device->MaxWriteSpeedX, *device->WriteSpeeds);
  const QString string = DeviceString(*device);
  ReaderList.Add(string, device);
  if (device->IsRecorder) RecorderList.Add(string, device);
}

bool ReadCDCapabilities(TDriveData& device) {
  uint8_t reply[kModePageLength] = {};
  if (GetModePage(device.HostAdapter, device.Target, kDefaultValues, 0x2A, reply, kModePageLength)) {
    return false;
  }
  qv::scsi::ModePageSpan span;
  if (!qv::scsi::FindModePage(reply, sizeof reply, 0x2A, span)) return false;
  // Bytes the drive did not send read as zero.
  auto at = [&](size_t i) -> uint8_t { return i < span.available ? reply[span.offset + i] : 0; };
  auto word = [&](size_t i) -> uint16_t { return uint16_t((at(i) << 8) | at(i + 1)); };

  device.PageLength = span.pageLength;
  device.Method2 = bit(at(2), 2);
  device.ReadCDRW = bit(at(2), 1);
  device.ReadCDR = bit(at(2), 0);
  device.TestWrite = bit(at(3), 2);
  device.WriteCDRW = bit(at(3), 1);
  device.WriteCDR = bit(at(3), 0);
  device.MultiSession = bit(at(4), 6);
  device.Mode2Form2 = bit(at(4), 5);
  device.Mode2Form1 = bit(at(4), 4);
  device.DigitalPort2 = bit(at(4), 3);
  device.DigitalPort1 = bit(at(4), 2);
  device.Composite = bit(at(4), 1);
  device.AudioPlay = bit(at(4), 0);
  device.ReadBarCode = bit(at(5), 7);
  device.UPC = bit(at(5), 6);
  device.ISRC = bit(at(5), 5);
  device.C2Pointers = bit(at(5), 4);
  device.RWDeinterleaved = bit(at(5), 3);
  device.RWSupported = bit(at(5), 2);
  device.CDDAStreamAccurate = bit(at(5), 1);
  device.CDDASupported = bit(at(5), 0);
  device.Eject = bit(at(6), 3);
  device.PreventJumper = bit(at(6), 2);
  device.LockState = bit(at(6), 1);
  device.Lock = bit(at(6), 0);
  device.SoftwareSlotSelection = bit(at(7), 3);
  device.SupportsDiscPresent = bit(at(7), 2);
  device.SeparateChannelMute = bit(at(7), 1);
  device.SeparateVolumeLevels = bit(at(7), 0);
  device.LoadingMechanism = bits(at(6), {7, 6, 5});
  device.VolumeLevels = word(10);
  device.BufferSize = word(12);
  device.CurrentReadSpeed = word(14);
  device.DigitalAudioLength = bits(at(17), {5, 4});
  device.LSBF = bit(at(17), 3);
  device.RCK = bit(at(17), 2);
  device.BCKF = bit(at(17), 1);
  device.MaxReadSpeed = word(8);
  if (!device.WriteCDR && !device.ReadCDR) device.ReadCDR = true;
  device.MaxReadSpeedX = toX(device.MaxReadSpeed);
  // Older drives end the page before the write speeds.
  if (device.PageLength >= 20) {
    device.MaxWriteSpeed = word(18);
    device.MaxWriteSpeedX = toX(device.MaxWriteSpeed);
    device.CurrentWriteSpeed = word(20);
  }
  return true;
}

bool ProbeWriteModes(TDriveData& device) {
  device.SAO = device.RAW = device.TAO = false;
  uint8_t* page = device.PageBuffer->data();
  if (GetModePage(device.HostAdapter, device.Target, kDefaultValues, 0x05, page, kModePageLength) &&
      GetModePage(device.HostAdapter, device.Target, kCurrentValues, 0x05, page, kModePageLength)) {
    return false;
  }
  auto probe = [&](bool testWrite) {
    const QString audio = QStringLiteral("Audio");
    const QString format = QStringLiteral("CD-DA or CD-ROM");
    device.SAO = !SetWriteParams(device, 2, audio, format, testWrite, false);
    device.RAW = !SetWriteParams(device, 1, audio, format, testWrite, false);
    device.TAO = !SetWriteParams(device, 3, audio, format, testWrite, false);
    return device.SAO || device.RAW || device.TAO;
  };
  if (probe(true)) return true;
  // A recorder without simulation refuses every page with the test bit; it still burns.
  if (probe(false)) {
    device.NoTestWrite = true;
    device.TestWrite = false;
    return true;
  }
  return false;
}

void BuildSpeedList(uint16_t maximum, TSpeedList& list) {
  list.clear();
  AddSpeed(kNotReported, list);
  if (maximum > 40 && maximum != kNotReported) AddSpeed(maximum, list);
  for (uint16_t speed : kStandardSpeeds) {
    if (speed <= maximum) AddSpeed(speed, list);
  }
}

void AddSpeed(uint16_t speed, TSpeedList& list) {
  if (speed == kNotReported) {
    list.push_back(TSpeedEntry{QStringLiteral("Max"), kNotReported});
  } else {
    list.push_back(TSpeedEntry{QString::number(speed) + QLatin1Char('x'), speed * kKBpsPerX});
  }
}

void FreeDeviceList(TDeviceList& list) { list.Clear(); }
