#include "engine/tools/deviceinformation.h"

namespace {

QString yesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

QString bckLength(const QString& code) {
  if (code == QLatin1String("00")) return QStringLiteral("32");
  if (code == QLatin1String("01")) return QStringLiteral("16");
  if (code == QLatin1String("10")) return QStringLiteral("24");
  if (code == QLatin1String("11")) return QStringLiteral("24 (I2S)");
  return code;
}

}  // namespace

QString RecordingMethodsText(const TDriveData& drive) {
  if (!drive.IsRecorder) return QStringLiteral("Not supported");
  QString text;
  if (drive.SAO) text += QStringLiteral("SAO ");
  if (drive.RAW) text += QStringLiteral("DAO ");
  if (drive.TAO) text += QStringLiteral("TAO ");
  return text;
}

std::vector<TInfoRow> InquiryRows(const TDriveData& drive) {
  return {{QStringLiteral("Vendor ID"), drive.Vendor},
          {QStringLiteral("Product ID"), drive.Product},
          {QStringLiteral("Product Revision Level"), drive.Revision},
          {QStringLiteral("Recording Method(s)"), RecordingMethodsText(drive)},
          {QStringLiteral("CD Capabilities Page"),
           drive.CapabilitiesRead ? QStringLiteral("Available; See below") : QStringLiteral("Not Available")}};
}

QString LoadingMechanismText(const QString& code) {
  if (code == QLatin1String("000")) return QStringLiteral("Caddy");
  if (code == QLatin1String("001")) return QStringLiteral("Tray");
  if (code == QLatin1String("010")) return QStringLiteral("Pop-up");
  if (code == QLatin1String("100")) return QStringLiteral("Changer/Invidual Discs");
  if (code == QLatin1String("101")) return QStringLiteral("Changer/Cartridge");
  return QStringLiteral("Unknown (") + code + QLatin1Char(')');
}

std::vector<TInfoRow> CapabilityRows(const TDriveData& d) {
  auto row = [](const char* caption, const QString& value) { return TInfoRow{QString::fromLatin1(caption), value}; };
  return {
      row("Page Length", QStringLiteral("%1").arg(d.PageLength, 2, 16, QLatin1Char('0')).toUpper() + QLatin1Char('h')),
      row("Method 2", yesNo(d.Method2)),
      row("CD-RW Read", yesNo(d.ReadCDRW)),
      row("CD-R Read", yesNo(d.ReadCDR)),
      row("Test Write", yesNo(d.TestWrite)),
      row("CD-RW Write", yesNo(d.WriteCDRW)),
      row("CD-R Write", yesNo(d.WriteCDR)),
      row("Multi-session", yesNo(d.MultiSession)),
      row("Mode 2 Form 2", yesNo(d.Mode2Form2)),
      row("Mode 2 Form 1", yesNo(d.Mode2Form1)),
      row("Digital Port 2", yesNo(d.DigitalPort2)),
      row("Digital Port 1", yesNo(d.DigitalPort1)),
      row("Composite", yesNo(d.Composite)),
      row("Audio Play", yesNo(d.AudioPlay)),
      row("Read Bar Code", yesNo(d.ReadBarCode)),
      row("UPC", yesNo(d.UPC)),
      row("ISRC", yesNo(d.ISRC)),
      row("C2 Pointers", yesNo(d.C2Pointers)),
      row("R-W sub-channel de-interleaved and corrected", yesNo(d.RWDeinterleaved)),
      row("R-W sub-channels", yesNo(d.RWSupported)),
      row("CD-DA Stream Accurate", yesNo(d.CDDAStreamAccurate)),
      row("CD-DA Commands Supported", yesNo(d.CDDASupported)),
      row("Eject", yesNo(d.Eject)),
      row("Loading Mechanism", LoadingMechanismText(d.LoadingMechanism)),
      row("Prevent Jumper", yesNo(d.PreventJumper)),
      row("Lock State", yesNo(d.LockState)),
      row("Lock", yesNo(d.Lock)),
      row("Software Slot Selection", yesNo(d.SoftwareSlotSelection)),
      row("Supports Disc Present", yesNo(d.SupportsDiscPresent)),
      row("Separate Channel Mute", yesNo(d.SeparateChannelMute)),
      row("Separate  Volume Levels per Channel", yesNo(d.SeparateVolumeLevels)),
      row("Buffer Size", QString::number(d.BufferSize) + QLatin1Char('k')),
      row("Maximum Read Speed", QString::number(d.MaxReadSpeedX) + QLatin1Char('x')),
      row("Number of Volume Levels Supported", QString::number(d.VolumeLevels)),
      row("BCK Length", bckLength(d.DigitalAudioLength)),
      row("LSBF", yesNo(d.LSBF)),
      row("BCK", yesNo(d.BCKF)),
      row("RCK", yesNo(d.RCK)),
      row("Maximum Write Speed",
          d.PageLength < 20 ? QStringLiteral("Not supported") : QString::number(d.MaxWriteSpeedX) + QLatin1Char('x')),
  };
}
