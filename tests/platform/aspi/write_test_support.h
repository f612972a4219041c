/*
 * Builds MMC command blocks byte by byte, big-endian, and hands each to send() from the ASPI test
 * support, returning its Answer. The tests call them in the order of a burn: selectPage for the
 * write parameters, then writeAll (through write10) or sendCueSheet, then synchronizeCache and
 * closeSession, then readToc, readCd, discInformation or nextWritable to look at the result.
 * pattern makes the bytes to write and compare, and readFile reads files back for comparison. run
 * starts an outside program and reports whether it succeeded.
 */
#pragma once
// Writing to a virtual recorder with raw CDBs, as the engine does: the write
// parameters page, WRITE(10)/(12), SYNCHRONIZE CACHE, CLOSE SESSION, SEND CUE SHEET,
// and reading back.
#include "tests/support/program_run.h"

#include "tests/platform/aspi/aspi_test_support.h"

namespace qv::test::writing {

// Most significant byte first, keeping only the low `bytes` bytes: be(0x01020304, 4) gives 01 02
// 03 04, and be(0x12345, 2) gives 23 45.
inline std::vector<uint8_t> be(uint32_t v, int bytes) {
  std::vector<uint8_t> out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// MODE SENSE of the default page 05h, the given bytes replaced, MODE SELECT back.
inline Answer selectPage(uint8_t writeType, uint8_t trackMode, uint8_t blockType, uint8_t sessionFormat = 0) {
  // Page control bits 10b in byte 2 (0x85) ask for the default values of page 05h, with at most
  // 255 bytes returned.
  const Answer page = send({0x5A, 0, 0x85, 0, 0, 0, 0, 0, 255, 0}, 255);
  EXPECT_TRUE(page.good()) << page;
  std::vector<uint8_t> list(155, 0);
  // MODE SENSE(10) puts an 8-byte header before the page, so the page lands at list[8] and page
  // byte n is list[8 + n]: write type is byte 2, track mode byte 3, data block type byte 4,
  // session format byte 8.
  std::copy(page.data.begin() + 8, page.data.begin() + 8 + 0x34, list.begin() + 8);
  list[10] = writeType;
  list[11] = trackMode;
  list[12] = blockType;
  list[16] = sessionFormat;
  // MODE SELECT(10) with the PF bit (0x10) set and a parameter list length of 0x3C in byte 8.
  return send({0x55, 0x10, 0, 0, 0, 0, 0, 0, 0x3C, 0}, 0, list);
}

// LBA goes in bytes 2 to 5 and the block count in bytes 7 and 8. With no bytes the command is sent
// without data.
inline Answer write10(int32_t lba, uint16_t blocks, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> cdb = {0x2A, 0};
  for (uint8_t b : be(static_cast<uint32_t>(lba), 4)) cdb.push_back(b);
  cdb.push_back(0);
  cdb.push_back(static_cast<uint8_t>(blocks >> 8));
  cdb.push_back(static_cast<uint8_t>(blocks));
  cdb.push_back(0);
  if (bytes.empty()) return send(cdb);
  return send(cdb, 0, bytes);
}

// Like write10, but the block count takes four bytes, bytes 6 to 9.
inline Answer write12(int32_t lba, uint32_t blocks, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> cdb = {0xAA, 0};
  for (uint8_t b : be(static_cast<uint32_t>(lba), 4)) cdb.push_back(b);
  for (uint8_t b : be(blocks, 4)) cdb.push_back(b);
  cdb.push_back(0);
  cdb.push_back(0);
  if (bytes.empty()) return send(cdb);
  return send(cdb, 0, bytes);
}

inline Answer synchronizeCache() { return send({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }
// Byte 2 set to 02h makes CLOSE TRACK/SESSION close the session.
inline Answer closeSession() { return send({0x5B, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}); }
inline Answer sendCueSheet(const std::vector<uint8_t>& sheet) {
  // The sheet length goes in three bytes, 6 to 8.
  const auto n = static_cast<uint32_t>(sheet.size());
  return send({0x5D, 0, 0, 0, 0, 0, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
               static_cast<uint8_t>(n), 0},
              0, sheet);
}

// `select` is byte 9 and chooses which sector fields come back.
inline std::vector<uint8_t> readCdCdb(int32_t lba, uint32_t count, uint8_t select) {
  return {0xBE, 0, static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16), static_cast<uint8_t>(lba >> 8),
          static_cast<uint8_t>(lba), static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 8),
          static_cast<uint8_t>(count), select, 0, 0};
}
inline Answer readCd(int32_t lba, uint32_t count, uint8_t select, uint32_t bytesPerSector) {
  // Allocates count * bytesPerSector, so bytesPerSector has to match what `select` asks for.
  return send(readCdCdb(lba, count, select), count * bytesPerSector);
}

inline Answer readToc(uint8_t format, uint16_t allocation = 2048) {
  return send({0x43, 0, format, 0, 0, 0, 0, static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation), 0},
              allocation);
}
inline Answer discInformation() { return send({0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34); }
// Address type 01b with track FFh asks for the invisible track. nextWritable reads its next
// writable address from bytes 12 to 15.
inline Answer invisibleTrack() { return send({0x52, 0x01, 0, 0, 0, 0xFF, 0, 0, 36, 0}, 36); }
inline int32_t nextWritable() { return static_cast<int32_t>(be32(invisibleTrack().data, 12)); }

// Blocks whose bytes tell block and position apart, so that a misplaced one shows.
inline std::vector<uint8_t> pattern(int32_t firstLba, int32_t blocks, int size, uint8_t salt = 0) {
  std::vector<uint8_t> out(static_cast<size_t>(blocks) * size);
  for (int32_t b = 0; b < blocks; ++b)
    for (int i = 0; i < size; ++i)
      out[static_cast<size_t>(b) * size + i] = static_cast<uint8_t>((firstLba + b) * 7 + i * 13 + salt);
  return out;
}

// Writes blocks of one size in WRITE(10)s of `per` blocks; true when all were good.
inline bool writeAll(int32_t lba, const std::vector<uint8_t>& bytes, int size, int per = 27) {
  // Trailing bytes short of a whole block are not written. With 300 blocks and per = 27 this sends
  // eleven WRITEs of 27 blocks, then one of 3.
  const auto blocks = static_cast<int32_t>(bytes.size() / size);
  for (int32_t done = 0; done < blocks; done += per) {
    const int32_t n = std::min(per, blocks - done);
    const std::vector<uint8_t> chunk(bytes.begin() + int64_t(done) * size, bytes.begin() + int64_t(done + n) * size);
    const Answer a = write10(lba + done, static_cast<uint16_t>(n), chunk);
    if (!a.good()) {
      ADD_FAILURE() << "WRITE at " << lba + done << ": " << a;
      return false;
    }
  }
  return true;
}

inline bool run(const QString& program, const QStringList& args, QString* output = nullptr,
                const QString& workDir = QString()) {
  // Waits up to 60 seconds. Only standard output goes into `output`.
  const qv::test::ProgramRun r = qv::test::runProgram(program, args, 60000, workDir, true);
  if (output) *output = QString::fromUtf8(r.out);
  return r.ok;
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, the same as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace qv::test::writing
