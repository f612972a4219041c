// The windows other parts of the program provide, until they are connected: nothing is
// shown.
#include "app/mainwindow/mastercommands.h"

namespace qv::masterwindows {

void ShowMp3Explorer(Tmaster&) {}
void ShowId3Editor(Tmaster&) {}
void ShowMp3Scan(Tmaster&, bool) {}
void ShowDigitalCompiler(Tmaster&) {}
void ShowMp3ToWav(Tmaster&) {}
void ShowFileTransfer(Tmaster&) {}

}  // namespace qv::masterwindows
