#pragma once
// Sends raw CDBs through the ASPI entry points, as the engine does, to a virtual
// recorder made in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"
#include "tests/support/test_env.h"

namespace qv::test {

struct Answer {
  uint8_t status = 0, host = 0, target = 0;
  uint8_t key = 0, asc = 0, ascq = 0;
  std::vector<uint8_t> data;
  std::string error;  // why the request failed before the drive answered it
  bool good() const { return status == SS_COMP && host == 0 && target == 0; }
  bool sense(uint8_t k, uint8_t a, uint8_t q) const {
    return status == SS_ERR && host == 0 && target == STATUS_CHKCOND && key == k && asc == a && ascq == q;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
  char text[80];
  std::snprintf(text, sizeof text, "status %02X host %02X target %02X sense %02X/%02X/%02X", a.status, a.host,
                a.target, a.key, a.asc, a.ascq);
  return os << text;
}

// One request: cdb (its length is the CDB length), a buffer of bufferLength bytes for
// data in, or the bytes of out for data out.
inline Answer send(std::vector<uint8_t> cdb, uint32_t bufferLength = 0, std::vector<uint8_t> out = {},
                   uint8_t target = 0, uint8_t adapter = 0) {
  SRB_ExecSCSICmd r;
  AspiEvent event;
  r.command = SC_EXEC_SCSI_CMD;
  r.adapter = adapter;
  r.target = target;
  r.cdbLength = static_cast<uint8_t>(cdb.size());
  std::copy(cdb.begin(), cdb.end(), r.cdb);
  r.senseLength = 14;
  r.event = &event;
  std::vector<uint8_t> buffer;
  if (!out.empty()) {
    buffer = out;
    r.flags = SRB_EVENT_NOTIFY | SRB_DIR_OUT;
  } else {
    buffer.assign(bufferLength, 0);
    r.flags = SRB_EVENT_NOTIFY | (bufferLength ? SRB_DIR_IN : 0);
  }
  r.data = buffer.empty() ? nullptr : buffer.data();
  r.dataLength = static_cast<uint32_t>(buffer.size());
  const uint32_t returned = SendASPI32Command(&r);
  EXPECT_EQ(returned, r.status);
  EXPECT_TRUE(event.isSet());
  Answer a;
  a.status = r.status;
  a.host = r.hostStatus;
  a.target = r.targetStatus;
  a.key = r.sense[2] & 0x0F;
  a.asc = r.sense[12];
  a.ascq = r.sense[13];
  if (r.targetStatus == STATUS_CHKCOND) {
    EXPECT_EQ(r.sense[0], 0x70);
    EXPECT_EQ(r.sense[7], 0x0A);
  }
  a.data = buffer;
  a.error = r.errorText;
  return a;
}

inline uint32_t be16(const std::vector<uint8_t>& b, size_t at) { return (uint32_t(b[at]) << 8) | b[at + 1]; }
inline uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

inline void writeText(const QString& path, const QString& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.toUtf8());
}

// A recorder folder with the given recorder.ini, opened and put on the bus alone.
inline std::shared_ptr<qv::aspi::VirtualRecorder> makeRecorder(const QString& ini = QString(),
                                                               QString folder = QString()) {
  if (folder.isEmpty()) folder = tempDir() + "recorder";
  QDir().mkpath(folder);
  if (!ini.isEmpty()) writeText(folder + "/recorder.ini", ini);
  QString error;
  auto r = qv::aspi::VirtualRecorder::open(folder, &error);
  EXPECT_TRUE(r) << error.toStdString();
  if (r) qv::aspi::AspiBus::setDevices({r});
  return r;
}

// The journal lines holding text.
inline int journalCount(const qv::aspi::VirtualRecorder& r, const QString& text) {
  int n = 0;
  for (const QString& l : r.journalLines()) n += l.contains(text) ? 1 : 0;
  return n;
}

}  // namespace qv::test
