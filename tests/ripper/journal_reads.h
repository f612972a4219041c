#pragma once
// What reading cost on a virtual recorder: the sectors its READ CDs asked for, summed from
// its journal (each command's CDB holds its transfer length in bytes 6 to 8).
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdint>

#include "platform/aspi/virtual/virtual_recorder.h"

namespace qv::test {

inline int64_t readCdSectors(const qv::aspi::VirtualRecorder& recorder) {
  int64_t sectors = 0;
  for (const QString& line : recorder.journalLines()) {
    const QString cdb = QJsonDocument::fromJson(line.toUtf8()).object().value("cdb").toString();
    const QStringList bytes = cdb.split(' ', Qt::SkipEmptyParts);
    if (bytes.size() < 9 || bytes[0].compare("be", Qt::CaseInsensitive) != 0) continue;
    sectors += (bytes[6].toLongLong(nullptr, 16) << 16) | (bytes[7].toLongLong(nullptr, 16) << 8) |
               bytes[8].toLongLong(nullptr, 16);
  }
  return sectors;
}

}  // namespace qv::test
