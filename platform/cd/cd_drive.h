#pragma once
// One CD drive behind the ASPI layer, asked with single MMC commands. Nothing here
// retries or waits: a drive that is busy or becoming ready answers so at once, and the
// caller decides (a 500 ms poll simply asks again next time).
#include <cstdint>
#include <vector>

namespace qv::cd {

struct CdSense {
  uint8_t status = 0;      // request status (SS_COMP, SS_ERR...)
  uint8_t target = 0;      // target status
  uint8_t key = 0, asc = 0, ascq = 0;
  bool good() const;
};

class CdDrive {
 public:
  CdDrive() = default;
  CdDrive(uint8_t adapter, uint8_t target) : adapter_(adapter), target_(target) {}
  uint8_t adapter() const { return adapter_; }
  uint8_t target() const { return target_; }

  // The sense of the last command.
  const CdSense& lastSense() const { return sense_; }

  bool testUnitReady();
  // INQUIRY: peripheral type, vendor, product and revision (36 bytes).
  bool inquiry(std::vector<uint8_t>& out);
  // READ TOC/PMA/ATIP of a format (0 formatted, 1 sessions, 2 full, 5 CD-Text), LBA form.
  bool readToc(int format, int track, std::vector<uint8_t>& out);
  // READ CD of whole audio sectors (2352 bytes each) into out.
  bool readAudio(int32_t lba, int count, uint8_t* out);
  // READ SUB-CHANNEL with sub-Q data of a format (1 position, 3 ISRC of a track), LBA form.
  bool readSubChannel(int format, int track, std::vector<uint8_t>& out);
  bool playMsf(int32_t startLba, int32_t endLba);
  bool pauseResume(bool resume);
  bool stopPlay();
  // START STOP UNIT: eject (open the tray) or load (close it).
  bool loadEject(bool load);
  // SET CD SPEED in KB/s; 0xFFFF: the fastest.
  bool setReadSpeed(uint16_t kbs);
  // MODE SENSE(10) of the capabilities page 2Ah (page at offset 8).
  bool capabilities(std::vector<uint8_t>& out);

 private:
  bool run(const std::vector<uint8_t>& cdb, uint8_t* data, uint32_t length, bool in);

  uint8_t adapter_ = 0, target_ = 0;
  CdSense sense_;
};

}  // namespace qv::cd
