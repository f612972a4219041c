// The windows the menu commands open, each built by its own tool area; the explorer and
// the file transfer are not part of the program yet, so their commands show nothing.
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/mastermp3tools.h"

namespace qv::masterwindows {

void ShowMp3Explorer(Tmaster&) {}
void ShowId3Editor(Tmaster& m) { OpenId3Editor(m); }
void ShowMp3Scan(Tmaster& m, bool modal) { OpenMp3ScanWindow(m, modal); }
void ShowDigitalCompiler(Tmaster& m) { OpenDigitalCompiler(m); }
void ShowMp3ToWav(Tmaster& m) { OpenMp3ToWavWindow(m); }
void ShowFileTransfer(Tmaster&) {}

}  // namespace qv::masterwindows
