#pragma once
// The system calls under the SG_IO backend, replaced: opens fail with the errno a test
// names per node, and SG_IO answers as the test says (by default a CD drive's INQUIRY
// and "invalid command" to everything else), so no drive is needed.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/aspi/sg_device.h"

namespace qv::test {

class FakeSg : public aspi::SgSystem {
 public:
  static constexpr int kDescriptor = 7;

  std::map<std::string, int> openErrno;  // per node, 0 or absent = success
  std::map<std::string, bool> mounted;
  std::vector<std::pair<std::string, int>> opened;  // node and flags of every open
  int openDescriptors = 0;                          // opened and not closed yet
  std::vector<int> pauses;
  // Fills the header as the kernel would; returns errno or 0.
  std::function<int(sg_io_hdr_t&)> answer = [](sg_io_hdr_t& h) { return cdDrive(h); };
  std::vector<sg_io_hdr_t> calls;
  std::vector<uint8_t> lastCdb;

  // An INQUIRY answered as a CD drive, every other command refused as unknown.
  static int cdDrive(sg_io_hdr_t& h) {
    if (h.cmdp[0] == 0x12) {
      uint8_t reply[36] = {0x05, 0x80};
      std::memcpy(reply + 8, "LINUX   SG FAKE DRIVE   1.00", 28);
      std::memcpy(h.dxferp, reply, std::min<size_t>(sizeof reply, h.dxfer_len));
      return 0;
    }
    const uint8_t sense[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00};
    std::memcpy(h.sbp, sense, sizeof sense);
    h.sb_len_wr = sizeof sense;
    h.status = 0x02;
    return 0;
  }

  int open(const std::string& path, int flags) override {
    opened.push_back({path, flags});
    const auto e = openErrno.find(path);
    if (e != openErrno.end() && e->second != 0) {
      errno = e->second;
      return -1;
    }
    ++openDescriptors;
    return kDescriptor;
  }
  int sgIo(int fd, sg_io_hdr_t& h) override {
    EXPECT_EQ(fd, kDescriptor);
    lastCdb.assign(h.cmdp, h.cmdp + h.cmd_len);
    const int e = answer(h);
    calls.push_back(h);
    if (e) {
      errno = e;
      return -1;
    }
    return 0;
  }
  void close(int fd) override {
    EXPECT_EQ(fd, kDescriptor);
    --openDescriptors;
  }
  std::string groupOf(const std::string&) override { return "cdrom"; }
  bool isMounted(const std::string& path) override { return mounted[path]; }
  void pause(int milliseconds) override { pauses.push_back(milliseconds); }

  const sg_io_hdr_t& last() const { return calls.back(); }
};

}  // namespace qv::test
