#pragma once
// What the user reads about CD devices that are there but cannot be used: at start-up
// when no device is usable at all, later in the device information window.
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/aspi/deviceaccess.h"

// The start-up message when discovery found no usable device: each device left out with
// its cause and fix, or, when there is none at all, that no CD drive was found and how
// to burn to an image with the virtual recorder instead.
QString NoUsableDriveText(const std::vector<qv::aspi::DeviceAccessProblem>& problems);

// One line per device left out at start-up, for the device information window.
QStringList DeviceAccessLines();
