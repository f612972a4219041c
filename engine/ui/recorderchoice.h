#pragma once
// What the two recorder dialogs (drive selector, drive chooser) share: the speed list
// of the chosen recorder and the question when the user turns ejecting off.
class QCheckBox;
class QComboBox;
struct TDriveData;

// The recorder's write speeds ("Max", then "NNx", each with its KB/s), the first chosen.
void FillWriteSpeeds(QComboBox* box, const TDriveData& recorder);
// Called when "Eject CD" was clicked: turning it off must be confirmed, else it stays on.
void ConfirmEjectOff(QCheckBox* eject);
