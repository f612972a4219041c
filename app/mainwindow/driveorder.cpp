/*
 * Writes the engine's reader list to the drive order file in the program folder.
 */
#include "app/mainwindow/driveorder.h"

#include "engine/scsi/discovery.h"
#include "platform/paths/apppath.h"

QString DriveOrderFileName() { return TAppPath::GetPath() + QStringLiteral("CDDrives.ord"); }

bool WriteDriveOrderFile(QString* error) { return ReaderList.SaveToFile(DriveOrderFileName(), error); }
