// A server's reply lines through every CDDB parser: the first byte picks the track
// count, the rest is split into lines as the client splits them.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "platform/cddb/cddb_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int tracks = data[0] % 100;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() > qv::cddb::kMaxReplyLines) lines.resize(qv::cddb::kMaxReplyLines);
  for (QString& line : lines) {
    line.truncate(qv::cddb::kMaxLineBytes);
    (void)qv::cddb::parseMatch(line);
    // A site's host becomes the server setting: a host name or nothing.
    if (const auto site = qv::cddb::parseSite(line); site && !qv::cddb::validHostName(site->host)) __builtin_trap();
    (void)qv::cddb::parseServer(line, 888);
  }
  const qv::cddb::CddbEntry entry = qv::cddb::parseEntry(lines, tracks);
  if (entry.titles.size() != tracks) __builtin_trap();
  for (const QString& t : entry.titles)
    if (t.size() > qv::cddb::kMaxTitleChars) __builtin_trap();
  return 0;
}
