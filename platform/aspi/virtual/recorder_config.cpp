#include "platform/aspi/virtual/recorder_config.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/aspi/virtual/virtual_disc.h"
#include "platform/ini/profileini.h"

namespace qv::aspi {

bool parseLbaList(const QString& text, LbaRanges& out) {
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    const QString p = part.trimmed();
    static const QRegularExpression re("^(-?\\d+)(?:-(-?\\d+))?$");
    const auto m = re.match(p);
    if (!m.hasMatch()) return false;
    // A number too big for an LBA is refused, not read as 0.
    bool okFirst = false, okLast = true;
    const int32_t first = m.captured(1).toInt(&okFirst);
    const int32_t last = m.captured(2).isEmpty() ? first : m.captured(2).toInt(&okLast);
    if (!okFirst || !okLast || last < first) return false;
    out.insert(first, last);
  }
  return true;
}

bool RecorderConfig::load(const QString& folder, RecorderConfig& config, QString* error) {
  RecorderConfig c;
  const QString path = QDir(folder).filePath("recorder.ini");
  ProfileIni ini(path);
  auto fail = [&](const QString& what) {
    if (error) *error = path + ": " + what;
    return false;
  };
  c.vendor = ini.ReadString("identity", "vendor", c.vendor);
  c.product = ini.ReadString("identity", "product", c.product);
  c.revision = ini.ReadString("identity", "revision", c.revision);

  c.sao = ini.ReadBool("capabilities", "sao", c.sao);
  c.raw = ini.ReadBool("capabilities", "raw", c.raw);
  c.tao = ini.ReadBool("capabilities", "tao", c.tao);
  c.testWrite = ini.ReadBool("capabilities", "test_write", c.testWrite);
  c.readerOnly = ini.ReadBool("capabilities", "reader_only", c.readerOnly);
  c.bufferKb = ini.ReadInteger("capabilities", "buffer_kb", c.bufferKb);
  c.maxReadSpeedX = ini.ReadInteger("capabilities", "max_read_speed", c.maxReadSpeedX);
  c.maxWriteSpeedX = ini.ReadInteger("capabilities", "max_write_speed", c.maxWriteSpeedX);
  if (c.bufferKb < 0 || c.bufferKb > 65535) return fail("buffer_kb out of range");
  // Divided rather than multiplied: a huge speed in the file must not overflow the test.
  if (c.maxReadSpeedX < 1 || c.maxReadSpeedX > 65534 / 176) return fail("max_read_speed out of range");
  if (c.maxWriteSpeedX < 1 || c.maxWriteSpeedX > 65534 / 176) return fail("max_write_speed out of range");

  const QString medium = ini.ReadString("disc", "medium", "blank").toLower();
  if (medium == "blank") c.medium = Medium::Blank;
  else if (medium == "none") c.medium = Medium::None;
  else if (medium == "image") c.medium = Medium::Image;
  else return fail("medium must be blank, none or image");
  c.blankMinutes = ini.ReadInteger("disc", "blank_minutes", 80);
  if (c.blankMinutes != 80 && c.blankMinutes != 74) return fail("blank_minutes must be 80 or 74");
  const QString leadIn = ini.ReadString("disc", "lead_in", "97:26:66");
  static const QRegularExpression msf("^(\\d{1,2}):(\\d{1,2}):(\\d{1,2})$");
  const auto m = msf.match(leadIn);
  if (!m.hasMatch() || m.captured(1).toInt() < 90 || m.captured(2).toInt() > 59 || m.captured(3).toInt() > 74)
    return fail("lead_in must be a lead-in time mm:ss:ff from 90:00:00");
  c.leadInStart = msfToLba(static_cast<uint8_t>(m.captured(1).toInt()), static_cast<uint8_t>(m.captured(2).toInt()),
                           static_cast<uint8_t>(m.captured(3).toInt()));
  const QString lastLeadOut = ini.ReadString("disc", "last_lead_out", "");
  if (!lastLeadOut.isEmpty()) {
    const auto lo = msf.match(lastLeadOut);
    if (!lo.hasMatch() || lo.captured(1).toInt() >= 90 || lo.captured(2).toInt() > 59 || lo.captured(3).toInt() > 74)
      return fail("last_lead_out must be a time mm:ss:ff below 90:00:00");
    c.lastLeadOut = msfToLba(static_cast<uint8_t>(lo.captured(1).toInt()), static_cast<uint8_t>(lo.captured(2).toInt()),
                             static_cast<uint8_t>(lo.captured(3).toInt()));
    if (c.lastLeadOut < 300) return fail("last_lead_out leaves no room for a track");
  }
  const QString image = ini.ReadString("disc", "image", "");
  if (!image.isEmpty()) c.image = QFileInfo(image).isRelative() ? QDir(folder).absoluteFilePath(image) : image;
  if (c.medium == Medium::Image && c.image.isEmpty()) return fail("medium=image needs image=");

  RecorderFaultConfig& f = c.faults;
  f.notReady = ini.ReadInteger("faults", "not_ready", 0);
  f.busy = ini.ReadInteger("faults", "busy", 0);
  const QString ua = ini.ReadString("faults", "unit_attention", "0");
  if (ua == "1") f.unitAttention = true;
  else if (ua != "0" && !ua.isEmpty()) {
    const QStringList parts = ua.split('/');
    bool ok1 = false, ok2 = false;
    if (parts.size() == 2) {
      f.unitAttentionAsc = static_cast<uint8_t>(parts[0].toUInt(&ok1, 16));
      f.unitAttentionAscq = static_cast<uint8_t>(parts[1].toUInt(&ok2, 16));
    }
    if (!ok1 || !ok2) return fail("unit_attention must be 0, 1 or asc/ascq in hex");
    f.unitAttention = true;
  }
  if (!parseLbaList(ini.ReadString("faults", "read_errors", ""), f.readErrors))
    return fail("read_errors must be LBAs or ranges separated by commas");
  bool ok = false;
  f.readErrorTries = ini.ReadString("faults", "read_error_tries", "0").trimmed().toInt(&ok);
  if (!ok || f.readErrorTries < 0) return fail("read_error_tries must be a count (0: the sectors never read)");
  for (const QString& t : ini.ReadString("faults", "refuse_write_types", "").toLower().split(',', Qt::SkipEmptyParts)) {
    const QString w = t.trimmed();
    if (w == "sao") f.refuseSao = true;
    else if (w == "raw") f.refuseRaw = true;
    else if (w == "tao") f.refuseTao = true;
    else return fail("refuse_write_types takes sao, raw and tao");
  }
  f.refuseTestWrite = ini.ReadBool("faults", "refuse_test_write", false);
  if (!parseLbaList(ini.ReadString("faults", "write_errors", ""), f.writeErrors))
    return fail("write_errors must be LBAs or ranges separated by commas");
  const QString syncFailures = ini.ReadString("faults", "sync_cache_failures", "0").trimmed().toLower();
  f.syncCacheFailures = syncFailures == "always" ? -1 : syncFailures.toInt(&ok);
  if (syncFailures != "always" && (!ok || f.syncCacheFailures < 0))
    return fail("sync_cache_failures must be a count or always");
  f.syncCacheNotReady = ini.ReadString("faults", "sync_cache_not_ready", "0").toInt(&ok);
  if (!ok || f.syncCacheNotReady < 0) return fail("sync_cache_not_ready must be a count");
  f.underrunMs = ini.ReadString("faults", "underrun_ms", "0").toInt(&ok);
  if (!ok || f.underrunMs < 0) return fail("underrun_ms must be milliseconds");
  f.slowWriteX = ini.ReadString("faults", "slow_write_speed", "0").toDouble(&ok);
  if (!ok || f.slowWriteX < 0 || (f.slowWriteX > 0 && f.slowWriteX < 0.01))
    return fail("slow_write_speed must be a speed in x from 0.01 (0: off)");
  f.slowReadX = ini.ReadString("faults", "slow_read_speed", "0").toDouble(&ok);
  if (!ok || f.slowReadX < 0 || (f.slowReadX > 0 && f.slowReadX < 0.01))
    return fail("slow_read_speed must be a speed in x from 0.01 (0: off)");
  config = std::move(c);
  return true;
}

}  // namespace qv::aspi
