#include "tests/engine/layoutwin/layoutwin_fixture.h"

#include "tests/support/program_run.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdio>

#include "engine/sector/sectorencoder.h"

namespace qv::test {

bool runLayoutTool(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs) {
  const ProgramRun run = runProgram(program, args, timeoutMs);
  if (!run.ok) {
    std::fprintf(stderr, "%s\n", qPrintable(run.failure));
    return false;
  }
  if (out) *out = run.out;
  return true;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString makePcm(const QString& dir, const QString& name, int64_t size) {
  QByteArray bytes(size, Qt::Uninitialized);
  char* p = bytes.data();
  for (int64_t i = 0; i < size; ++i) p[i] = char(i * 7 + 3);
  const QString path = dir + "/" + name;
  return writeBytes(path, bytes) ? path : QString();
}

QString makeSparse(const QString& dir, const QString& name, int64_t size, int64_t pvdAt) {
  const QString path = dir + "/" + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(size)) return {};
  if (pvdAt >= 0 && (!f.seek(pvdAt) || f.write("CD001", 5) != 5)) return {};
  return path;
}

namespace {

void put16(QByteArray& b, uint16_t v) {
  char x[2];
  qToLittleEndian(v, x);
  b.append(x, 2);
}
void put32(QByteArray& b, uint32_t v) {
  char x[4];
  qToLittleEndian(v, x);
  b.append(x, 4);
}
void chunk(QByteArray& b, const char* id, const QByteArray& body) {
  b.append(id, 4);
  put32(b, uint32_t(body.size()));
  b += body;
  if (body.size() & 1) b.append('\0');
}

}  // namespace

QString makeWav(const QString& dir, const QString& name, const WavSpec& spec, int64_t* dataOffset) {
  QByteArray body;
  if (spec.extraChunks) chunk(body, "LIST", QByteArray("INFOISFT\x0e\0\0\0quorvane test\0\0", 26));
  QByteArray fmt;
  put16(fmt, spec.formatTag);
  put16(fmt, spec.channels);
  put32(fmt, spec.rate);
  put32(fmt, spec.rate * spec.channels * spec.bits / 8);
  put16(fmt, uint16_t(spec.channels * spec.bits / 8));
  put16(fmt, spec.bits);
  chunk(body, "fmt ", fmt);
  if (spec.extraChunks) chunk(body, "junk", QByteArray("odd", 3));  // padded to 4 bytes
  QByteArray data(spec.dataBytes, Qt::Uninitialized);
  for (int i = 0; i < spec.dataBytes; ++i) data[i] = char(i * 13);
  if (dataOffset) *dataOffset = 12 + body.size() + 8;
  if (spec.withData) chunk(body, "data", data);
  QByteArray file("RIFF");
  put32(file, uint32_t(4 + body.size()));
  file += "WAVE";
  file += body;
  const QString path = dir + "/" + name;
  return writeBytes(path, file) ? path : QString();
}

QString makeCookedIso(const QString& dir, const QString& name) {
  const QString tree = dir + "/" + name + ".tree";
  QDir().mkpath(tree);
  writeBytes(tree + "/README.TXT", QByteArray("A small file for the layout tests.\n").repeated(40));
  // Enough data for the 300 sectors (4 seconds) every track needs.
  writeBytes(tree + "/FILL.DAT", QByteArray(2048 * 320, 'f'));
  const QString path = dir + "/" + name;
  if (!runLayoutTool("genisoimage", {"-quiet", "-V", "LAYOUT", "-o", path, tree})) return {};
  return path;
}

QString recodeIso(const QString& cooked, const QString& dir, const QString& name, ImageCoding coding) {
  QFile in(cooked);
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QByteArray user = in.readAll();
  const int sectors = int(user.size() / 2048);
  const uint8_t subHeader[4] = {0, 0, 0x08, 0};  // data, Form 1
  QByteArray out;
  uint8_t sector[kRawSectorSize];
  for (int lba = 0; lba < sectors; ++lba) {
    const auto* data = reinterpret_cast<const uint8_t*>(user.constData()) + size_t(lba) * 2048;
    if (coding == ImageCoding::RawMode1) {
      BuildMode1Sector(sector, data, lba);
      out.append(reinterpret_cast<const char*>(sector), kRawSectorSize);
    } else {
      BuildMode2Form1Sector(sector, subHeader, data, lba);
      if (coding == ImageCoding::Mode2)
        out.append(reinterpret_cast<const char*>(sector) + 16, 2336);  // without sync and header
      else
        out.append(reinterpret_cast<const char*>(sector), kRawSectorSize);
    }
  }
  const QString path = dir + "/" + name;
  return writeBytes(path, out) ? path : QString();
}

QString makeMp3(const QString& dir, const QString& name, double seconds) {
  const QString wav = dir + "/" + name + ".tone.wav";
  if (!runLayoutTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", QString::number(seconds), "sine",
                             "440", "sine", "660", "gain", "-6"}))
    return {};
  const QString mp3 = dir + "/" + name;
  if (!runLayoutTool("lame", {"--quiet", "-b", "128", wav, mp3})) return {};
  return mp3;
}

int64_t mpg123DecodedBytes(const QString& mp3) {
  QByteArray out;
  if (!runLayoutTool("mpg123", {"-q", "-s", mp3}, &out)) return -1;
  return out.size();
}

}  // namespace qv::test
