#pragma once
#include <QString>

// Writes the engine's device list to "CDDrives.ord" in the program folder, one device
// string a line; the file is rewritten at every start and never read back.
// False on failure, with the system's reason in `error` when given.
bool WriteDriveOrderFile(QString* error = nullptr);
QString DriveOrderFileName();
