// A second program on a recorder folder, for the tests of programs sharing one: it opens
// the folder's recorder and sends its commands through the ASPI layer, as quorvane does,
// and does one thing.
//
//   recorder_program <folder> toc    prints "sessions N" (READ TOC session information)
//                                    or "blank"
//   recorder_program <folder> burn   holds the drive, records one Mode 1 track of 300
//                                    blocks in a session left appendable, lets go, and
//                                    prints "sessions N"
//   recorder_program <folder> hold   holds the drive, prints "held", and lets go when its
//                                    standard input ends
//
// Exit status 0 when done; 1 when refused or failed, with the reason on standard output.
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"

namespace {

struct Reply {
  bool good = false;
  uint8_t key = 0, asc = 0, ascq = 0;
  std::string why;  // the refusal or sense, for the test's message
  std::vector<uint8_t> data;
};

Reply send(std::vector<uint8_t> cdb, uint32_t length = 0, std::vector<uint8_t> out = {}) {
  SRB_ExecSCSICmd r;
  r.command = SC_EXEC_SCSI_CMD;
  r.cdbLength = static_cast<uint8_t>(cdb.size());
  std::copy(cdb.begin(), cdb.end(), r.cdb);
  r.senseLength = 14;
  std::vector<uint8_t> buffer = out.empty() ? std::vector<uint8_t>(length, 0) : out;
  r.flags = out.empty() ? (length ? SRB_DIR_IN : 0) : SRB_DIR_OUT;
  r.data = buffer.empty() ? nullptr : buffer.data();
  r.dataLength = static_cast<uint32_t>(buffer.size());
  SendASPI32Command(&r);
  Reply a;
  a.good = r.status == SS_COMP;
  a.key = r.sense[2] & 0x0F;
  a.asc = r.sense[12];
  a.ascq = r.sense[13];
  char sense[64];
  std::snprintf(sense, sizeof sense, "opcode %02X: sense %02X/%02X/%02X", cdb[0], a.key, a.asc, a.ascq);
  a.why = r.errorText.empty() ? sense : r.errorText;
  a.data = buffer;
  return a;
}

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

int refused(const std::string& why) {
  std::printf("%s\n", why.c_str());
  return 1;
}

int printSessions() {
  const Reply toc = send({0x43, 0, 0x01, 0, 0, 0, 0, 0, 12, 0}, 12);
  if (!toc.good && toc.key == 0x05 && toc.asc == 0x24) {
    std::printf("blank\n");
    return 0;
  }
  if (!toc.good) return refused(toc.why);
  std::printf("sessions %d\n", toc.data[3]);
  return 0;
}

// Track at once, Mode 1, multi-session: the session stays appendable.
int burn() {
  const Reply page = send({0x5A, 0, 0x05, 0, 0, 0, 0, 0, 255, 0}, 255);
  if (!page.good) return refused(page.why);
  std::vector<uint8_t> list(8 + 0x34, 0);
  std::copy(page.data.begin() + 8, page.data.begin() + 8 + 0x34, list.begin() + 8);
  list[8 + 2] = 0x01;
  list[8 + 3] = 0xC4;
  list[8 + 4] = 0x08;
  list[8 + 8] = 0x00;
  if (const Reply r = send({0x55, 0x10, 0, 0, 0, 0, 0, 0, 0x3C, 0}, 0, list); !r.good) return refused(r.why);
  const Reply track = send({0x52, 0x01, 0, 0, 0, 0xFF, 0, 0, 36, 0}, 36);
  if (!track.good) return refused(track.why);
  const auto nwa = static_cast<int32_t>(be32(track.data, 12));
  constexpr int kBlocks = 300, kPer = 30;
  for (int done = 0; done < kBlocks; done += kPer) {
    const int32_t lba = nwa + done;
    std::vector<uint8_t> bytes(size_t(kPer) * 2048, static_cast<uint8_t>(nwa + done / kPer));
    const Reply w = send({0x2A, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0, kPer, 0},
                         0, bytes);
    if (!w.good) return refused(w.why);
  }
  if (const Reply r = send({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}); !r.good) return refused(r.why);
  if (const Reply r = send({0x5B, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}); !r.good) return refused(r.why);
  return printSessions();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return refused("usage: recorder_program <folder> toc|burn|hold");
  QString error;
  auto recorder = qv::aspi::VirtualRecorder::open(QString::fromLocal8Bit(argv[1]), &error);
  if (!recorder) return refused(error.toStdString());
  qv::aspi::AspiBus::setDevices({recorder});
  const std::string what = argv[2];
  if (what == "toc") return printSessions();
  // A burning program holds its recorder from its first command to its end.
  if (const std::string held = qv::aspi::AspiBus::claim(0, 0); !held.empty()) return refused(held);
  int result = 0;
  if (what == "burn") result = burn();
  else {
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  }
  qv::aspi::AspiBus::release(0, 0);
  return result;
}
