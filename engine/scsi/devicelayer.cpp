#include "engine/scsi/devicelayer.h"

#include <QFile>
#include <QRegularExpression>

QString SgDriverVersion(const QByteArray& procText) {
  const auto match = QRegularExpression(QStringLiteral("\\b(\\d+\\.\\d+\\.\\d+)\\b")).match(QString::fromLatin1(procText));
  return match.hasMatch() ? match.captured(1) : QStringLiteral("Not available");
}

TDeviceLayerInfo DeviceLayerInfo() {
  QFile version(QStringLiteral("/proc/scsi/sg/version"));
  const QByteArray text = version.open(QIODevice::ReadOnly) ? version.readAll() : QByteArray();
  return TDeviceLayerInfo{QStringLiteral("Linux SG_IO"), SgDriverVersion(text)};
}
