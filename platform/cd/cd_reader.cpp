#include "platform/cd/cd_reader.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/aspi/aspi.h"

namespace qv::cd {

namespace {

QString asciiField(const std::vector<uint8_t>& b, size_t at, size_t width) {
  QString s;
  for (size_t i = at; i < at + width && i < b.size(); ++i) s += QChar(b[i] >= 0x20 && b[i] < 0x7F ? b[i] : ' ');
  return s.trimmed();
}

}  // namespace

CdReader::CdReader() : devices_(listCdDevices()) {}

std::vector<CdDevice> listCdDevices() {
  std::vector<CdDevice> found;
  if (!qv::aspi::AspiBus::isOpen()) qv::aspi::AspiBus::open();
  const int adapters = qv::aspi::AspiBus::adapterCount();
  for (int a = 0; a < adapters; ++a) {
    for (int t = 0; t < 8; ++t) {
      auto device = qv::aspi::AspiBus::device(uint8_t(a), uint8_t(t));
      if (!device) continue;
      CdDrive drive{uint8_t(a), uint8_t(t)};
      std::vector<uint8_t> id;
      if (!drive.inquiry(id) || (id[0] & 0x1F) != 0x05) continue;
      CdDevice d;
      d.name = (asciiField(id, 8, 8) + " " + asciiField(id, 16, 16)).trimmed();
      d.driveLetter = QFileInfo(QString::fromStdString(device->location())).fileName();
      d.adapter = uint8_t(a);
      d.target = uint8_t(t);
      found.push_back(d);
    }
  }
  return found;
}

void CdReader::SetDeviceNumber(int number) {
  device_ = devices_.empty() ? 0 : std::clamp(number, 0, DeviceCount() - 1);
}

int CdReader::DriveType() const { return DeviceType(device_); }
void CdReader::SetDriveType(int type) { SetDeviceType(device_, type); }

int CdReader::DeviceType(int device) const {
  return device >= 0 && device < DeviceCount() ? devices_[size_t(device)].driveType : 0;
}

void CdReader::SetDeviceType(int device, int type) {
  if (device >= 0 && device < DeviceCount()) devices_[size_t(device)].driveType = std::clamp(type, 0, kDriveTypeCount - 1);
}

bool CdReader::Open() {
  Close();
  if (devices_.empty()) return false;
  const CdDevice& d = devices_[size_t(device_)];
  drive_ = CdDrive(d.adapter, d.target);
  open_ = true;
  return true;
}

void CdReader::Close() {
  open_ = false;
  toc_ = {};
  cdText_.clear();
  speeds_.clear();
}

bool CdReader::MediaPresent() { return open_ && drive_.testUnitReady(); }

int CdReader::PlayStatus() {
  if (!open_) return cdOther;
  if (!drive_.testUnitReady()) {
    const CdSense& s = drive_.lastSense();
    if (s.key == 0x02 && s.asc == 0x3A) return cdOpen;
    if (s.key == 0x02 && s.asc == 0x04) return cdSeeking;
    return cdOther;
  }
  int track = 0, status = 0;
  int32_t lba = 0;
  if (!subPosition(track, lba, status)) return cdStopped;
  switch (status) {
    case 0x11: return cdPlaying;
    case 0x12: return cdPaused;
    default: return cdStopped;
  }
}

bool CdReader::ReadTOC() {
  toc_ = {};
  cdText_.clear();
  if (!open_) return false;
  std::vector<uint8_t> reply;
  if (!drive_.readToc(0, 1, reply)) return false;
  std::optional<CdToc> toc = parseFormattedToc(reply.data(), reply.size());
  if (!toc) return false;
  toc_ = *toc;
  return true;
}

int32_t CdReader::DiscID() {
  if (!open_) return -1;
  std::vector<uint8_t> reply;
  if (!drive_.readToc(0, 1, reply)) return -1;
  const std::optional<CdToc> toc = parseFormattedToc(reply.data(), reply.size());
  return toc ? int32_t(toc->discId()) : -1;
}

bool CdReader::ReadCDText() {
  cdText_.clear();
  if (!open_) return false;
  std::vector<uint8_t> reply;
  if (!drive_.readToc(5, 0, reply)) return false;
  cdText_ = parseCdText(reply.data(), reply.size());
  return !cdText_.empty();
}

QString CdReader::CDTextField(int block, CdTextField field) const {
  if (block < 0 || size_t(block) >= cdText_.size()) return {};
  return cdText_[size_t(block)][size_t(field)];
}

bool CdReader::Play(PackedTime start, PackedTime length) {
  if (!open_) return false;
  const int32_t from = int32_t(start.toFrames());
  return drive_.playMsf(from, from + int32_t(length.toFrames()));
}

bool CdReader::Stop() { return open_ && drive_.stopPlay(); }
bool CdReader::Eject() { return open_ && drive_.loadEject(false); }
bool CdReader::CloseTray() { return open_ && drive_.loadEject(true); }

bool CdReader::subPosition(int& track, int32_t& lba, int& audioStatus) {
  std::vector<uint8_t> reply;
  if (!open_ || !drive_.readSubChannel(1, 0, reply)) return false;
  audioStatus = reply[1];
  if (((uint32_t(reply[2]) << 8) | reply[3]) < 12 || reply[4] != 0x01) return false;
  track = reply[6];
  lba = static_cast<int32_t>((uint32_t(reply[8]) << 24) | (uint32_t(reply[9]) << 16) | (uint32_t(reply[10]) << 8) | reply[11]);
  return true;
}

int CdReader::CurrentTrack() {
  int track = 0, status = 0;
  int32_t lba = 0;
  return subPosition(track, lba, status) && track >= 1 && track <= 99 ? track : 0;
}

PackedTime CdReader::Position() {
  int track = 0, status = 0;
  int32_t lba = 0;
  return subPosition(track, lba, status) ? PackedTime::fromFrames(lba) : PackedTime{};
}

void CdReader::DetectSpeeds() {
  speeds_.clear();
  std::vector<uint8_t> page;
  if (!open_ || !drive_.capabilities(page)) return;
  const int maxKbs = int((uint32_t(page[8 + 8]) << 8) | page[8 + 9]);
  const int maxX = maxKbs / 176;
  for (int x : {maxX, 48, 40, 32, 24, 16, 12, 8, 4, 2, 1})
    if (x >= 1 && x <= maxX && (speeds_.empty() || x < speeds_.back().kbs / 176))
      speeds_.push_back({QString("%1x").arg(x), x * 176});
}

bool CdReader::SetSpeed(int kbs) { return open_ && drive_.setReadSpeed(uint16_t(std::clamp(kbs, 176, 0xFFFF))); }

bool CdReader::CanReadISRC() {
  std::vector<uint8_t> page;
  return open_ && drive_.capabilities(page) && (page[8 + 5] & 0x20);
}

QString CdReader::ReadISRC(int track) {
  std::vector<uint8_t> reply;
  if (!open_ || !drive_.readSubChannel(3, track, reply)) return {};
  if (((uint32_t(reply[2]) << 8) | reply[3]) < 20 || reply[4] != 0x03 || !(reply[8] & 0x80)) return {};
  QString code;
  for (int i = 9; i < 21; ++i) {
    const uint8_t c = reply[size_t(i)];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return {};
    code += QChar(c);
  }
  return code;
}

}  // namespace qv::cd
