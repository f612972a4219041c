#pragma once
// What the device information window lists for one CD device, worked out from its
// discovery record alone (no command is sent): the inquiry rows and the 39 rows of
// its capabilities page 2Ah.
#include <QString>
#include <utility>
#include <vector>

#include "engine/scsi/drivedata.h"

using TInfoRow = std::pair<QString, QString>;  // caption, value

// "SAO ", "DAO ", "TAO " run together for a recorder; "Not supported" for a reader.
QString RecordingMethodsText(const TDriveData& drive);
// "Vendor ID", "Product ID", "Product Revision Level", "Recording Method(s)", "CD Capabilities Page".
std::vector<TInfoRow> InquiryRows(const TDriveData& drive);
// The capabilities page in page order; only meaningful when CapabilitiesRead.
std::vector<TInfoRow> CapabilityRows(const TDriveData& drive);
// The loading mechanism's name; a code the page does not define shows as that code, so
// a device never shows another device's text.
QString LoadingMechanismText(const QString& code);
